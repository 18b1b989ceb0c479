#pragma once

// What the rules_stream fuzz target and its seed writer share: the records a fuzzed body is
// read as, and the full records whose class tables the bodies are read with.
#include "prop_file_support.h"
#include "services/LogicGroup.h"
#include "services/Rule.h"
#include "services/Rules.h"

#include <cstdint>

namespace RulesStreamFuzz {

// The first byte of an input, modulo 3, picks what the rest is read as.
enum Record : std::uint8_t { eRules = 0, eRule = 1, eLogicGroup = 2 };

inline void RegisterTypes() {
    PropFileFuzz::RegisterTypes();
    GetMetaClassDescription<Rules>();
}

// A group with an item holding a key of each map, and a child with an item of its own.
inline LogicGroup FullGroup() {
    LogicGroup group(2, 2);
    group.mName = "full";
    LogicGroup::LogicItem& item = group.mItems[String("Game Logic")];
    item.mName = "Game Logic";
    item.SetKeyValue<int>(Symbol("Score"), 3, true);
    item.SetKeyValue<bool>(Symbol("Met"), true, true);
    item.mKeyNegateList[Symbol("Score")] = true;
    item.mKeyComparisonList[Symbol("Score")] = 4;
    item.mKeyActionList[Symbol("Met")] = 1;
    LogicGroup* child = group.mLogicGroups.AddNewElement();
    child->mItems[String("Wanderer")].SetKeyValue<int>(Symbol("Lives"), 2, true);
    return group;
}

inline Rule FullRule() {
    Rule rule;
    rule.mName = "full";
    rule.mAgentCategory = "category";
    rule.mConditions = FullGroup();
    rule.mActions = FullGroup();
    rule.mElse = FullGroup();
    return rule;
}

inline Rules FullRules() {
    Rules rules;
    rules.mRuleMap[String("a")] = new Rule(FullRule());
    rules.mRuleMap[String("b")] = new Rule();
    return rules;
}

} // namespace RulesStreamFuzz
