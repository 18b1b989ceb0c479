// The agent family's property sets and key groups.
#include "ScriptAgentTestFixture.h"

namespace {

// Tom made from "a.prop" with "b.prop" as a second class set; "c.prop" (Name "C", Colour
// "violet", Extra 7) is cached but no parent of Tom's; Jerry is made from it.
class ScriptAgentPropertiesTest : public ScriptAgentTest {
protected:
    ScriptAgentPropertiesTest() {
        mC = mpApplication->mpObjCache->AddCachedObject<PropertySet>("c.prop", new PropertySet());
        mC.GetObject()->SetKeyValue<String>(Symbol("Name"), String("C"), true);
        mC.GetObject()->SetKeyValue<String>(Symbol("Colour"), String("violet"), true);
        mC.GetObject()->SetKeyValue<float>(Symbol("Extra"), 7.0f, true);
        EXPECT_EQ(Run("tom = AgentCreate('Tom', 'a.prop') jerry = AgentCreate('Jerry', 'c.prop')"), "");
        Tom()->GetSceneProperties().GetObject()->AddParent(mB, false);
        mpConsole->Clear();
    }

    Agent* Tom() { return Agent::FindAgent(Symbol("Tom")).Get(); }
    bool TomHasOwn(const char* key) { return Tom()->GetRuntimeProperties()->ExistKey(Symbol(key), false); }

    Handle<PropertySet> mC;
};

TEST_F(ScriptAgentPropertiesTest, TheSetsComeAsObjectsAndClassSetsLastNameFirst) {
    const Ptr<Agent> bare = Room()->CreateAgent("Bare", Handle<PropertySet>(), Vector3(), Quaternion(), true);
    ASSERT_TRUE(bare);
    ExpectCases({
        {"local first, second = AgentGetClassProperties(tom) "
         "return first.Name, second.Name, select('#', AgentGetClassProperties(tom))",
         {"\"B\"", "\"A\"", "2"},
         {}},
        {"return select('#', AgentGetClassProperties('Bare')), AgentGetClassProperties('Nobody')", {"0", "nil"}, {}},
        {"return AgentGetProperties(tom).Colour, AgentGetSceneProperties(tom).Size, "
         "AgentGetProperties(tom) == AgentGetSceneProperties(tom)",
         {"\"red\"", "2", "false"},
         {}},
        {"return AgentGetProperties('Nobody'), AgentGetSceneProperties('Nobody')", {"nil", "nil"}, {}},
    });
}

TEST_F(ScriptAgentPropertiesTest, KeysAreReadThroughTheRuntimeSetAndItsParents) {
    ExpectCases({
        {"return AgentGetProperty(tom, 'Size'), AgentGetProperty(tom, 'name'), AgentGetProperty(tom, 'Nope')",
         {"2", "\"A\"", "nil"},
         {}},
        {"return AgentHasProperty(tom, 'Size'), AgentHasProperty(tom, 'Nope'), AgentHasProperty('Nobody', 'Size')",
         {"true", "false", "false"},
         {}},
        {"return AgentGetProperty('Nobody', 'Size')", {"nil"}, {}},
        {"AgentSetProperty(tom, 'Colour', 'green') AgentSetSceneProperty(tom, 'Size', 3) "
         "return AgentGetProperty(tom, 'Colour'), AgentGetProperty(tom, 'Size'), AgentGetProperty(jerry, 'Colour')",
         {"\"green\"", "3", "\"violet\""},
         {}},
        {"AgentSetSelectable(tom, true) return AgentGetProperty(tom, 'Game Selectable')", {"true"}, {}},
        {"AgentSetProperty('Nobody', 'Colour', 'blue') AgentSetSelectable('Nobody', true)", {}, {}},
        {"return AgentIsParentProperty(tom, 'a.prop'), AgentIsParentProperty(tom, 'b.prop'), "
         "AgentIsParentProperty(tom, 'c.prop'), AgentIsParentProperty('Nobody', 'a.prop'), "
         "AgentIsParentProperty(tom, AgentGetSceneProperties(tom))",
         {"true", "true", "false", "false", "true"},
         {}},
    });
    EXPECT_TRUE(TomHasOwn("Colour"));
    EXPECT_FALSE(TomHasOwn("Size"));
    String colour;
    EXPECT_TRUE(mA.GetObject()->GetKeyValue(Symbol("Colour"), colour, false));
    EXPECT_EQ(colour, "red");
}

TEST_F(ScriptAgentPropertiesTest, AKeyNoSetHasIsNotStored) {
    ExpectCases({
        {"AgentSetProperty(tom, 'Nope', 5) return AgentHasProperty(tom, 'Nope')",
         {"false"},
         {Plain("Key \"Nope\" not found in property set")}},
    });
    EXPECT_FALSE(TomHasOwn("Nope"));
}

// Removed keys go with the sets' next modification pass, as every removal does.
TEST_F(ScriptAgentPropertiesTest, KeyGroupsAreRemovedOrImportedFromASourceSet) {
    ExpectCases({
        {"AgentSetProperty(tom, 'Colour', 'green') AgentSetProperty(tom, 'Size', 5) "
         "AgentRemovePropertyKeyValues(tom, AgentGetProperties(tom))",
         {},
         {Error("Source and destination properties are the same!")}},
        {"AgentRemovePropertyKeyValues(tom, 'a.prop')", {}, {}},
    });
    PropertySet::UpdateModifiedSets();
    EXPECT_FALSE(TomHasOwn("Colour"));
    EXPECT_TRUE(TomHasOwn("Size"));
    ExpectCases({
        {"return AgentGetProperty(tom, 'Colour')", {"\"red\""}, {}},
        // The from set is no parent of the source: reported, and its keys the source has come.
        {"AgentImportPropertyKeyValues(tom, 'c.prop', 'b.prop') "
         "return AgentGetProperty(tom, 'Name'), AgentGetProperty(tom, 'Colour'), AgentGetProperty(tom, 'Extra')",
         {"\"C\"", "\"red\"", "nil"},
         {Error("From property set is not a parent of source property set.")}},
        // Four arguments: the from set is the source.
        {"AgentImportPropertyKeyValues(tom, 'c.prop', 'b.prop', 4) "
         "return AgentGetProperty(tom, 'Colour'), AgentGetProperty(tom, 'Extra')",
         {"\"violet\"", "7"},
         {}},
        {"AgentImportPropertyKeyValues(tom, 'missing.prop') AgentImportPropertyKeyValues('Nobody', 'c.prop') "
         "AgentRemovePropertyKeyValues(tom, 'c.prop', 'missing.prop')",
         {},
         {Plain("MetaStream::Open: Unable to open \"missing.prop\".")}},
        {"AgentRemovePropertyKeyValues(tom, 'c.prop')", {}, {}},
    });
    PropertySet::UpdateModifiedSets();
    EXPECT_FALSE(TomHasOwn("Name"));
    EXPECT_FALSE(TomHasOwn("Extra"));
    ExpectCases({{"return AgentGetProperty(tom, 'Name'), AgentGetProperty(tom, 'Size')", {"\"A\"", "5"}, {}}});
}

TEST_F(ScriptAgentPropertiesTest, AnotherAgentsKeysAreImportedWithoutChecks) {
    ExpectCases({
        // From a set listing a key Jerry lacks: that key is skipped.
        {"AgentImportAgentPropertyKeyValues(tom, jerry, 'b.prop') "
         "return AgentGetProperty(tom, 'Name'), AgentGetProperty(tom, 'Size')",
         {"\"C\"", "2"},
         {}},
    });
    EXPECT_FALSE(TomHasOwn("Size"));
    ExpectCases({
        {"AgentImportAgentPropertyKeyValues(tom, jerry) return AgentGetProperty(tom, 'Extra')", {"7"}, {}},
        // Onto itself: every key keeps its value.
        {"AgentImportAgentPropertyKeyValues(tom, tom) return AgentGetProperty(tom, 'Name'), "
         "AgentGetProperty(tom, 'Colour')",
         {"\"C\"", "\"violet\""},
         {}},
        {"AgentImportAgentPropertyKeyValues(tom, 'Nobody') AgentImportAgentPropertyKeyValues('Nobody', jerry)", {}, {}},
    });
    // Copied onto itself, an inherited key becomes its own, of the same value.
    EXPECT_TRUE(TomHasOwn("Size"));
    EXPECT_TRUE(TomHasOwn("Extra"));
}

} // namespace
