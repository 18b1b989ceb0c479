#include "dialog/DialogManagerState.h"

#include "resources/HandleObjectInfo.h"
#include "script/ScriptManager.h"

#include <string>

namespace {

// Local keys not marked for removal.
int CountLiveKeys(PropertySet& set) {
    Set<Symbol> keys;
    set.GetKeys(keys, false);
    int live = 0;
    for (const Symbol& key : keys) {
        const PropertySet::KeyInfo* info = set.GetKeyInfo(key, false, false);
        if (info != nullptr && !info->IsRemoved())
            ++live;
    }
    return live;
}

} // namespace

DialogManagerState& DialogManagerState::Get() {
    static DialogManagerState state;
    return state;
}

bool DialogManagerState::Initialize() {
    Handle<PropertySet> props = GetRuntimeProps();
    if (HandleObjectInfo* record = props.GetObjectInfo()) {
        record->SetPersistent(true);
        return true;
    }
    return false;
}

Handle<PropertySet> DialogManagerState::GetRuntimeProps() {
    return FindOrCreatePropertySet(String(kRuntimePropsName));
}

void DialogManagerState::ClearRuntimeState() {
    Handle<PropertySet> props = GetRuntimeProps();
    if (PropertySet* set = props.GetObject())
        set->Clear();
}

void DialogManagerState::ProcessStateKeyChecks() {
    Handle<PropertySet> props = GetRuntimeProps();
    PropertySet* runtime = props.GetObject();
    if (runtime != nullptr) {
        for (const String& name : mStateKeysToCheck) {
            const Symbol key(name);
            PropertySet* state = runtime->GetKeyValuePtr<PropertySet>(key, false);
            if (state != nullptr && CountLiveKeys(*state) == 0)
                runtime->RemoveKey(key);
        }
    }
    mStateKeysToCheck.ClearElements();
}

void DialogManagerState::SetChoreAgentRemap(const Map<String, String>* remap) {
    if (remap == &mChoreAgentRemap)
        return;
    if (remap == nullptr)
        mChoreAgentRemap.clear();
    else
        mChoreAgentRemap = *remap;
}

void DialogManagerState::OnExchangeRepeated(std::uint32_t exchangeUID) {
    if (mExchangeRepeatedCallback.empty())
        return;
    const std::string command =
        std::string(mExchangeRepeatedCallback.c_str()) + "(" + std::to_string(exchangeUID) + ")";
    ScriptManager::Execute(String(command.c_str()));
}

void DialogManagerState::FileInstance(int id, DialogInstance* instance) {
    if (id == -1 || instance == nullptr)
        return;
    mFiledInstances[id] = instance;
}

void DialogManagerState::UnfileInstance(int id) {
    mFiledInstances.erase(id);
}

DialogInstance* DialogManagerState::GetDialogInstance(int id) const {
    const auto found = mFiledInstances.find(id);
    return found != mFiledInstances.end() ? found->second : nullptr;
}

void DialogManagerState::Reset() {
    mChoreAgentRemap.clear();
    mFiledInstances.clear();
}

void RunDialogElementScript(const String& script) {
    if (!script.empty())
        ScriptManager::Execute(script);
}
