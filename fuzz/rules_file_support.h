#pragma once

// What the rules_file fuzz target and its seed writer share: the types a rule-set file can name,
// the keys its rules find in their targets, and the rule sets the seeds are written from.
#include "rules_stream_support.h"

#include <cstdint>

namespace RulesFileFuzz {

// The agent whose run-time set the items named after it work on.
inline constexpr const char* kAgentName = "Wanderer";

inline void RegisterTypes() {
    RulesStreamFuzz::RegisterTypes();
}

// The keys the seeds' rules test and change, one of each value type the rules hold.
inline void FillTarget(PropertySet& target) {
    target.ClearKeys(true);
    target.SetKeyValue<int>(Symbol("Score"), 3, true);
    target.SetKeyValue<bool>(Symbol("Met"), false, true);
    target.SetKeyValue<int>(Symbol("Lives"), 2, true);
    target.SetKeyValue<float>(Symbol("Speed"), 1.5f, true);
    target.SetKeyValue<String>(Symbol("Name"), String("seed"), true);
}

// Rules that switch themselves off, compare with every code, add and subtract, name an agent,
// carry dots and slashes in their names and hold groups with both items and children.
inline Rules SeedRules() {
    Rules rules = RulesStreamFuzz::FullRules();

    auto* door = new Rule();
    door->mName = "Open.Door/Now";
    door->mFlags.Set(Rule::kFlagDeactivateOnExecute);
    LogicGroup::LogicItem* test = door->mConditions.GetItem(String(), true);
    test->SetKeyValue<int>(Symbol("Score"), 3, true);
    test->mKeyComparisonList[Symbol("Score")] = LogicGroup::eCompareGreaterOrEqual;
    test->mKeyNegateList[Symbol("Score")] = false;
    test->SetKeyValue<String>(Symbol("Name"), String("seed"), true);
    test->mKeyNegateList[Symbol("Name")] = true;
    LogicGroup::LogicItem* add = door->mActions.GetItem(String(), true);
    add->SetKeyValue<int>(Symbol("Score"), 2, true);
    add->mKeyActionList[Symbol("Score")] = LogicGroup::eActionAdd;
    add->SetKeyValue<float>(Symbol("Speed"), 0.5f, true);
    add->mKeyActionList[Symbol("Speed")] = LogicGroup::eActionSubtract;
    door->mElse.GetItem(String(), true)->SetKeyValue<bool>(Symbol("Met"), true, true);
    rules.mRuleMap[door->mName] = door;

    auto* wander = new Rule();
    wander->mName = "Wander";
    LogicGroup::LogicItem* lives = wander->mConditions.GetItem(String(kAgentName), true);
    lives->SetKeyValue<int>(Symbol("Lives"), 1, true);
    lives->mKeyComparisonList[Symbol("Lives")] = LogicGroup::eCompareGreater;
    wander->mConditions.mLogicGroups.AddNewElement()
        ->GetItem(String(), true)
        ->SetKeyValue<bool>(Symbol("Met"), false, true);
    LogicGroup::LogicItem* lose = wander->mActions.GetItem(String(kAgentName), true);
    lose->SetKeyValue<int>(Symbol("Lives"), 1, true);
    lose->mKeyActionList[Symbol("Lives")] = LogicGroup::eActionSubtract;
    wander->mActions.mLogicGroups.AddNewElement();
    rules.mRuleMap[wander->mName] = wander;
    return rules;
}

} // namespace RulesFileFuzz
