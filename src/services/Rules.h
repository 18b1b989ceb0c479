#pragma once

#include "containers/Map.h"
#include "containers/Set.h"
#include "core/String.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"
#include "services/Rule.h"

#include <cstdint>

// A rule set, a resource of its own (extension "rules"): rules by name, in byte-wise name order.
//
// The set owns its rules: every pointer in mRuleMap is a rule this set made (or was given) and
// deletes. Copies never share rules: a copy holds copies of its own.
//
// Main thread only. Log lines have no channel.
class Rules {
public:
    static constexpr std::uint32_t kFlagLoaded = 0x1; // set by construction and by reading; SetActive(true) clears it

    // Bound to the game-logic set, flagged kFlagLoaded.
    Rules();
    // The flags, the bound set and a copy of every rule.
    Rules(const Rules& other);
    // Deletes this set's rules first. A set assigned to itself is unchanged.
    Rules& operator=(const Rules& other);
    ~Rules();

    // Deletes every rule and empties the map.
    void DeleteAllRules();

    // Clears kFlagLoaded when true, sets it when false; nothing else reads it.
    void SetActive(bool active);
    // Binds the set and every rule in it to props.
    void SetLogicProps(const Handle<PropertySet>& props);
    // Rule::Execute on every rule, in name order.
    void ExecuteAll();
    // A new rule of that name bound to mhLogicProps (no run-time set, so always active). A name
    // already held gives its rule unchanged, with a console line.
    Rule* AddRule(const String& name);
    // Deletes the rule of that name; a console line when there is none.
    void RemoveRule(const String& name);
    // Moves the rule to the new name, which it takes as mName. Refused with a console line when
    // another rule holds the new name (it would be lost); nothing when the old name is missing.
    void RenameRule(const String& oldName, const String& newName);
    void ToggleDeactivateOnExecute(const String& name);
    // Inserts every rule name.
    void CollectRuleNames(Set<String>& names) const;

    static void RegisterMetaClass(MetaClassDescription* description);

    // Operation eMetaOpSerialize (user data: the MetaStream). The default walk (flags, bound set), then a size
    // block holding the rule names as a Set<String> and each rule, in name order, by its own
    // operation eMetaOpSerialize. Reading makes a new rule per name read, which replaces (and deletes) a rule
    // already held under the name, and sets kFlagLoaded. 1 only when everything succeeded.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    Flags mFlags;
    Handle<PropertySet> mhLogicProps;
    Map<String, Rule*> mRuleMap;

private:
    // Inserts a copy of each of other's rules.
    void CopyRules(const Rules& other);
};
META_TYPE_NAME(Rules, "class Rules");
