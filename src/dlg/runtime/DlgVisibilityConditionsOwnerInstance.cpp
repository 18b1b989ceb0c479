#include "dlg/runtime/DlgVisibilityConditionsOwnerInstance.h"

#include "dlg/data/DlgStatePropKeyOwner.h"
#include "dlg/runtime/DlgContext.h"
#include "dlg/runtime/DlgRunServices.h"
#include "services/Rule.h"

namespace {

PropertySet* InstanceProps(const Ptr<DlgContext>& context) {
    return context ? context->GetInstanceProperties() : nullptr;
}

// The owner's die-off key; the empty Symbol when none was registered, which is never used as a
// key: owners without a key of their own would share one flag.
Symbol DiedOffKey(DlgStatePropKeyOwner* keys) {
    return keys != nullptr ? keys->GetStatePropKey(DlgVisibilityConditionsOwnerInstance::kDiedOffKeyID) : Symbol();
}

// The instance properties that hold the owner's flag, and its key; null without either.
PropertySet* DiedOffProps(DlgStatePropKeyOwner* keys, const Ptr<DlgContext>& context, Symbol& key) {
    key = DiedOffKey(keys);
    if (key == Symbol())
        return nullptr;
    return InstanceProps(context);
}

bool IsFalseWord(const String& value) {
    return value.EqualsNoCase(String("false")) || value.EqualsNoCase(String("nil"));
}

} // namespace

String DlgVisibilityConditionsOwnerInstance::MakeVisibilityScript(const String& text) {
    static const char kBlanks[] = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == String::npos)
        return String();
    const std::size_t last = text.find_last_not_of(kBlanks);
    String script(text.data() + first, last - first + 1);
    if (script.find("return ") == String::npos)
        script = String("return ") + script + "\n";
    return script;
}

bool DlgVisibilityConditionsOwnerInstance::EvaluateVisibility(DlgStatePropKeyOwner* keys,
                                                              const Ptr<DlgContext>& context) {
    DlgVisibilityConditions* record = mpVisCond.Get();
    if (record == nullptr)
        return true;
    bool result = true;
    if (HasDiedOffState(keys, context))
        LoadDiedOff(keys, context);
    if (record->HasRule(false)) {
        Rule* rule = record->GetRule();
        result = rule != nullptr && rule->TestConditions();
    }
    if (record->mbDiesOff)
        result = result && !mbDiedOff;
    if (record->mDownstreamVisCond.mNodeTypeFlags.mFlags != 0)
        result = EvaluateDownstream() && result;
    // The rule or the downstream search may have dropped the record.
    record = mpVisCond.Get();
    if (record == nullptr)
        return result;
    const String script = MakeVisibilityScript(record->mScriptVisCond);
    if (!script.empty()) {
        const DCArray<String> values = DlgExecuteScript(script);
        for (int i = 0; i < values.GetSize(); ++i) {
            if (IsFalseWord(values[i])) {
                result = false;
                break;
            }
        }
    }
    return result;
}

void DlgVisibilityConditionsOwnerInstance::RegisterDiedOffKey(DlgStatePropKeyOwner& keys, const DlgObjID& ownerID) {
    keys.AddStatePropKey(ownerID.mID, kDiedOffKeyID, String(kDiedOffSuffix));
}

void DlgVisibilityConditionsOwnerInstance::MarkUsed(DlgStatePropKeyOwner* keys, const Ptr<DlgContext>& context) {
    DlgVisibilityConditions* record = mpVisCond.Get();
    if (record == nullptr || !record->mbDiesOff)
        return;
    mbDiedOff = true;
    StoreDiedOff(keys, context);
}

bool DlgVisibilityConditionsOwnerInstance::HasDiedOffState(DlgStatePropKeyOwner* keys,
                                                           const Ptr<DlgContext>& context) const {
    Symbol key;
    PropertySet* props = DiedOffProps(keys, context, key);
    return props != nullptr && props->ExistKey(key, true);
}

void DlgVisibilityConditionsOwnerInstance::LoadDiedOff(DlgStatePropKeyOwner* keys, const Ptr<DlgContext>& context) {
    Symbol key;
    if (PropertySet* props = DiedOffProps(keys, context, key))
        props->GetKeyValue<bool>(key, mbDiedOff, true);
}

void DlgVisibilityConditionsOwnerInstance::StoreDiedOff(DlgStatePropKeyOwner* keys, const Ptr<DlgContext>& context) {
    Symbol key;
    if (PropertySet* props = DiedOffProps(keys, context, key))
        props->SetKeyValue<bool>(key, mbDiedOff, true);
}
