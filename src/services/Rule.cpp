#include "services/Rule.h"

#include "app/GameLogicProps.h"
#include "core/Console.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

namespace {

// The engine's game-logic handle; before the engine has set it (tools, tests), the cached set of
// its name, so what a rule is bound to stays the set the engine will use.
Handle<PropertySet> RuleGameLogicProps() {
    const Handle<PropertySet>& logic = *GetGameLogicProps();
    if (!logic.IsEmpty())
        return logic;
    Handle<PropertySet> named;
    named.SetObject(String("runtime_game_logic.prop"));
    return named;
}

} // namespace

const String& Rule::GetInactiveKeyName() {
    static const String name("Inactive");
    return name;
}

Rule::Rule() {
    SetLogicProps(RuleGameLogicProps());
}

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

void Rule::ClearItems() {
    mConditions.Clear();
    mActions.Clear();
}

bool Rule::IsEmpty() const {
    return mActions.IsEmpty() && mConditions.IsEmpty();
}

void Rule::SetLogicProps(const Handle<PropertySet>& props) {
    mhLogicProps = props;
    mConditions.SetGameLogicParent(mhLogicProps);
    mActions.SetGameLogicParent(mhLogicProps);
}

bool Rule::IsActive() {
    PropertySet* runtime = mhRuntimeProps.IsEmpty() ? nullptr : mhRuntimeProps.GetObject();
    if (runtime == nullptr)
        return true;
    bool inactive = false;
    runtime->GetKeyValue<bool>(Symbol(GetInactiveKeyName()), inactive, true);
    return !inactive;
}

void Rule::SetInactive() {
    if (PropertySet* runtime = mhRuntimeProps.IsEmpty() ? nullptr : mhRuntimeProps.GetObject())
        runtime->SetKeyValue<bool>(Symbol(GetInactiveKeyName()), true, true);
}

bool Rule::TestConditions() {
    if (!IsActive())
        return false;
    return mConditions.Evaluate(mhLogicProps);
}

void Rule::PerformActions() {
    Perform(mActions);
}

void Rule::PerformElse() {
    Perform(mElse);
}

void Rule::Execute() {
    if (TestConditions())
        PerformActions();
    else
        PerformElse();
}

void Rule::Perform(LogicGroup& group) {
    if (!IsActive() || !group.Perform(mhLogicProps))
        return;
    ConsoleLog(ConsoleLevel::kNotice, nullptr, "Executed Rule: \"%s\"\n", mName.c_str());
    if (!mFlags.Test(kFlagDeactivateOnExecute))
        return;
    SetInactive();
    // Written even when there is no run-time set to switch off.
    ConsoleLog(ConsoleLevel::kNotice, nullptr, "Setting Rule to Inactive: \"%s\"\n", mName.c_str());
}

String Rule::GetRuntimePropsName(const String& streamFileName, const String& ruleName) {
    String cleaned = ruleName;
    cleaned.RemoveChars(String(".\\/"));
    String file = streamFileName.FileName();
    file.RemoveExtension();
    return String(file + ":  " + cleaned);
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
    auto* rule = static_cast<Rule*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (rule == nullptr || stream == nullptr)
        return eMetaOp_Fail;

    // The binding is never stored.
    const Handle<PropertySet> binding = rule->mhLogicProps;
    rule->mConditions.ClearGameLogicParents();
    rule->mActions.ClearGameLogicParents();
    const MetaOpResult result = Meta::MetaOperation_Serialize(object, description, member, userData);

    bool fixed = false;
    rule->mConditions.FixStructure(fixed);
    if (fixed)
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Fixing conditions for rule named %s\n", rule->mName.c_str());
    fixed = false;
    rule->mActions.FixStructure(fixed);
    if (fixed)
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Fixing actions for rule named %s\n", rule->mName.c_str());

    if (stream->IsWrite()) {
        // Writing must not change what the rule works on.
        rule->SetLogicProps(binding);
        return result;
    }
    // A rule that failed to read is thrown away by its holder: it gets no run-time set.
    if (result != eMetaOp_Fail && !stream->HasFailed()) {
        rule->mhRuntimeProps = FindOrCreatePropertySet(GetRuntimePropsName(stream->GetFileName(), rule->mName));
        if (PropertySet* runtime = rule->mhRuntimeProps.IsEmpty() ? nullptr : rule->mhRuntimeProps.GetObject()) {
            const Symbol inactive(GetInactiveKeyName());
            if (!runtime->ExistKey(inactive, true))
                runtime->SetKeyValue<bool>(inactive, false, true);
        }
    }
    rule->SetLogicProps(RuleGameLogicProps());
    return result;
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
