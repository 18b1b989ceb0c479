#include "dlg/data/DlgVisibilityConditions.h"

#include "core/Console.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

void DlgDownstreamVisibilityConditions::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgDownstreamVisibilityConditions> b(description);
    b.Member<&DlgDownstreamVisibilityConditions::mNodeTypeFlags>("mNodeTypeFlags");
    b.Member<&DlgDownstreamVisibilityConditions::mMaxNumNodeEvals>("mMaxNumNodeEvals");
}

void DlgVisibilityConditions::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgVisibilityConditions> b(description);
    b.Member<&DlgVisibilityConditions::mbDiesOff>("mbDiesOff");
    b.Member<&DlgVisibilityConditions::mFlags>("mFlags");
    b.Member<&DlgVisibilityConditions::mDownstreamVisCond>("mDownstreamVisCond");
    b.Member<&DlgVisibilityConditions::mScriptVisCond>("mScriptVisCond");
    b.Operation<eMetaOpSerialize>(&DlgVisibilityConditions::MetaOperation_Serialize);
    b.Operation<eMetaOpReserved4>(&Meta::MetaOperation_Succeed);
}

MetaOpResult DlgVisibilityConditions::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                              MetaMemberDescription* member, void* userData) {
    auto* conditions = static_cast<DlgVisibilityConditions*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (conditions == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    // Without a rule object there is nothing to store after the members.
    const Flags saved = conditions->mFlags;
    if (stream->IsWrite())
        conditions->mFlags.Clear(eHasRule);
    const MetaOpResult result = Meta::MetaOperation_Serialize(object, description, member, userData);
    if (stream->IsWrite()) {
        conditions->mFlags = saved;
        return result;
    }
    if (conditions->mFlags.Test(eHasRule)) {
        ConsoleLog(0, "Dlg System", "Visibility conditions hold a rule, which cannot be read here\n");
        stream->SetErrorFlags(kMetaStreamErrorFailed);
        conditions->mFlags.Clear(eHasRule);
        return eMetaOp_Fail;
    }
    return result;
}

void DlgVisibilityConditionsOwner::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgVisibilityConditionsOwner> b(description);
    b.Member<&DlgVisibilityConditionsOwner::mVisCond>("mVisCond");
}
