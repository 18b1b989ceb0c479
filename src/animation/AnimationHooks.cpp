#include "animation/AnimationHooks.h"

#include "animation/Animation.h"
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
#include "animation/SingleQuaternionValue.h"
#include "animation/SingleVector3Value.h"
#include "animation/Skeleton.h"
#include "animation/Z4VertexBufferSample.h"
#include "meta/RegisterTypes.h"
#include "resources/Handle.h"
#include "resources/ResourcesHooks.h"

void RegisterAnimationTypes() {
    RegisterTypes<PhonemeKey>();
    RegisterTypes<CompressedPhonemeKeys, CompressedQuaternionKeys2, CompressedTransformKeys, CompressedVector3Keys2,
                  CompressedVertexNormalKeys, CompressedVertexPositionKeys>();
    RegisterTypes<IdleSlotDefaults, KeyframedValue<Z4VertexBufferSample<Z4NormalSampleData, Z4HeapAllocator>>,
                  SingleQuaternionValue, SingleVector3Value, Skeleton, Handle<Skeleton>>();
    RegisterTypes<Animation>();
}

void InstallAnimationHooks() {
    ResourcesHooks resources = GetResourcesHooks();
    resources.mpCreateComputedValue = &ComputedValueDerived<HandleBase>::CreateForHandle;
    SetResourcesHooks(resources);
}
