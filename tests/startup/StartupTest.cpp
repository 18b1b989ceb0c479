// The one start-up: every library's hooks in place and every type it registers in the registry,
// also after the registry was freed (an engine restart).
#include "startup/Startup.h"

#include "StartupTestPaths.h"
#include "animation/IdleManager.h"
#include "app/AppHooks.h"
#include "core/Periodic.h"
#include "meta/MetaClassDescription.h"
#include "render/RenderDevice.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Every type the start-up names, as the registry spells it.
const char* const kRegisteredTypes[] = {
    // meta
    "bool",
    "char",
    "unsigned char",
    "short",
    "unsigned short",
    "int",
    "unsigned int",
    "long",
    "unsigned long",
    "unsigned __int64",
    "float",
    "double",
    "class String",
    "class DebugString",
    "class Symbol",
    "class Flags",
    "class Vector3",
    "class Quaternion",
    "class Color",
    "class Polar",
    "struct Rect",
    "class TRange<float>",
    "class UID::Generator",
    "class UID::Owner",
    "class Vector2",
    // containers
    "class DCArray<bool>",
    "class DCArray<class Color>",
    "class DCArray<class DCArray<class String> >",
    "class DCArray<float>",
    "class DCArray<int>",
    "class DCArray<class String>",
    "class DCArray<class Vector3>",
    "class Map<class String,bool,struct std::less<class String> >",
    "class Map<class String,float,struct std::less<class String> >",
    "class Map<class String,int,struct std::less<class String> >",
    "class Map<class String,class String,struct std::less<class String> >",
    "class Map<class Symbol,class Symbol,struct std::less<class Symbol> >",
    "class Map<class String,class DCArray<class String>,struct std::less<class String> >",
    "class Map<class String,class Vector3,struct std::less<class String> >",
    "class Set<class String,struct std::less<class String> >",
    // propertyset
    "class PropertySet",
    "class Handle<class PropertySet>",
    "class HandleLock<class PropertySet>",
    "class DCArray<class Handle<class PropertySet> >",
    // render
    "class DCArray<class Handle<class Z4Texture> >",
    "class Z4RenderStateBlock",
    "class Z4SamplerStateBlock",
    "class Z4EffectBinaryDataHlsl_D3D",
    "class Z4Texture",
    // scene
    "struct CameraFacingTypes",
    "class DCArray<class Handle<class Scene> >",
    "class DCArray<class HandleLock<class Scene> >",
    "struct LightType",
    "class RenderObjectInterface",
    "class Scene",
    "class Scene::AgentInfo",
    "class SceneInstData",
    "struct ZTestFunction",
    // animation
    "class PhonemeKey",
    "class CompressedPhonemeKeys",
    "class CompressedQuaternionKeys2",
    "class CompressedTransformKeys",
    "class CompressedVector3Keys2",
    "class CompressedVertexNormalKeys",
    "class CompressedVertexPositionKeys",
    "class IdleSlotDefaults",
    "class KeyframedValue<bool>",
    "class KeyframedValue<class Color>",
    "class KeyframedValue<float>",
    "class KeyframedValue<class Handle<class Z4Texture> >",
    "class KeyframedValue<int>",
    "class KeyframedValue<class PhonemeKey>",
    "class KeyframedValue<class Quaternion>",
    "class KeyframedValue<class ScriptEnum>",
    "class KeyframedValue<class String>",
    "class KeyframedValue<class Z4VertexBufferSample<class Z4PositionSampleData,class Z4HeapAllocator> >",
    "class KeyframedValue<class Z4VertexBufferSample<class Z4NormalSampleData,class Z4HeapAllocator> >",
    "class KeyframedValue<class Transform>",
    "class KeyframedValue<class Vector3>",
    "class CompressedKeys<bool>",
    "class CompressedKeys<class Color>",
    "class CompressedKeys<float>",
    "class CompressedKeys<class Handle<class Z4Texture> >",
    "class CompressedKeys<int>",
    "class CompressedKeys<class PhonemeKey>",
    "class CompressedKeys<class Quaternion>",
    "class CompressedKeys<class ScriptEnum>",
    "class CompressedKeys<class String>",
    "class CompressedKeys<class Z4VertexBufferSample<class Z4PositionSampleData,class Z4HeapAllocator> >",
    "class CompressedKeys<class Z4VertexBufferSample<class Z4NormalSampleData,class Z4HeapAllocator> >",
    "class CompressedKeys<class Transform>",
    "class CompressedKeys<class Vector3>",
    "class ScriptEnum",
    "class Transform",
    "class SingleQuaternionValue",
    "class SingleVector3Value",
    "class SingleValue<bool>",
    "class SingleValue<class Transform>",
    "class SingleValue<class Z4VertexBufferSample<class Z4NormalSampleData,class Z4HeapAllocator> >",
    "class SingleContributionValue<float>",
    "class Skeleton",
    "class Handle<class Skeleton>",
    "class Animation",
    "class SkeletonInstance",
    // chore
    "class AnimOrChore",
    "class ActingOverridablePropOwner",
    "class DCArray<class Handle<class AnimOrChore> >",
    "class DCArray<class Handle<class Chore> >",
    "class Handle<class PhonemeTable>",
    "class Map<class String,class StyleGuideRef,struct std::less<class String> >",
    "class PhonemeTable",
    "class KeyframedValue<class AnimOrChore>",
    "class KeyframedValue<class Handle<class PhonemeTable> >",
    "class CompressedKeys<class AnimOrChore>",
    "class CompressedKeys<class Handle<class PhonemeTable> >",
    "class SingleValue<class AnimOrChore>",
    "class SingleValue<class Handle<class PhonemeTable> >",
    "class ChoreInst",
    "class ChoreAgentInst",
    // renderframe
    "class Z4VertexBuffer",
    "class Z4IndexBuffer",
    // mesh
    "class D3DMesh",
    "class Handle<class D3DMesh>",
    "class KeyframedValue<class Handle<class D3DMesh> >",
    "class CompressedKeys<class Handle<class D3DMesh> >",
    "class SingleValue<class Handle<class D3DMesh> >",
    // motion
    "class InverseKinematics",
    "class InverseKinematicsAttach",
    "struct NavCam::EnumMode",
    "class NavCam",
    "class Procedural_LookAt",
    "class Procedural_LookAt::Constraint",
    "class DCArray<class Procedural_LookAt::Constraint>",
    "class Procedural_LookAt_Value",
    "class ProceduralEyes",
    "class Mover",
    "class PathTo",
    "class PathMover",
    "class Physics::State",
    // media
    "class DCArray<class Handle<class AudioData> >",
    "class DCArray<class Handle<class SoundData> >",
    "class MovieCaptureInfo",
    "class MoviePlayer",
    "class Sound",
    "class SoundReverbPreset",
    "class StringFilter",
    "class KeyframedValue<class Handle<class SoundData> >",
    "class CompressedKeys<class Handle<class SoundData> >",
    "class SingleValue<class Handle<class SoundData> >",
    // language
    "class LanguageRes",
    "class LanguageResProxy",
    "class Map<int,class LanguageResource,struct std::less<int> >",
    "struct TextAlignmentType",
    // services
    "class DCArray<class Handle<class Rules> >",
    "class Note",
    "class NoteCategory",
    "class Rules",
    // dlg/data
    "class DlgChoice",
    "class DlgChoicesChildPre",
    "class DlgChoicesChildPost",
    "class DlgConditionalCase",
    "class DlgConditionInput",
    "class DlgConditionRule",
    "class DlgConditionTime",
    "class DlgFolder",
    "class DlgFolderChild",
    "class DlgNodeCancelChoices",
    "class DlgNodeChoices",
    "class DlgNodeConditional",
    "class DlgNodeChore",
    "class DlgNodeExchange",
    "class DlgNodeExit",
    "class DlgNodeIdle",
    "class DlgNodeJump",
    "class DlgNodeLogic",
    "class DlgNodeNotes",
    "class DlgObjectProps",
    "class DlgNodeScript",
    "class DlgNodeSequence",
    "class DlgNodeSequence::Element",
    "class DlgNodeParallel",
    "class DlgNodeParallel::PElement",
    "class DlgNodeStart",
    "class DlgNodeText",
    "class DlgNodeWait",
    "class Map<class DlgObjID,int,class DlgObjIDLess>",
    "struct DlgNodeInstanceSequence::ElemInstanceData",
    "class DCArray<struct DlgNodeInstanceSequence::ElemInstanceData>",
    "struct DlgNodeInstanceParallel::ElemInstanceData",
    "class DCArray<struct DlgNodeInstanceParallel::ElemInstanceData>",
    // dialog
    "struct DialogItem::EnumPlaybackMode",
    "class DialogResource",
    "class Handle<class DialogResource>",
    "class DialogDialog",
    "class DialogBranch",
    "class DialogItem",
    "class DialogExchange",
    "class DialogLine",
    "class DialogText",
    "class NoteCollection",
    "class LanguageResourceProxy",
};

// Each named type is found by its name and by its hash, as the one registered under that name.
void ExpectEveryTypeFound() {
    for (const char* name : kRegisteredTypes) {
        SCOPED_TRACE(name);
        String normalised(name);
        MetaClassDescription::NormalizeTypeName(normalised);
        MetaClassDescription* found = MetaClassDescription::FindBySymbol(Symbol(normalised.c_str()));
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(found->IsInitialized());
        EXPECT_EQ(MetaClassDescription::FindByHash(found->GetHashLow(), found->GetHashHigh()), found);
    }
}

} // namespace

// Every upward call and every engine step has its answer in the shipped start-up, and the
// table says so: no row is "not yet". The footsteps' sound side and the dialog run time's
// services are tables of the list too.
TEST(Startup, EveryHookIsSetAfterInstallAll) {
    Startup::InstallAll();
    std::set<std::string> listed;
    std::set<std::string> unset;
    for (const Startup::HookState& hook : Startup::ListHooks()) {
        const std::string name = std::string(hook.mpLibrary) + "." + hook.mpName;
        listed.insert(name);
        if (!hook.mbSet)
            unset.insert(name);
    }
    EXPECT_EQ(unset, std::set<std::string>());
    for (const char* name :
         {"motion.mpSoundListType", "motion.mpAttachSound", "dlgdata.mpExecuteScript", "dlgdata.mpEvaluateToNode",
          "dlgdata.mpRandom", "scene.mpResetDlgs", "scene.mpResetDialogs"})
        EXPECT_EQ(listed.count(name), 1u) << name;
    EXPECT_EQ(Startup::FormatHookTable(Startup::ListHooks()).find("not yet"), std::string::npos);
}

// The renderer takes the best effect tier that the device's shader level offers scripts a
// quality level for, and the lowest tier on a device that offers none.
TEST(Startup, TheEffectQualityTierIsTheBestTheShaderLevelOffers) {
    Startup::InstallAll();
    RenderDevice::State& state = RenderDevice::GetState();
    const RenderDevice::State saved = state;
    const struct {
        int mShaderLevel;
        int mLevel;
        int mTier;
    } cases[] = {{3, 9, 0}, {3, 5, 4}, {2, 9, 3}, {2, 7, 3}, {2, 6, 3},
                 {2, 4, 5}, {1, 9, 6}, {1, 4, 6}, {0, 9, 6}, {3, 2, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "shader level " << c.mShaderLevel << ", quality level " << c.mLevel);
        state.mShaderLevel = c.mShaderLevel;
        state.mEffectQualityTier = -1;
        SetEffectQualityLevel(c.mLevel);
        EXPECT_EQ(state.mEffectQualityTier, c.mTier);
        EXPECT_EQ(state.mCurrentQualityLevel, c.mLevel);
    }
    state = saved;
}

// The README's hook table is the one the code prints, between its two marker lines; on a
// mismatch the message holds the table to paste there.
TEST(Startup, TheReadmeHookTableIsTheOnePrintedFromTheHooks) {
    Startup::InstallAll();
    const std::string expected = Startup::FormatHookTable(Startup::ListHooks());
    EXPECT_EQ(StartupReadmeTable("<!-- the hook table: Startup::FormatHookTable(Startup::ListHooks()) -->\n",
                                 "<!-- end of the hook table -->"),
              expected)
        << expected;
}

TEST(Startup, TheHookTableNamesEachLibraryAndStateOnceInListOrder) {
    const std::vector<Startup::HookState> hooks = {
        {"core", "mpA", true},
        {"core", "mpB", false},
        {"core", "mpC", true},
        {"engine", "Step", false},
    };
    EXPECT_EQ(Startup::FormatHookTable(hooks), "| Library | State | Hooks |\n"
                                               "|---|---|---|\n"
                                               "| core | set | `mpA`, `mpC` |\n"
                                               "| core | not yet | `mpB` |\n"
                                               "| engine | not yet | `Step` |\n");
}

TEST(Startup, EveryTypeItRegistersIsFoundByNameAndHashAlsoAfterARestart) {
    MetaClassDescription::FreeAll();
    Startup::InstallAll();
    ExpectEveryTypeFound();

    // Shut-down frees every description; the next engine cycle registers them through app's hook.
    MetaClassDescription::FreeAll();
    ASSERT_NE(GetAppHooks().mpRegisterEngineTypes, nullptr);
    GetAppHooks().mpRegisterEngineTypes();
    ExpectEveryTypeFound();
    MetaClassDescription::FreeAll();
}

TEST(Startup, TheIdleManagerIsMadeOnceOnThePeriodicListAndReleasedAtTheEnd) {
    Startup::ReleaseAll();
    const int periodics = Periodic::GetCount();
    Startup::InstallAll();
    IdleManager* manager = IdleManager::Get();
    ASSERT_NE(manager, nullptr);
    Startup::InstallAll();
    EXPECT_EQ(IdleManager::Get(), manager);
    EXPECT_EQ(Periodic::GetCount(), periodics + 1);
    bool listed = false;
    for (Periodic* periodic = Periodic::GetHead(); periodic != nullptr; periodic = Periodic::GetNext(periodic))
        listed = listed || periodic == manager;
    EXPECT_TRUE(listed);
    Startup::ReleaseAll();
    EXPECT_EQ(IdleManager::Get(), nullptr);
    EXPECT_EQ(Periodic::GetCount(), periodics);
}
