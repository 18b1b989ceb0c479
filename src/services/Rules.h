#pragma once

#include "containers/Map.h"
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
class Rules {
public:
    static constexpr std::uint32_t kFlagLoaded = 0x1; // set by construction and by reading

    Rules();
    // The flags, the bound set and a copy of every rule.
    Rules(const Rules& other);
    // Deletes this set's rules first. A set assigned to itself is unchanged.
    Rules& operator=(const Rules& other);
    ~Rules();

    // Deletes every rule and empties the map.
    void DeleteAllRules();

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
