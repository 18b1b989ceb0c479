// What the dialog documents answer for the rest of the engine once the whole start-up is in:
// the evaluation run behind downstream visibility, and the databases of dialogs not loaded yet.
#include "StartupTestPaths.h"
#include "app/EngineSteps.h"
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgChoice.h"
#include "dlg/data/DlgNodeChoices.h"
#include "dlg/data/DlgNodeExit.h"
#include "dlg/data/DlgNodeScript.h"
#include "language/LanguageDB.h"
#include "language/LanguageRes.h"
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

class DlgWiringTest : public EngineCycleFixture {
protected:
    void InstallStartup() override { Startup::InstallAll(); }

    // The sample's lamp dlog: a greeting exchange, then two choices: "switch on" leads to an exchange, a
    // script node and an exit, "leave" to an exchange and an exit.
    void CopySampleDlog() {
        std::ifstream in(StartupSourceDir() + "/samples/demo/demo_lamp.dlog", std::ios::binary);
        ASSERT_TRUE(in.is_open());
        Write("demo_lamp.dlog", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    void SwitchOnDialog2() {
        Write("dialog_system_info.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
                  set.SetKeyValue<int>(Symbol("Dialog System Version"), 2, true);
              }));
    }
    static std::string Ask(const std::string& chunk) {
        const DCArray<String> results = ScriptManager::Execute(String(chunk));
        return results.GetSize() > 0 ? std::string(results[0].c_str()) : std::string("<nothing>");
    }
};

// A choice is offered only when a run from its chain reaches a node of a flagged type.
TEST_F(DlgWiringTest, AChoiceIsOfferedWhenItsChainReachesAFlaggedNodeType) {
    CopySampleDlog();
    SwitchOnDialog2();
    Write("_boot.lua", "");
    Start();
    RunEngineStep(eEngineStepSetBootScript);
    GameEngine::Loop();
    Handle<Dlg> dlog(String("demo_lamp.dlog"));
    ASSERT_NE(dlog.GetObject(), nullptr) << mLog;
    auto* choices = dynamic_cast<DlgNodeChoices*>(dlog.GetObject()->FindNodeByName(Symbol("choices")));
    ASSERT_NE(choices, nullptr);
    ASSERT_EQ(choices->mChoices.GetNumberOfChildren(), 2);

    const struct {
        int mNodeType;
        const char* mOffered;
    } cases[] = {{DlgNodeScript::kType, "1"}, {DlgNodeExit::kType, "2"}, {DlgNodeChoices::kType, "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mNodeType);
        for (int i = 0; i < 2; ++i)
            choices->mChoices.GetChild(i)->mVisCond.mDownstreamVisCond.mNodeTypeFlags.mFlags = 1u << (c.mNodeType - 1);
        const std::string id = Ask("return DlgRun('demo_lamp', 'start')");
        // The greeting's three voiced lines come first (several seconds of game time).
        for (int frame = 0; frame < 900 && Ask("return #DlgGetChoices(" + id + ")") == "0"; ++frame)
            GameEngine::Loop();
        EXPECT_EQ(Ask("return #DlgGetChoices(" + id + ")"), c.mOffered) << mLog;
        Ask("DlgStop(" + id + ")");
        GameEngine::Loop();
    }
}

// A line asked for by name is found in a dialog document that nothing has loaded yet.
TEST_F(DlgWiringTest, ALineIsFoundByNameInADialogNotLoadedYet) {
    CopySampleDlog();
    Write("_boot.lua", "");
    Start();
    LanguageDB* database = nullptr;
    LanguageRes* line = LanguageDB::FindLanguageResByName(String("5102.anm"), &database, false);
    ASSERT_NE(line, nullptr) << mLog;
    EXPECT_EQ(line->mID, 5102u);
    Handle<Dlg> dlog(String("demo_lamp.dlog"));
    ASSERT_NE(dlog.GetObject(), nullptr);
    EXPECT_EQ(database, dlog.GetObject()->GetLanguageDB());
    EXPECT_EQ(LanguageDB::FindLanguageResByName(String("5199.anm"), nullptr, false), nullptr);
}

} // namespace
