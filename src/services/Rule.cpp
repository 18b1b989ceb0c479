#include "services/Rule.h"

#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"

Rule::Rule() = default;

Rule::Rule(const Rule& other)
    : mName(other.mName), mFlags(other.mFlags), mConditions(other.mConditions), mActions(other.mActions),
      mElse(other.mElse), mAgentCategory(other.mAgentCategory), mhLogicProps(other.mhLogicProps) {}

Rule& Rule::operator=(const Rule& other) {
    if (this == &other)
        return *this;
    mhLogicProps = other.mhLogicProps;
    mFlags = other.mFlags;
    mName = other.mName;
    mConditions = other.mConditions;
    mActions = other.mActions;
    mElse = other.mElse;
    mAgentCategory = other.mAgentCategory;
    return *this;
}

void Rule::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Rule> b(description);
    b.Flags(kMetaClassRefreshScriptTable | kMetaClassSetOnly4);
    b.Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
    b.Operation<eMetaOpScriptLock>(&MetaOperation_ScriptLock);
    b.Operation<eMetaOpScriptUnlock>(&MetaOperation_ScriptUnlock);
    b.Member<&Rule::mName>("mName");
    b.Member<&Rule::mFlags>("mFlags");
    b.Member<&Rule::mConditions>("mConditions");
    b.Member<&Rule::mActions>("mActions");
    b.Member<&Rule::mElse>("mElse");
    b.Member<&Rule::mAgentCategory>("mAgentCategory");
}

MetaOpResult Rule::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                           MetaMemberDescription* member, void* userData) {
    if (object == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    return Meta::MetaOperation_Serialize(object, description, member, userData);
}

MetaOpResult Rule::MetaOperation_ScriptLock(void* object, MetaClassDescription*, MetaMemberDescription*, void*) {
    if (auto* rule = static_cast<Rule*>(object))
        ++rule->mScriptRefCount;
    return eMetaOp_Succeed;
}

MetaOpResult Rule::MetaOperation_ScriptUnlock(void* object, MetaClassDescription*, MetaMemberDescription*, void*) {
    if (auto* rule = static_cast<Rule*>(object))
        --rule->mScriptRefCount;
    return eMetaOp_Succeed;
}
