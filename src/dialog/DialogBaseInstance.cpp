#include "dialog/DialogBaseInstance.h"

#include "dialog/DialogBranch.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogInstance.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogManagerState.h"

#include <string>

namespace {

String StateKeyFor(const String& given, const DialogBase* element) {
    if (!given.empty() || element == nullptr)
        return given;
    return String(std::to_string(element->mUID).c_str());
}

PropertySet* RuntimeSet(Handle<PropertySet>& holder) {
    holder = DialogManagerState::Get().GetRuntimeProps();
    return holder.GetObject();
}

} // namespace

template <class T>
DialogBaseInstance<T>::DialogBaseInstance(Ptr<T> element, const String& stateKey, int instanceID, int priority)
    : mpElement(element), mStateKey(StateKeyFor(stateKey, element.Get())), mInstanceID(instanceID),
      mPriority(priority) {
    Handle<PropertySet> holder;
    if (PropertySet* runtime = RuntimeSet(holder)) {
        if (PropertySet::KeyInfo* info = runtime->GetKeyInfo(Symbol(mStateKey), false, false);
            info != nullptr && info->IsRemoved())
            runtime->RestoreKey(Symbol(mStateKey));
    }
}

template <class T> DialogBaseInstance<T>::~DialogBaseInstance() {
    ReleaseRuntimeState();
}

template <class T> bool DialogBaseInstance<T>::HasRuntimeState() {
    Handle<PropertySet> holder;
    PropertySet* runtime = RuntimeSet(holder);
    return runtime != nullptr && runtime->ExistKey(Symbol(mStateKey), false);
}

template <class T> PropertySet* DialogBaseInstance<T>::GetRuntimeState() {
    Handle<PropertySet> holder;
    PropertySet* runtime = RuntimeSet(holder);
    if (runtime == nullptr)
        return nullptr;
    const Symbol key(mStateKey);
    if (PropertySet* state = runtime->GetKeyValuePtr<PropertySet>(key, false))
        return state;
    runtime->AddKey(key, GetMetaClassDescription<PropertySet>());
    PropertySet* state = runtime->GetKeyValuePtr<PropertySet>(key, false);
    if (state != nullptr && mpElement != nullptr)
        state->AddParent(mpElement->GetDefaultProps(), false);
    return state;
}

template <class T> void DialogBaseInstance<T>::ReleaseRuntimeState() {
    Handle<PropertySet> holder;
    PropertySet* runtime = RuntimeSet(holder);
    if (runtime == nullptr)
        return;
    const Symbol key(mStateKey);
    PropertySet* state = runtime->GetKeyValuePtr<PropertySet>(key, false);
    if (state == nullptr)
        return;
    Set<Symbol> keys;
    state->GetKeys(keys, false);
    if (keys.empty()) {
        runtime->RemoveKey(key);
        return;
    }
    state->PruneKeysEqualToParents();
    DialogManagerState::Get().QueueStateKeyCheck(mStateKey);
}

template <class T> bool DialogBaseInstance<T>::StartBGChore() {
    if (mbBGChoreAttempted || mpElement == nullptr)
        return false;
    const Handle<Chore> chore = mpElement->GetBackgroundChore(false);
    if (chore.IsEmpty())
        return false;
    const String& name = chore.GetObjectName();
    DialogInstance* instance = GetDialogInstance();
    if (instance != nullptr &&
        (DialogManagerState::Get().TestBehaviorFlag(DialogManagerState::kBGChoreBehaviorVersion2) ||
         !instance->HasBGChore(name))) {
        instance->AddBGChore(name, mPriority);
        mBGChoreName = name;
        mbBGChoreOwned = true;
    }
    mbBGChoreAttempted = true;
    return true;
}

template <class T> void DialogBaseInstance<T>::StopBGChore() {
    if (!mbBGChoreOwned)
        return;
    if (DialogInstance* instance = GetDialogInstance())
        instance->RemoveBGChore(mBGChoreName);
    mbBGChoreOwned = false;
}

template <class T> DialogInstance* DialogBaseInstance<T>::GetDialogInstance() const {
    return DialogManagerState::Get().GetDialogInstance(mInstanceID);
}

template class DialogBaseInstance<DialogDialog>;
template class DialogBaseInstance<DialogBranch>;
template class DialogBaseInstance<DialogItem>;
