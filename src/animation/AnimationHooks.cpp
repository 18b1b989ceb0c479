#include "animation/AnimationHooks.h"

#include "animation/Animation.h"
#include "animation/AnimationMixer.h"
#include "animation/CompressedKeys.h"
#include "animation/CompressedPhonemeKeys.h"
#include "animation/CompressedQuaternionKeys2.h"
#include "animation/CompressedTransformKeys.h"
#include "animation/CompressedVector3Keys2.h"
#include "animation/CompressedVertexNormalKeys.h"
#include "animation/CompressedVertexPositionKeys.h"
#include "animation/ComputedValueDerived.h"
#include "animation/IdleSlotDefaults.h"
#include "animation/KeyframedValue.h"
#include "animation/PhonemeKey.h"
#include "animation/ScriptEnum.h"
#include "animation/SingleQuaternionValue.h"
#include "animation/SingleValue.h"
#include "animation/SingleVector3Value.h"
#include "animation/Skeleton.h"
#include "animation/SkeletonInstance.h"
#include "animation/TransformType.h"
#include "animation/Z4VertexBufferSample.h"
#include "core/math/Color.h"
#include "meta/ColorType.h"
#include "meta/MathTypes.h"
#include "meta/RegisterTypes.h"
#include "render/Z4Texture.h"
#include "resources/Handle.h"
#include "resources/ResourcesHooks.h"
#include "scene/SceneHooks.h"

void RegisterAnimationTypes() {
    RegisterTypes<PhonemeKey, ScriptEnum, Transform>();
    RegisterMixerCreators();
    RegisterTypes<CompressedPhonemeKeys, CompressedQuaternionKeys2, CompressedTransformKeys, CompressedVector3Keys2,
                  CompressedVertexNormalKeys, CompressedVertexPositionKeys>();
    RegisterTypes<IdleSlotDefaults, SingleQuaternionValue, SingleVector3Value, Skeleton, Handle<Skeleton>>();
    // Keyed values of the value types this library can see; chore, media and mesh register the
    // keyed values of their own types.
    RegisterTypes<KeyframedValue<bool>, KeyframedValue<Color>, KeyframedValue<float>, KeyframedValue<Handle<Z4Texture>>,
                  KeyframedValue<int>, KeyframedValue<PhonemeKey>, KeyframedValue<Quaternion>,
                  KeyframedValue<ScriptEnum>, KeyframedValue<String>,
                  KeyframedValue<Z4VertexBufferSample<Z4PositionSampleData, Z4HeapAllocator>>,
                  KeyframedValue<Z4VertexBufferSample<Z4NormalSampleData, Z4HeapAllocator>>, KeyframedValue<Transform>,
                  KeyframedValue<Vector3>>();
    RegisterTypes<CompressedKeys<bool>, CompressedKeys<Color>, CompressedKeys<float>, CompressedKeys<Handle<Z4Texture>>,
                  CompressedKeys<int>, CompressedKeys<PhonemeKey>, CompressedKeys<Quaternion>,
                  CompressedKeys<ScriptEnum>, CompressedKeys<String>,
                  CompressedKeys<Z4VertexBufferSample<Z4PositionSampleData, Z4HeapAllocator>>,
                  CompressedKeys<Z4VertexBufferSample<Z4NormalSampleData, Z4HeapAllocator>>, CompressedKeys<Transform>,
                  CompressedKeys<Vector3>>();
    RegisterTypes<SingleValue<bool>, SingleValue<int>, SingleValue<float>, SingleValue<Color>, SingleValue<Vector3>,
                  SingleValue<Quaternion>, SingleValue<Transform>, SingleValue<String>, SingleValue<ScriptEnum>,
                  SingleValue<PhonemeKey>, SingleValue<Handle<Z4Texture>>,
                  SingleValue<Z4VertexBufferSample<Z4PositionSampleData, Z4HeapAllocator>>,
                  SingleValue<Z4VertexBufferSample<Z4NormalSampleData, Z4HeapAllocator>>,
                  SingleContributionValue<float>>();
    RegisterTypes<Animation>();
    RegisterTypes<SkeletonInstance>();
}

void InstallAnimationHooks() {
    ResourcesHooks resources = GetResourcesHooks();
    resources.mpCreateComputedValue = &ComputedValueDerived<HandleBase>::CreateForHandle;
    resources.mpCreateMixer = &CreateHandleMixer;
    SetResourcesHooks(resources);

    SceneHooks scene = GetSceneHooks();
    scene.mpAttachSkeleton = &SkeletonInstance::SetupAgent;
    scene.mpFindSkeletonNode = [](Agent* agent, const Symbol& name) -> Node* {
        SkeletonInstance* instance = SkeletonInstance::FindOnAgent(agent);
        SklNodeData* joint = instance != nullptr ? instance->FindNodeData(name) : nullptr;
        return joint != nullptr ? joint->mpNode.Get() : nullptr;
    };
    SetSceneHooks(scene);
}

namespace {

AnimationHooks sHooks;

} // namespace

const AnimationHooks& GetAnimationHooks() {
    return sHooks;
}

void SetAnimationHooks(const AnimationHooks& hooks) {
    sHooks = hooks;
}
