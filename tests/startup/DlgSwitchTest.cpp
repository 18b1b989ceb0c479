// The Dialog 2.0 switch in a started engine: the info file read at every start, the preference
// that switches it on and refuses to switch it off.
#include "app/AppHooks.h"
#include "dlg/data/DlgSystem.h"
#include "propertyset/PropertySet.h"
#include "startup/Startup.h"
#include "testsupport/EngineCycleFixture.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

namespace {

class DlgSwitchTest : public EngineCycleFixture {
protected:
    void InstallStartup() override { Startup::InstallAll(); }
    static void SetEnablePref(bool on) {
        GameEngine::GetLoadedPrefs()->SetKeyValue<bool>(Symbol("Enable Dialog System 2.0"), on, true);
        PropertySet::UpdateModifiedSets();
    }
};

TEST_F(DlgSwitchTest, ThePreferenceSwitchesOnOnceAndRefusesToSwitchOff) {
    Start();
    EXPECT_FALSE(GetAppHooks().mpIsDlg20SystemEnabled()) << "no info file: the classic dialogs";
    SetEnablePref(true);
    EXPECT_TRUE(GetAppHooks().mpIsDlg20SystemEnabled());
    SetEnablePref(false);
    EXPECT_TRUE(IsDlg20SystemEnabled());
    EXPECT_EQ(CountLogged("Dialog 2.0 Enabled"), 1) << mLog;
    EXPECT_EQ(CountLogged("Can't disable Dialog 2.0 once enabled"), 1) << mLog;
}

TEST_F(DlgSwitchTest, EveryStartReadsTheInfoFileAgain) {
    Start();
    SetDlg20SystemEnabled(true);
    GameEngine::Shutdown();
    Write("dialog_system_info.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
              set.SetKeyValue<int>(Symbol("Dialog System Version"), 3, true);
          }));
    Start();
    EXPECT_FALSE(IsDlg20SystemEnabled());
    EXPECT_EQ(GetDialogSystemVersion(), 3);
}

} // namespace
