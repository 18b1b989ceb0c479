// The game-logic properties: "runtime_game_logic.prop" with the default set of the main
// preferences as its parent, and what changing its source keeps or clears.
#include "app/GameLogicProps.h"

#include "EngineFixture.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

class GameLogicPropsTest : public EngineFixture {
protected:
    static PropertySet* Logic() { return GetGameLogicProps()->GetObject(); }
    static bool Reads(const char* key) {
        bool value = false;
        return Logic() != nullptr && Logic()->GetKeyValue<bool>(Symbol(key), value, true) && value;
    }
    void WriteDefaults(const char* defaultName) {
        WriteUser("prefs.prop", StoredFileBytes<PropertySet>([&](PropertySet& set) {
                      set.SetKeyValue<String>(Symbol("Default Game Logic Properties"), String(defaultName), true);
                  }));
    }
    static std::string BoolFile(const char* key) {
        return StoredFileBytes<PropertySet>([&](PropertySet& set) { set.SetKeyValue<bool>(Symbol(key), true, true); });
    }
};

TEST_F(GameLogicPropsTest, WithoutTheDefaultKeyTheKeyIsAddedEmptyAndTheSetHasNoParent) {
    Write("logic_defaults.prop", BoolFile("Door Open"));
    ASSERT_TRUE(GameEngine::Initialize(Options()));

    String name("unchanged");
    EXPECT_TRUE(Prefs()->GetKeyValue<String>(Symbol("Default Game Logic Properties"), name, false));
    EXPECT_TRUE(name.empty());
    ASSERT_NE(Logic(), nullptr);
    EXPECT_EQ(std::string(GetGameLogicProps()->GetObjectName()), "runtime_game_logic.prop");
    Set<Handle<PropertySet>> parents;
    Logic()->GetParents(parents, true);
    EXPECT_TRUE(parents.empty());
    EXPECT_FALSE(Reads("Door Open"));

    GameEngine::Shutdown();
    EXPECT_TRUE(GetGameLogicProps()->IsEmpty());
}

TEST_F(GameLogicPropsTest, ANewSourceClearsTheRunTimeKeysAndTheCurrentOneKeepsThem) {
    Write("logic_defaults.prop", BoolFile("Door Open"));
    Write("other_logic.prop", BoolFile("Lamp On"));
    WriteDefaults("logic_defaults.prop");
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    EXPECT_TRUE(Reads("Door Open"));
    Logic()->SetKeyValue<bool>(Symbol("Score Reached"), true, true);

    // A cache sweep does not take the runtime keys with it.
    ObjCacheMgr::Get()->UnloadAllUnloadable();
    EXPECT_TRUE(Reads("Score Reached"));

    SetGameLogicSource(Handle<PropertySet>(String("logic_defaults.prop")));
    EXPECT_TRUE(Reads("Score Reached"));
    SetGameLogicSource(*GetGameLogicProps());
    EXPECT_TRUE(Reads("Score Reached"));

    SetGameLogicSource(Handle<PropertySet>(String("other_logic.prop")));
    EXPECT_FALSE(Reads("Score Reached"));
    EXPECT_FALSE(Reads("Door Open"));
    EXPECT_TRUE(Reads("Lamp On"));

    // A source that cannot load leaves the set cleared and without a parent.
    SetGameLogicSource(Handle<PropertySet>(String("missing_logic.prop")));
    EXPECT_FALSE(Reads("Lamp On"));

    SetGameLogicSource(Handle<PropertySet>(String("logic_defaults.prop")));
    Logic()->SetKeyValue<bool>(Symbol("Score Reached"), true, true);
    ClearGameLogicProps();
    EXPECT_FALSE(Reads("Door Open"));
    EXPECT_FALSE(Reads("Score Reached"));
}

TEST_F(GameLogicPropsTest, AShippedRuntimeSetWithoutTheDefaultParentStartsCleared) {
    Write("runtime_game_logic.prop", BoolFile("Shipped Flag"));
    Write("logic_defaults.prop", BoolFile("Door Open"));
    WriteDefaults("logic_defaults.prop");
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    // The file is the set, but a new source clears it before becoming its parent.
    EXPECT_FALSE(Reads("Shipped Flag"));
    EXPECT_TRUE(Reads("Door Open"));
}

TEST_F(GameLogicPropsTest, PointingAtAnAgentsSetUsesThatSetAndAnEmptyHandleChangesNothing) {
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    const Handle<PropertySet> runtime = *GetGameLogicProps();

    SetGameLogicAgentProps(Handle<PropertySet>());
    EXPECT_TRUE(GetGameLogicProps()->EqualTo(runtime));

    auto* agentSet = new PropertySet();
    ASSERT_NE(agentSet, nullptr);
    const Handle<PropertySet> agent = ObjCacheMgr::Get()->AddCachedObject<PropertySet>("guard.prop", agentSet);
    SetGameLogicAgentProps(agent);
    EXPECT_EQ(Logic(), agentSet);
    Logic()->SetKeyValue<bool>(Symbol("Alarm"), true, true);
    bool alarm = false;
    EXPECT_TRUE(agentSet->GetKeyValue<bool>(Symbol("Alarm"), alarm, false));
    ClearGameLogicProps();
    EXPECT_FALSE(agentSet->ExistKey(Symbol("Alarm"), false));
}

} // namespace
