#pragma once

#include "core/String.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"
#include "services/LogicGroup.h"

#include <cstdint>

// One game-logic rule: a condition group, an action group performed when the conditions hold
// and an else group performed when they do not. Rules live in a rule set (Rules) or embedded in
// dialog elements, nodes and conditions.
//
// A rule read from a stream keeps its on/off state in a run-time property set of its own (key
// kInactiveKey), named after the stream's file and the rule, so saves store it; a rule made in
// memory has none and is always active.
//
// Main thread only. Log lines have no channel.
class Rule {
public:
    // The bool key of the run-time set that switches the rule off.
    static const String& GetInactiveKeyName();

    // mFlags bits.
    static constexpr std::uint32_t kFlagsDefault = 0x3;
    static constexpr std::uint32_t kFlagEmbedded = 0x4;             // set by owners of embedded rules
    static constexpr std::uint32_t kFlagDeactivateOnExecute = 0x20; // off after its actions ran

    // Flags kFlagsDefault, empty name and category; conditions of type 1, actions and else of type 2,
    // each with operator 1; bound to the game-logic set, no run-time set.
    Rule();
    // Copies the bound set, the flags, the name, the three groups and the category. The run-time
    // state set and the script references belong to the rule they were made for, so a copy has
    // none; an assigned rule keeps its own.
    Rule(const Rule& other);
    Rule& operator=(const Rule& other);
    ~Rule() = default;

    static void RegisterMetaClass(MetaClassDescription* description);

    // Empties the conditions and the actions (not the else group).
    void ClearItems();
    // Conditions and actions both empty; the else group does not count.
    bool IsEmpty() const;
    // Binds the rule: its groups work on the set and the kGameLogicName items of the conditions
    // and actions take it as their parent.
    void SetLogicProps(const Handle<PropertySet>& props);
    // False exactly when the run-time set can be had and its kInactiveKey (parents searched)
    // is true.
    bool IsActive();
    // Stores true under kInactiveKey in the run-time set, when it can be had.
    void SetInactive();
    // False while inactive; else the conditions evaluated on the bound set.
    bool TestConditions();
    // While active, performs the actions (the else group) on the bound set; when a value
    // changed, logs "Executed Rule" and, with kFlagDeactivateOnExecute, switches the rule off
    // and logs that too.
    void PerformActions();
    void PerformElse();
    // TestConditions, then PerformActions or PerformElse.
    void Execute();
    void ToggleDeactivateOnExecute() { mFlags.mFlags ^= kFlagDeactivateOnExecute; }

    // Operation eMetaOpSerialize (user data: the MetaStream): the six members by the default walk, the
    // conditions' and actions' kGameLogicName parents left out. Groups that have both items and
    // children lose the children (one console line each for conditions and actions). Reading
    // binds the rule to the game-logic set and finds or makes its run-time set "<file>:  <name>"
    // (the file name without folder and extension; the rule name without '.', '\\' and '/') with
    // kInactiveKey false unless the set has it; writing restores the rule's own binding.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    // Operations eMetaOpScriptLock and eMetaOpScriptUnlock: one script object more or less refers to the rule;
    // always 1.
    static MetaOpResult MetaOperation_ScriptLock(void* object, MetaClassDescription* description,
                                                 MetaMemberDescription* member, void* userData);
    static MetaOpResult MetaOperation_ScriptUnlock(void* object, MetaClassDescription* description,
                                                   MetaMemberDescription* member, void* userData);

    // The run-time set name of a rule read from the stream file of that name.
    static String GetRuntimePropsName(const String& streamFileName, const String& ruleName);

    String mName;
    Flags mFlags{kFlagsDefault};
    LogicGroup mConditions{1, 1};
    LogicGroup mActions{1, 2};
    LogicGroup mElse{1, 2};
    String mAgentCategory;

    // Run-time state, never stored.
    Handle<PropertySet> mhLogicProps;   // the set the groups test and change
    Handle<PropertySet> mhRuntimeProps; // holds the rule's "Inactive" key
    std::int32_t mScriptRefCount = 0;

private:
    void Perform(LogicGroup& group);
};
META_TYPE_NAME(Rule, "class Rule");
