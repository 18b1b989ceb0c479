#include "dlg/data/DlgVisibilityConditions.h"

#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "services/Rule.h"

void DlgDownstreamVisibilityConditions::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgDownstreamVisibilityConditions> b(description);
    b.Member<&DlgDownstreamVisibilityConditions::mNodeTypeFlags>("mNodeTypeFlags");
    b.Member<&DlgDownstreamVisibilityConditions::mMaxNumNodeEvals>("mMaxNumNodeEvals");
}

DlgVisibilityConditions::DlgVisibilityConditions(const DlgVisibilityConditions& other)
    : WeakPointerID(other), mbDiesOff(other.mbDiesOff), mFlags(other.mFlags),
      mDownstreamVisCond(other.mDownstreamVisCond), mScriptVisCond(other.mScriptVisCond),
      mpRule(other.mpRule != nullptr ? new Rule(*other.mpRule) : nullptr) {}

DlgVisibilityConditions& DlgVisibilityConditions::operator=(const DlgVisibilityConditions& other) {
    if (this == &other)
        return *this;
    Rule* rule = other.mpRule != nullptr ? new Rule(*other.mpRule) : nullptr;
    delete mpRule;
    mpRule = rule;
    mbDiesOff = other.mbDiesOff;
    mFlags = other.mFlags;
    mDownstreamVisCond = other.mDownstreamVisCond;
    mScriptVisCond = other.mScriptVisCond;
    return *this;
}

DlgVisibilityConditions::~DlgVisibilityConditions() {
    delete mpRule;
}

Rule* DlgVisibilityConditions::GetRule() {
    if (mpRule == nullptr) {
        mpRule = new Rule();
        mpRule->mhLogicProps.SetObject(String("runtime_game_logic.prop"));
        mpRule->mFlags.Clear(0x2);
        mpRule->mFlags.Set(Rule::kFlagEmbedded);
    }
    mFlags.Set(eHasRule);
    return mpRule;
}

bool DlgVisibilityConditions::HasRule(bool nonEmptyOnly) const {
    if (!mFlags.Test(eHasRule))
        return false;
    if (nonEmptyOnly)
        return mpRule != nullptr && !IsRuleEmpty(*mpRule);
    return true;
}

bool DlgVisibilityConditions::IsRuleEmpty(const Rule& rule) {
    for (const LogicGroup* group : {&rule.mConditions, &rule.mActions, &rule.mElse}) {
        if (!group->mItems.empty() || group->mLogicGroups.GetSize() != 0)
            return false;
    }
    return true;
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
    const bool write = stream->IsWrite();
    const Flags savedFlags = conditions->mFlags;
    Rule* savedRule = conditions->mpRule;
    if (write && conditions->mFlags.Test(eHasRule) && (savedRule == nullptr || IsRuleEmpty(*savedRule))) {
        conditions->mpRule = nullptr;
        conditions->mFlags.Clear(eHasRule);
    }
    MetaOpResult result = Meta::MetaOperation_Serialize(object, description, member, userData);
    if (!write && !conditions->mFlags.Test(eHasRule)) {
        // A rule held from before would come back on the next GetRule as if it had been read.
        delete conditions->mpRule;
        conditions->mpRule = nullptr;
    }
    if (conditions->mFlags.Test(eHasRule)) {
        Rule* rule = conditions->GetRule();
        if (rule != nullptr &&
            Meta::PerformSerialize(rule, ::GetMetaClassDescription<Rule>(), nullptr, *stream) == eMetaOp_Fail)
            result = eMetaOp_Fail;
    }
    if (write) {
        conditions->mpRule = savedRule;
        conditions->mFlags = savedFlags;
    }
    return result;
}

void DlgVisibilityConditionsOwner::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgVisibilityConditionsOwner> b(description);
    b.Member<&DlgVisibilityConditionsOwner::mVisCond>("mVisCond");
}
