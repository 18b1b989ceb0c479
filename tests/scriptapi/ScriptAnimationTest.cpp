// The animation family called from scripts: animations played on an agent (and waited for),
// read and cleared, and new animation files written where scripts may write.
#include "ControllerTestCalls.h"
#include "ScriptFunctionFixture.h"

#include "animation/Animation.h"
#include "animation/AnimationHooks.h"
#include "chore/ChoreHooks.h"
#include "playback/PlaybackHooks.h"
#include "resources/DirectoryWin32.h"
#include "resources/FileSysBase.h"
#include "scene/Agent.h"
#include "scene/SceneHooks.h"
#include "scriptapi/ScriptApiHooks.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The animation "x.anm" (3 s) in the cache and the agent "Hero"; a user folder on disk, mounted
// as the engine mounts it.
class ScriptAnimationTest : public ScriptFunctionFixture {
protected:
    using Values = std::vector<std::string>;

    ScriptAnimationTest() {
        RegisterPlaybackTypes();
        RegisterSceneTypes();
        RegisterAnimationTypes();
        RegisterChoreTypes();
        InstallScriptApiHooks();
        auto* animation = static_cast<Animation*>(GetMetaClassDescription<Animation>()->New());
        animation->mName = Symbol("x.anm");
        animation->mLength = 3.0f;
        mX = mpApplication->mpObjCache->AddCachedObject<Animation>(String("x.anm"), animation);
        mHero = Agent::CreateAgent("Hero", nullptr);

        std::filesystem::create_directories(mFolder / "user");
        mpUser = std::make_unique<DirectoryWin32>(String(mFolder / "user/"), true);
        FileSysBase* files = FileSysBase::Get();
        files->SetDirectory(FileSysBase::kRootUser, mpUser.get());
        files->AddDirectory(mpUser.get(), false);

        ScriptManager::Shutdown();
        Init();
        ControllerTestCalls::Install(ScriptManager::GetState());
        mpConsole->Clear();
    }
    ~ScriptAnimationTest() override {
        ScriptManager::Shutdown();
        ControllerTestCalls::ReleaseAll();
        while (Agent* agent = Agent::AllAgents().GetHead()) {
            Ptr<Agent> doomed(agent);
            Agent::DeleteAgent(doomed);
        }
        mpApplication->mpObjCache->FlushCache();
        FileSysBase* files = FileSysBase::Get();
        files->RemoveDirectoryA(mpUser.get());
        files->ClearRoots();
    }

    static void Frame(float step) {
        PlaybackController::UpdateAll(step, step);
        ScriptManager::Update(step);
    }

    Handle<Animation> mX;
    Ptr<Agent> mHero;
    TestTempFolder mFolder;
    std::unique_ptr<DirectoryWin32> mpUser;
};

TEST_F(ScriptAnimationTest, PlayAnimationReadsPriorityAndLoopOnlyWhenGiven) {
    ExpectCases({
        {"c = PlayAnimation('Hero', 'x', 5, true) return ControllerIsPlaying(c), HasFlag(c, 0x40), Priority(c), "
         "ControllerGetLength(c), rawequal(ControllerFind('x.anm'), nil)",
         {"true", "true", "5", "3", "false"},
         {}},
        {"c = PlayAnimation('Hero', 'x') return ControllerIsPlaying(c), HasFlag(c, 0x40), Priority(c)",
         {"true", "false", "0"},
         {}},
        {"c = PlayAnimation('Hero', 'x.anm', 2.9) return HasFlag(c, 0x40), Priority(c)", {"false", "2"}, {}},
        {"c = PlayAnimationLooping('Hero', 'x') return ControllerIsPlaying(c), HasFlag(c, 0x40), Priority(c)",
         {"true", "true", "0"},
         {}},
        {"return PlayAnimation('Nobody', 'x', 5), PlayAnimation('Hero', 'none'), PlayAnimationLooping('Hero')",
         {"nil", "nil", "nil"},
         {}},
    });
}

TEST_F(ScriptAnimationTest, PlayAnimationAndWaitTakesThePriorityOnlyFromThreeArguments) {
    EXPECT_EQ(Returns("ThreadStart(function() PlayAnimationAndWait('Hero', 'x', 7, true) four = true end) "
                      "local first = Priority(ControllerFind('x.anm')) "
                      "ThreadStart(function() PlayAnimationAndWait('Hero', 'x', 7) three = true end) "
                      "local second = Priority(ControllerFind('x.anm')) "
                      "ThreadStart(function() missing = PlayAnimationAndWait('Nobody', 'x') end) "
                      "return first, second, four, three, missing"),
              (Values{"0", "7", "nil", "nil", "nil"}));
    Frame(1.5f);
    Frame(1.5f);
    EXPECT_EQ(Returns("return four, three"), (Values{"nil", "nil"}));
    Frame(1.5f);
    Frame(0.0f);
    EXPECT_EQ(Returns("return four, three"), (Values{"true", "true"}));
    EXPECT_EQ(mpConsole->Lines(), std::vector<ConsoleLine>{});
}

TEST_F(ScriptAnimationTest, AnimationsAreReadAndClearedOnlyWhenTheyLoad) {
    ExpectCases({
        {"return AnimationGetLength('x'), TypeName(AnimationGetName('x'))", {"3", "\"Symbol\""}, {}},
        {"return AnimationGetLength('none'), AnimationGetName('none'), AnimationClear('none')",
         {"0", "nil", "false"},
         {}},
        {"return AnimationClear('x'), AnimationGetLength('x')", {"true", "0"}, {}},
    });
}

TEST_F(ScriptAnimationTest, AnimationCreateWritesAnEmptyAnimationOnceInTheUserFolder) {
    const std::vector<std::string> created = {"Dir/foo.anm", "Animations/bar.anm"};
    EXPECT_EQ(Returns("return AnimationCreate('Dir/foo'), AnimationCreate('bar.txt')"), (Values{"true", "true"}));
    const std::vector<ConsoleLine> lines = mpConsole->Lines();
    ASSERT_EQ(lines.size(), 2u);
    for (std::size_t i = 0; i < created.size(); ++i) {
        SCOPED_TRACE(created[i]);
        EXPECT_TRUE(mFolder.Exists("user/" + created[i]));
        EXPECT_EQ(lines[i].channel, "");
        EXPECT_EQ(lines[i].text, "Created: \"" + std::string(mpUser->GetPath().c_str()) + created[i] + "\".");
    }
    FileSysBase::Get()->UpdateNameIndex();
    ExpectCases({
        // The file is there: nothing is written.
        {"return AnimationCreate('Dir/foo'), AnimationCreate('dir/FOO.anm')", {"false", "false"}, {}},
        // It reads back as an animation of that name.
        {"return AnimationClear('foo'), AnimationGetLength('foo')", {"true", "0"}, {{2, "Cache", "Loaded: foo.anm"}}},
        {"return AnimationCreate('../outside'), AnimationCreate('/abs/x')",
         {"false", "false"},
         {Error("test:1: AnimationCreate: \"../outside.anm\": the path must be relative, without a drive or \"..\""),
          Error("test:1: AnimationCreate: \"/abs/x.anm\": the path must be relative, without a drive or \"..\"")}},
        {"return AnimationCreate(), AnimationCreate({})", {"false", "false"}, {}},
    });
    EXPECT_FALSE(std::filesystem::exists(mFolder / "outside.anm"));
}

} // namespace
