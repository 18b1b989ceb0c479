// The rules and game-logic families.
#include "ScriptAgentTestFixture.h"

#include "app/GameLogicProps.h"
#include "services/Rule.h"
#include "services/Rules.h"

namespace {

// The game-logic set "runtime_game_logic.prop", and "story.rules" with the rules "B" (sets
// "b" to 2) and "A" (sets "a" to 1, inactive after executing), bound to it; "defaults.prop"
// holds "level" 3. The global rule is the rule "A".
class ScriptRulesTest : public ScriptAgentTest {
protected:
    ScriptRulesTest() {
        GetMetaClassDescription<Rules>();
        // The rules write their own lines at level 1.
        mMaxLevel = 1;
        ObjCacheMgr* cache = mpApplication->mpObjCache.get();
        *GetGameLogicProps() = cache->AddCachedObject<PropertySet>("runtime_game_logic.prop", new PropertySet());
        // Actions change only keys the set holds.
        GetGameLogicProps()->GetObject()->SetKeyValue<int>(Symbol("a"), 0, true);
        GetGameLogicProps()->GetObject()->SetKeyValue<int>(Symbol("b"), 0, true);
        mDefaults = cache->AddCachedObject<PropertySet>("defaults.prop", new PropertySet());
        mDefaults.GetObject()->SetKeyValue<int>(Symbol("level"), 3, true);
        mRules =
            cache->AddCachedObject<Rules>("story.rules", static_cast<Rules*>(GetMetaClassDescription<Rules>()->New()));
        AddRule("B", "b", 2);
        AddRule("A", "a", 1)->ToggleDeactivateOnExecute();
        PropertySet::UpdateModifiedSets();
        Rule* rule = mRules.GetObject()->mRuleMap[String("A")];
        ScriptManager::EngineEntry([rule] {
            lua_State* L = ScriptManager::GetState();
            ScriptManager::RetrieveScriptObject(rule, GetMetaClassDescription<Rule>())->PushTable(L);
            lua_setglobal(L, "ruleA");
        });
        mpConsole->Clear();
    }
    ~ScriptRulesTest() override {
        PropertySet::UpdateModifiedSets();
        *GetGameLogicProps() = Handle<PropertySet>();
    }

    Rule* AddRule(const char* name, const char* key, int value) {
        Rule* rule = mRules.GetObject()->AddRule(String(name));
        LogicGroup::LogicItem& item = *rule->mActions.GetItem(String("Game Logic"), true);
        item.SetKeyValue<int>(Symbol(key), value, true);
        item.mKeyNegateList[Symbol(key)] = false;
        item.mKeyComparisonList[Symbol(key)] = 0;
        item.mKeyActionList[Symbol(key)] = 0;
        return rule;
    }
    static PropertySet& Logic() { return *GetGameLogicProps()->GetObject(); }

    Handle<PropertySet> mDefaults;
    Handle<Rules> mRules;
};

ConsoleLine Log(const std::string& text) {
    return {1, "", text};
}

TEST_F(ScriptRulesTest, ExecuteRunsTheRulesInNameOrder) {
    ExpectCases({
        {"RulesExecute('story') return PropertyGet(GameLogicGet(), 'a'), PropertyGet(GameLogicGet(), 'b')",
         {"1", "2"},
         {Log("Executed Rule: \"A\""), Log("Setting Rule to Inactive: \"A\""), Log("Executed Rule: \"B\"")}},
        {"RulesExecute('nothing.rules') RulesExecute(nil)", {}, {}},
    });
}

TEST_F(ScriptRulesTest, ActivityFlagAndSingleRules) {
    ExpectCases({{"RulesSetActive('story.rules', false)", {}, {}}});
    EXPECT_TRUE(mRules.GetObject()->mFlags.Test(Rules::kFlagLoaded));
    ExpectCases({{"RulesSetActive('story.rules', true)", {}, {}}});
    EXPECT_FALSE(mRules.GetObject()->mFlags.Test(Rules::kFlagLoaded));
    ExpectCases({
        {"return RuleTestCondition(ruleA), RuleTestCondition(nil), RuleTestCondition()",
         {"true", "true", "true"},
         {Error("test:1: Parameter at index 1 is not a valid Z4 object! (no table)")}},
        {"RulePerformActions(ruleA) return PropertyGet(GameLogicGet(), 'a')",
         {"1"},
         {Log("Executed Rule: \"A\""), Log("Setting Rule to Inactive: \"A\"")}},
        {"RuleExecute(ruleA) RuleExecute(nil) RulesEdit('x') RulesAddAgentSelectionFilter('a', 'b')", {}, {}},
        {"return RuleTestCondition('story.rules')",
         {"true"},
         {Error("test:1: Parameter at index 1 is not a valid Z4 object! (no table)")}},
    });
}

TEST_F(ScriptRulesTest, GameLogicTakesOneParentAndKeepsItsOwnValues) {
    Logic().SetKeyValue<int>(Symbol("own"), 1, true);
    ExpectCases({
        {"GameLogicSet('defaults') return PropertyGet(GameLogicGet(), 'level'), PropertyGet(GameLogicGet(), 'own')",
         {"3", "nil"},
         {}},
        {"PropertySet(GameLogicGet(), 'level', 4) GameLogicSet('defaults') "
         "return PropertyGet(GameLogicGet(), 'level'), PropertyGet('defaults', 'level')",
         {"4", "3"},
         {}},
        {"GameLogicSet('missing') return PropertyNumKeys(GameLogicGet(), true), #PropertyGetGlobals(GameLogicGet())",
         {"0", "0"},
         {}},
        {"GameLogicSet('defaults') GameLogicClear() return PropertyNumKeys(GameLogicGet(), true)", {"0"}, {}},
        // Read no argument: the caller's come back first.
        {"return GameLogicGet(7) == GameLogicGet()", {"false"}, {}},
        {"return select('#', GameLogicClear(1, 2))", {"2"}, {}},
        {"GameLogicSetChangedCallback('F')", {}, {}},
    });
}

TEST_F(ScriptRulesTest, GameLogicCanBeAnAgentsOwnSet) {
    ExpectCases({
        {"local tom = AgentCreate('Tom', 'a.prop') GameLogicSetAgent(tom) "
         "return GameLogicGet() == AgentGetProperties(tom)",
         {"true"},
         {}},
        {"GameLogicSetAgent('nobody') return GameLogicGet() == AgentGetProperties('Tom')", {"true"}, {}},
    });
}

} // namespace
