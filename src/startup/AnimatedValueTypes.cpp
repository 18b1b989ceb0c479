// The two start-up steps that make every animated-value type findable by its type hash before
// the first animation loads. They name types of many libraries, so they live here.
#include "startup/Startup.h"

#include "animation/Animation.h"
#include "animation/CompressedKeys.h"
#include "animation/KeyframedValue.h"
#include "animation/PhonemeKey.h"
#include "animation/ScriptEnum.h"
#include "animation/SingleValue.h"
#include "animation/Skeleton.h"
#include "animation/TransformType.h"
#include "animation/Z4VertexBufferSample.h"
#include "chore/AnimOrChore.h"
#include "chore/AnimOrChoreKeys.h"
#include "chore/Chore.h"
#include "chore/PhonemeTable.h"
#include "chore/StyleGuideRef.h"
#include "dialog/DialogResource.h"
#include "dlg/data/Dlg.h"
#include "input/InputMapper.h"
#include "language/LanguageDatabase.h"
#include "language/LanguageResource.h"
#include "media/AudioData.h"
#include "media/SoundData.h"
#include "mesh/D3DMesh.h"
#include "meta/ColorType.h"
#include "meta/MathTypes.h"
#include "meta/RegisterTypes.h"
#include "motion/WalkBoxes.h"
#include "propertyset/PropertySet.h"
#include "render/Z4EffectBinary.h"
#include "render/Z4Texture.h"
#include "resources/Handle.h"
#include "scene/Scene.h"
#include "services/Rule.h"
#include "services/Rules.h"

namespace {

// The resource and its handle type, which gets eMetaOpCreateAnimMixer (its mixer, through
// ResourcesHooks::mpCreateMixer); handle types outside this list have none, so no mixer.
template <class... R> void RegisterResources() {
    (RegisterTypes<R, Handle<R>>(), ...);
    (Handle<R>::InstallMixerCreation(), ...);
}

template <class... V> void RegisterValueKinds() {
    (RegisterTypes<KeyframedValue<V>, CompressedKeys<V>, SingleValue<V>>(), ...);
}

using PositionSample = Z4VertexBufferSample<Z4PositionSampleData, Z4HeapAllocator>;
using NormalSample = Z4VertexBufferSample<Z4NormalSampleData, Z4HeapAllocator>;

} // namespace

void RegisterAnimatedValueTypes() {
    // Not listed, so their handles get no mixer: ActorAgentMapper, Font, SaveGame, VoiceData.
    RegisterResources<Animation, AnimOrChore, AudioData, SoundData, Chore, D3DMesh, DialogResource, Dlg, InputMapper,
                      LanguageDatabase, LanguageResource, PhonemeTable, PropertySet, Rule, Rules, Scene, Skeleton,
                      StyleGuide, StyleGuideRef, Z4EffectBinary, Z4Texture>();
    RegisterResources<WalkBoxes>();
    RegisterValueKinds<AnimOrChore, bool, Color, float, Handle<D3DMesh>, Handle<PhonemeTable>, Handle<SoundData>,
                       Handle<Z4Texture>, int, PhonemeKey, Quaternion, ScriptEnum, String, PositionSample, NormalSample,
                       Transform, Vector3>();
}
