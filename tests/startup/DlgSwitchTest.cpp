// The Dialog 2.0 switch in a started engine: the info file read at every start, the preference
// that switches it on and refuses to switch it off, and the dialog manager it makes.
#include "app/AppHooks.h"
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgNodeNotes.h"
#include "dlg/data/DlgNodeStart.h"
#include "dlg/data/DlgSystem.h"
#include "dlg/runtime/DlgInstance.h"
#include "dlg/runtime/DlgManager.h"
#include "propertyset/PropertySet.h"
#include "resources/ObjCacheMgr.h"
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

namespace {

TEST_F(DlgSwitchTest, WithDialogTwoOnTheEngineMakesTheDialogManagerAndItsFramesRunDialogs) {
    Write("dialog_system_info.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
              set.SetKeyValue<int>(Symbol("Dialog System Version"), 2, true);
          }));
    Start();
    DlgManager* manager = GetDlgManager();
    ASSERT_NE(manager, nullptr);
    // Start -> Notes, built in memory.
    auto* dlg = static_cast<Dlg*>(GetMetaClassDescription<Dlg>()->New());
    auto* start = new DlgNodeStart();
    start->mDlgObjID = DlgObjID(Symbol::FromCRC(1));
    start->mNext.mDlgObjID = DlgObjID(Symbol::FromCRC(2));
    auto* notes = new DlgNodeNotes();
    notes->mDlgObjID = DlgObjID(Symbol::FromCRC(2));
    dlg->AddNode(start);
    dlg->AddNode(notes);
    Handle<Dlg> handle = ObjCacheMgr::Get()->AddCachedObject<Dlg>("frame.dlog", dlg);
    Ptr<DlgContext> root(new DlgContext(handle, DlgContext::eModeRun, nullptr, nullptr));
    const int id = manager->RunDlg(root, start->GetID(), false);
    EXPECT_EQ(id, 1);
    GameEngine::Loop();
    EXPECT_EQ(manager->FindDlgInstance(id), nullptr);
    root = nullptr;
    GameEngine::Shutdown();
    EXPECT_EQ(GetDlgManager(), nullptr);
}

} // namespace
