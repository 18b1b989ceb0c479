#include "chore/ChoreHooks.h"

#include "animation/AnimationHooks.h"
#include "animation/AnimationMixer.h"
#include "animation/CompressedKeys.h"
#include "animation/ComputedValueDerived.h"
#include "animation/KeyframedValue.h"
#include "animation/SingleValue.h"
#include "chore/ActingOverridablePropOwner.h"
#include "chore/AnimOrChore.h"
#include "chore/AnimOrChoreKeys.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "chore/PhonemeTable.h"
#include "chore/Style.h"
#include "chore/StyleGuide.h"
#include "chore/StyleGuideRef.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "meta/RegisterTypes.h"
#include "resources/Handle.h"
#include "scene/SceneHooks.h"

void RegisterChoreTypes() {
    RegisterTypes<AnimOrChore, ActingOverridablePropOwner, DCArray<Handle<AnimOrChore>>, DCArray<Handle<Chore>>,
                  Handle<PhonemeTable>>();
    RegisterTypes<Map<String, StyleGuideRef>, PhonemeTable, Style, LipSync>();
    RegisterTypes<StyleGuide, StyleGuideMapper, StyleGuideMap, Handle<StyleGuide>, Handle<StyleGuideMapper>>();
    RegisterTypes<KeyframedValue<AnimOrChore>, KeyframedValue<Handle<PhonemeTable>>>();
    RegisterTypes<CompressedKeys<AnimOrChore>, CompressedKeys<Handle<PhonemeTable>>>();
    RegisterMixerCreator<AnimOrChore>();
    RegisterComputedValueCreator<AnimOrChore>();
    RegisterTypes<SingleValue<AnimOrChore>, SingleValue<Handle<PhonemeTable>>>();
    RegisterTypes<ChoreInst, ChoreAgentInst>();
}

namespace {

ChoreHooks& Hooks() {
    static ChoreHooks sHooks;
    return sHooks;
}

} // namespace

const ChoreHooks& GetChoreHooks() {
    return Hooks();
}

void SetChoreHooks(const ChoreHooks& hooks) {
    Hooks() = hooks;
}

void InstallChoreHooks() {
    SceneHooks scene = GetSceneHooks();
    scene.mpAttachStyle = &Style::SetupAgent;
    scene.mpAttachLipSync = &LipSync::SetupAgent;
    scene.mpDeleteAllActingStatuses = &ActingPaletteClass::DeleteAllStatuses;
    SetSceneHooks(scene);

    AnimationHooks animation = GetAnimationHooks();
    animation.mpFindStyle = [](Agent* agent) -> AnimatedValueTarget* { return Style::FindOnAgent(agent); };
    SetAnimationHooks(animation);
}
