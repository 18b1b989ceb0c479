#include "services/Rules.h"

#include "app/GameLogicProps.h"
#include "containers/Set.h"
#include "core/Console.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

#include <new>

Rules::Rules() {
    SetLogicProps(*GetGameLogicProps());
    mFlags.Set(kFlagLoaded);
}

Rules::Rules(const Rules& other) : mFlags(other.mFlags), mhLogicProps(other.mhLogicProps) {
    CopyRules(other);
}

Rules& Rules::operator=(const Rules& other) {
    if (this == &other)
        return *this;
    DeleteAllRules();
    mFlags = other.mFlags;
    mhLogicProps = other.mhLogicProps;
    CopyRules(other);
    return *this;
}

Rules::~Rules() {
    DeleteAllRules();
}

void Rules::DeleteAllRules() {
    for (auto& entry : mRuleMap)
        delete entry.second;
    mRuleMap.clear();
}

void Rules::SetActive(bool active) {
    if (active)
        mFlags.Clear(kFlagLoaded);
    else
        mFlags.Set(kFlagLoaded);
}

void Rules::SetLogicProps(const Handle<PropertySet>& props) {
    mhLogicProps = props;
    for (auto& entry : mRuleMap) {
        if (entry.second != nullptr)
            entry.second->SetLogicProps(mhLogicProps);
    }
}

void Rules::ExecuteAll() {
    // A rule's actions cannot reach the map, so the walk stays valid.
    for (auto& entry : mRuleMap) {
        if (entry.second != nullptr)
            entry.second->Execute();
    }
}

Rule* Rules::AddRule(const String& name) {
    const auto found = mRuleMap.find(name);
    if (found != mRuleMap.end()) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Rules::AddRule: A rule name \"%s\" already exists.\n",
                   name.c_str());
        return found->second;
    }
    auto* rule = new (std::nothrow) Rule();
    if (rule == nullptr)
        return nullptr;
    rule->mName = name;
    rule->SetLogicProps(mhLogicProps);
    mRuleMap.emplace(name, rule);
    return rule;
}

void Rules::RemoveRule(const String& name) {
    const auto found = mRuleMap.find(name);
    if (found == mRuleMap.end()) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Rules::RemoveRule: Rule named \"%s\" does not exist.\n",
                   name.c_str());
        return;
    }
    Rule* rule = found->second;
    mRuleMap.erase(found);
    delete rule;
}

void Rules::RenameRule(const String& oldName, const String& newName) {
    const auto found = mRuleMap.find(oldName);
    if (found == mRuleMap.end() || oldName == newName)
        return;
    if (mRuleMap.count(newName) != 0) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Rules::RenameRule: A rule name \"%s\" already exists.\n",
                   newName.c_str());
        return;
    }
    Rule* rule = found->second;
    mRuleMap.erase(found);
    if (rule != nullptr)
        rule->mName = newName;
    mRuleMap.emplace(newName, rule);
}

void Rules::ToggleDeactivateOnExecute(const String& name) {
    const auto found = mRuleMap.find(name);
    if (found != mRuleMap.end() && found->second != nullptr)
        found->second->ToggleDeactivateOnExecute();
}

void Rules::CollectRuleNames(Set<String>& names) const {
    for (const auto& entry : mRuleMap)
        names.insert(entry.first);
}

void Rules::CopyRules(const Rules& other) {
    for (const auto& [name, rule] : other.mRuleMap) {
        // A null entry stays null; a rule the heap has no room for is left out.
        Rule* copy = nullptr;
        if (rule != nullptr) {
            copy = new (std::nothrow) Rule(*rule);
            if (copy == nullptr)
                continue;
        }
        mRuleMap.emplace(name, copy);
    }
}

void Rules::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Rules> b(description);
    b.Extension("rules");
    b.Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
    b.Operation<eMetaOpSetObjectName>(&Meta::MetaOperation_Succeed);
    b.Member<&Rules::mFlags>("mFlags");
    b.Member<&Rules::mhLogicProps>("mhLogicProps");
    b.Member<&Rules::mRuleMap>("mRuleMap", kMetaMemberNotSerialized);
}

MetaOpResult Rules::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                            MetaMemberDescription* member, void* userData) {
    auto* rules = static_cast<Rules*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (rules == nullptr || stream == nullptr)
        return eMetaOp_Fail;

    bool ok = Meta::MetaOperation_Serialize(object, description, member, userData) != eMetaOp_Fail;
    stream->BeginBlock();

    Set<String> names;
    if (stream->IsWrite()) {
        // A null entry has no rule to store, and a name without its rule would not read back.
        for (const auto& entry : rules->mRuleMap) {
            if (entry.second != nullptr)
                names.insert(entry.first);
        }
    }
    ok &= Meta::PerformSerialize(&names, GetMetaClassDescription<Set<String>>(), nullptr, *stream) != eMetaOp_Fail;

    MetaClassDescription* ruleType = GetMetaClassDescription<Rule>();
    for (const String& name : names) {
        if (stream->HasFailed()) {
            ok = false;
            break;
        }
        if (stream->IsWrite()) {
            ok &= Meta::PerformSerialize(rules->mRuleMap[name], ruleType, nullptr, *stream) != eMetaOp_Fail;
            continue;
        }
        Rule* rule = new (std::nothrow) Rule();
        if (rule == nullptr) {
            ok = false;
            break;
        }
        if (Meta::PerformSerialize(rule, ruleType, nullptr, *stream) == eMetaOp_Fail || stream->HasFailed()) {
            // A rule cut short is not kept, and a rule held under the name stays.
            delete rule;
            ok = false;
            break;
        }
        Rule*& slot = rules->mRuleMap[name];
        delete slot;
        slot = rule;
    }

    stream->EndBlock();
    rules->mFlags.Set(kFlagLoaded);
    return ok && !stream->HasFailed() ? eMetaOp_Succeed : eMetaOp_Fail;
}
