#pragma once

#include "containers/WeakPointerID.h"
#include "core/String.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

class Rule;

// Which node kinds below a node or child must be reachable for it to be visible: bit t-1 of
// mNodeTypeFlags selects node type t (0: no test), within a budget of node evaluations.
class DlgDownstreamVisibilityConditions {
public:
    static void RegisterMetaClass(MetaClassDescription* description);

    Flags mNodeTypeFlags;
    int mMaxNumNodeEvals = -999;
};
META_TYPE_NAME(DlgDownstreamVisibilityConditions, "class DlgDownstreamVisibilityConditions");

// Whether a node or child is visible: a die-off switch, a downstream test, a script expression
// and, with bit 0 of mFlags, a game-logic rule stored after the members. The rule is owned and
// made on demand; a copy gets a copy of it.
class DlgVisibilityConditions : public WeakPointerID {
public:
    enum : std::uint32_t { eHasRule = 0x1 };

    DlgVisibilityConditions() = default;
    DlgVisibilityConditions(const DlgVisibilityConditions& other);
    DlgVisibilityConditions& operator=(const DlgVisibilityConditions& other);
    ~DlgVisibilityConditions() override;

    // The rule, made when absent: bound to the game-logic set "runtime_game_logic.prop",
    // flagged embedded (bit 0x4 set, 0x2 clear), and bit 0 of mFlags set.
    Rule* GetRule();
    // False without bit 0; with nonEmptyOnly also false when there is no rule or it is empty.
    bool HasRule(bool nonEmptyOnly) const;
    // A rule without conditions, actions or else items and groups.
    static bool IsRuleEmpty(const Rule& rule);

    static void RegisterMetaClass(MetaClassDescription* description);
    // 20: the members by the default walk, then, with bit 0, the rule through its type. An
    // empty rule is not stored (bit 0 is clear in the stored flags) and the object keeps it.
    // The walk's result; the rule's does not count.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    bool mbDiesOff = false;
    Flags mFlags;
    DlgDownstreamVisibilityConditions mDownstreamVisCond;
    String mScriptVisCond;

private:
    Rule* mpRule = nullptr;
};
META_TYPE_NAME(DlgVisibilityConditions, "class DlgVisibilityConditions");

// The visibility data of a dialog node or child.
class DlgVisibilityConditionsOwner {
public:
    static void RegisterMetaClass(MetaClassDescription* description);

    DlgVisibilityConditions mVisCond;
};
META_TYPE_NAME(DlgVisibilityConditionsOwner, "class DlgVisibilityConditionsOwner");
