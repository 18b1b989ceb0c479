#pragma once

#include "containers/WeakPointerID.h"
#include "core/String.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

// Which node kinds below a node or child must be reachable for it to be visible: bit t-1 of
// mNodeTypeFlags selects node type t (0: no test), within a budget of node evaluations.
//
// Description "class DlgDownstreamVisibilityConditions": "mNodeTypeFlags" (Flags),
// "mMaxNumNodeEvals" (int).
class DlgDownstreamVisibilityConditions {
public:
    static void RegisterMetaClass(MetaClassDescription* description);

    Flags mNodeTypeFlags;
    int mMaxNumNodeEvals = -999;
};
META_TYPE_NAME(DlgDownstreamVisibilityConditions, "class DlgDownstreamVisibilityConditions");

// Whether a node or child is visible: a die-off switch, a downstream test, a script expression
// and, with bit 0 of mFlags, a game-logic rule stored after the members.
//
// Description "class DlgVisibilityConditions": "mbDiesOff" (bool), "mFlags" (Flags),
// "mDownstreamVisCond", "mScriptVisCond" (String); operations 20 and 4 (does nothing, 1).
class DlgVisibilityConditions : public WeakPointerID {
public:
    enum : std::uint32_t { eHasRule = 0x1 };

    DlgVisibilityConditions() = default;
    DlgVisibilityConditions(const DlgVisibilityConditions&) = default;
    DlgVisibilityConditions& operator=(const DlgVisibilityConditions&) = default;
    ~DlgVisibilityConditions() override = default;

    static void RegisterMetaClass(MetaClassDescription* description);
    // 20: the members by the default walk. A stored rule (bit 0) cannot be read until rules
    // exist: the read fails with a console line rather than misread what follows.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    bool mbDiesOff = false;
    Flags mFlags;
    DlgDownstreamVisibilityConditions mDownstreamVisCond;
    String mScriptVisCond;
};
META_TYPE_NAME(DlgVisibilityConditions, "class DlgVisibilityConditions");

// The visibility data of a dialog node or child.
//
// Description "class DlgVisibilityConditionsOwner": member "mVisCond".
class DlgVisibilityConditionsOwner {
public:
    static void RegisterMetaClass(MetaClassDescription* description);

    DlgVisibilityConditions mVisCond;
};
META_TYPE_NAME(DlgVisibilityConditionsOwner, "class DlgVisibilityConditionsOwner");
