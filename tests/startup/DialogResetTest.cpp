// Scene changes and save loads end the dialogs of both systems in the shipped start-up: the runs
// are gone and the script threads that waited on them wake.
#include "StartupTestPaths.h"
#include "app/EngineSteps.h"
#include "dlg/runtime/DlgManager.h"
#include "propertyset/PropertySet.h"
#include "script/ScriptManager.h"
#include "startup/Startup.h"
#include "testsupport/EngineCycleFixture.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

class DialogResetTest : public EngineCycleFixture {
protected:
    void InstallStartup() override { Startup::InstallAll(); }

    // The sample game's dialogs of both systems and the language database of the classic one.
    void CopySampleDialogs() {
        for (const char* name : {"demo_chair.dlg", "demo_lamp.dlog", "english.langdb"}) {
            std::ifstream in(StartupSourceDir() + "/samples/demo/" + name, std::ios::binary);
            ASSERT_TRUE(in.is_open()) << name;
            Write(name, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
    }
    void SwitchOnDialog2() {
        Write("dialog_system_info.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
                  set.SetKeyValue<int>(Symbol("Dialog System Version"), 2, true);
              }));
    }
    // Starts the engine and runs the boot script, then a few frames.
    void Boot() {
        Start();
        RunEngineStep(eEngineStepSetBootScript);
        Frames(4);
    }
    static void Frames(int count) {
        for (int i = 0; i < count; ++i)
            GameEngine::Loop();
    }
    // What the chunk returns, as text.
    static std::string Ask(const char* chunk) {
        const DCArray<String> results = ScriptManager::Execute(String(chunk));
        return results.GetSize() > 0 ? std::string(results[0].c_str()) : std::string("<nothing>");
    }

    // Each dialog the boot script starts has a thread that waits on it and says when it woke.
    static constexpr const char* kClassicBoot =
        "classic = DialogRun('demo_chair', 'chair_talk')\n"
        "ThreadStart(function() DialogWait(classic) print('the classic wait is over') end)\n";
    static constexpr const char* kDlogBoot =
        "dlog = DlgRun('demo_lamp', 'start')\n"
        "ThreadStart(function() DlgWait(dlog) print('the dlog wait is over') end)\n";
};

TEST_F(DialogResetTest, SceneRemoveAllEndsARunningClassicDialogAndWakesItsWaiter) {
    CopySampleDialogs();
    Write("_boot.lua", kClassicBoot);
    Boot();
    ASSERT_EQ(Ask("return tostring(DialogIsRunning(classic))"), "true") << mLog;
    EXPECT_FALSE(Logged("the classic wait is over"));

    ScriptManager::Execute(String("SceneRemoveAll()"));
    Frames(2);
    EXPECT_EQ(Ask("return tostring(DialogIsRunning(classic))"), "false");
    EXPECT_EQ(CountLogged("the classic wait is over"), 1) << mLog;
}

TEST_F(DialogResetTest, SceneRemoveAllEndsARunningDlogAndWakesItsWaiter) {
    CopySampleDialogs();
    SwitchOnDialog2();
    Write("_boot.lua", kDlogBoot);
    Boot();
    ASSERT_EQ(Ask("return tostring(DlgIsRunning(dlog))"), "true") << mLog;
    EXPECT_FALSE(Logged("the dlog wait is over"));

    ScriptManager::Execute(String("SceneRemoveAll()"));
    Frames(2);
    EXPECT_EQ(Ask("return tostring(DlgIsRunning(dlog))"), "false");
    EXPECT_EQ(CountLogged("the dlog wait is over"), 1) << mLog;
    EXPECT_EQ(GetDlgManager()->GetInstanceCount(), 0);
}

// With Dialog 2.0 on, a classic dialog can still be queued (it never advances); a load ends
// that one too, whichever system is on.
TEST_F(DialogResetTest, AfterASaveLoadNoDialogOfEitherSystemRuns) {
    for (const bool dialog2 : {false, true}) {
        SCOPED_TRACE(dialog2 ? "Dialog 2.0 on" : "Dialog 2.0 off");
        CopySampleDialogs();
        if (dialog2)
            SwitchOnDialog2();
        Write("_boot.lua", std::string(kClassicBoot) + (dialog2 ? kDlogBoot : "") +
                               "print('ids ' .. classic .. ' ' .. (dlog or -1))\n");
        Write("after.lua", "print('the game goes on')\n");
        Boot();
        ASSERT_EQ(Ask("return tostring(DialogIsRunning(classic))"), "true") << mLog;
        const std::string classic = Ask("return tostring(classic)");
        ScriptManager::Execute(String("NewGame('after.lua')"));
        Frames(3);
        ASSERT_TRUE(Logged("the game goes on")) << mLog;
        EXPECT_EQ(Ask(("return tostring(DialogIsRunning(" + classic + "))").c_str()), "false");
        if (dialog2) {
            EXPECT_EQ(GetDlgManager()->GetInstanceCount(), 0);
        }
        GameEngine::Shutdown();
        mLog.clear();
    }
}

} // namespace
