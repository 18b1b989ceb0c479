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
class Rule {
public:
    // mFlags bits.
    static constexpr std::uint32_t kFlagsDefault = 0x3;
    static constexpr std::uint32_t kFlagEmbedded = 0x4;             // set by owners of embedded rules
    static constexpr std::uint32_t kFlagDeactivateOnExecute = 0x20; // off after its actions ran

    // Flags kFlagsDefault, empty name and category; conditions of type 1, actions and else of type 2,
    // each with operator 1; no bound set and no run-time set.
    Rule();
    // Copies the bound set, the flags, the name, the three groups and the category. The run-time
    // state set and the script references belong to the rule they were made for, so a copy has
    // none; an assigned rule keeps its own.
    Rule(const Rule& other);
    Rule& operator=(const Rule& other);
    ~Rule() = default;

    static void RegisterMetaClass(MetaClassDescription* description);

    // Operation eMetaOpSerialize (user data: the MetaStream): the six members by the default walk.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    // Operations eMetaOpScriptLock and eMetaOpScriptUnlock: one script object more or less refers to the rule;
    // always 1.
    static MetaOpResult MetaOperation_ScriptLock(void* object, MetaClassDescription* description,
                                                 MetaMemberDescription* member, void* userData);
    static MetaOpResult MetaOperation_ScriptUnlock(void* object, MetaClassDescription* description,
                                                   MetaMemberDescription* member, void* userData);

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
};
META_TYPE_NAME(Rule, "class Rule");
