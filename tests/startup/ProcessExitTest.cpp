// A process that ends through exit at any moment after start-up, without the engine's shut-down
// (a script or a library calling exit), ends with that exit code: nothing static releases
// engine memory at exit after the pools that hold it are gone.
#include "app/EngineSteps.h"
#include "app/GameCursor.h"
#include "app/GameLogicProps.h"
#include "app/GameWindow.h"
#include "app/SystemMessages.h"
#include "meta/MathTypes.h"
#include "platform/WindowsConstants.h"
#include "resources/ObjCacheMgr.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "startup/Startup.h"
#include "testsupport/EngineCycleFixture.h"
#include "testsupport/EngineStepRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

class ProcessExitTest : public EngineCycleFixture {
protected:
    void InstallStartup() override { Startup::InstallAll(); }
    void SetUp() override {
        EngineCycleFixture::SetUp();
        // The process is started again for each case: the job workers are threads.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // An exit without the shut-down leaves the engine's memory unfreed by design; what is
        // tested is that the exit itself does not crash.
        const char* options = std::getenv("ASAN_OPTIONS");
        mEnvironment.Set("ASAN_OPTIONS", std::string(options != nullptr ? options : "") + ":detect_leaks=0");
    }

    // A set made in memory; a load-pending record of the name makes way for it.
    static Handle<PropertySet> MakeSet(const char* name) {
        if (HandleObjectInfo* pending = ObjCacheMgr::Get()->FindCachedObject(String(name)))
            ObjCacheMgr::Get()->FlushCachedObject(pending);
        return ObjCacheMgr::Get()->AddCachedObject<PropertySet>(
            String(name), static_cast<PropertySet*>(GetMetaClassDescription<PropertySet>()->New()));
    }

    // A scene with agents, module files, the cursor's sets, the game logic on an agent's set and
    // a pending system message holding a set: what the statics of the libraries refer to.
    void FillTheEngine() {
        Handle<PropertySet> selectable = MakeSet("module_selectable.prop");
        InitModulePropertyHandles();
        Handle<PropertySet> crate = MakeSet("crate.prop");
        crate.GetObject()->AddParent(selectable, false);
        SetCursorProps(MakeSet("arrow.prop"));
        ApplyCursorProps();
        auto* scene = new Scene();
        scene->mName = "Room";
        scene->mbActive = true;
        for (const char* name : {"Crate", "Barrel"}) {
            auto* info = new Scene::AgentInfo();
            info->mAgentName = name;
            info->mAgentNameSymbol = Symbol(name);
            info->mAgentSceneProps.AddParent(crate, false);
            scene->mAgentInfoSet.insert_unique(*info);
            scene->CreateAgentInternal(info);
        }
        Agent::SetupPendingAgents();
        SetGameLogicAgentProps(crate);
        PendingSystemMessages::Get().Add([crate] { (void)crate.GetObjectName(); });
    }
};

TEST_F(ProcessExitTest, AnExitWithoutTheShutDownEndsWithItsExitCodeAtAnyPointAfterStartUp) {
    Write("_boot.lua", "if GetResetUserBit(0) then\n"
                       "  print('second boot')\n"
                       "else\n"
                       "  SetResetUserBit(0, true)\n"
                       "  ResetSystemHardware()\n"
                       "end\n");
    struct Case {
        const char* mpName;
        std::function<void()> mRun; // ends the process with exit(0)
    };
    const Case cases[] = {
        {"right after the start-up",
         [this] {
             Start();
             std::exit(0);
         }},
        {"inside a frame's script step, with scenes, agents, the cursor and the game logic in use",
         [this] {
             Start();
             GameWindow::Get()->Show(Win32::kSwShowNormal);
             FillTheEngine();
             EngineStepRecorder steps;
             steps.Observe(eEngineStepUpdateScripts, [](const EngineStepArgs&) {
                 if (GameEngine::GetFramesRun() >= 3)
                     std::exit(0);
             });
             for (int frame = 0; frame < 10; ++frame)
                 GameEngine::Loop();
         }},
        {"while the engine restarts",
         [this] {
             EngineStepRecorder steps;
             int boots = 0;
             steps.Observe(eEngineStepSetBootScript, [&boots](const EngineStepArgs&) {
                 if (++boots == 2)
                     std::exit(0);
             });
             GameEngine::Main(Options(100));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        EXPECT_EXIT(
            {
                c.mRun();
                std::exit(3); // the case did not reach its exit
            },
            testing::ExitedWithCode(0), "");
    }
}

} // namespace
