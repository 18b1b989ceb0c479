#include "dialog/DialogManager.h"

#include "app/AppHooks.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogDialogInstance.h"
#include "dialog/DialogInstance.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogItemInstance.h"
#include "dialog/DialogManagerState.h"
#include "language/DialogUI.h"

#include <climits>
#include <map>

namespace {

struct PendingSoloItem {
    DialogInstance* mpInstance = nullptr;
    String mName;
    // Carried from the request; solo items have no branches.
    String mStartBranch;
};

struct PendingDialog {
    int mID = -1;
    DialogInstance* mpInstance = nullptr;
    String mName;
    String mStartBranch;
    // The instance already runs (a continued run): the slot never owns it.
    bool mbContinue = false;
};

struct Queue {
    std::map<int, DialogInstance*> mRunning;
    std::map<int, PendingSoloItem> mPendingSoloItems;
    PendingDialog mPendingDialog;
    int mCurrentDialogID = -1;
    int mNextInstanceID = 1;
};

Queue& TheQueue() {
    static Queue queue;
    return queue;
}

int NextAfter(int id) {
    return id >= INT_MAX ? 1 : id + 1;
}

bool IsDlg20On() {
    const auto enabled = GetAppHooks().mpIsDlg20SystemEnabled;
    return enabled != nullptr && enabled();
}

// Unfiled first, so element instances deleted with it find no instance.
void DeleteInstance(int id, DialogInstance* instance) {
    DialogManagerState::Get().UnfileInstance(id);
    delete instance;
}

// Empties the pending dialog slot. A queued run is stopped (its waiters wake) and deleted; a
// continued run's instance belongs to the running map and stays.
void DropPendingDialog() {
    PendingDialog pending = TheQueue().mPendingDialog;
    TheQueue().mPendingDialog = PendingDialog();
    if (pending.mpInstance == nullptr || pending.mbContinue)
        return;
    pending.mpInstance->Stop();
    DeleteInstance(pending.mID, pending.mpInstance);
}

void DropPendingSoloItems() {
    std::map<int, PendingSoloItem> pending;
    pending.swap(TheQueue().mPendingSoloItems);
    for (auto& [id, item] : pending)
        DeleteInstance(id, item.mpInstance);
}

void StartPending() {
    Queue& queue = TheQueue();
    if (queue.mPendingDialog.mID != -1) {
        // Taken out of the slot first: the dialog's scripts may queue the next run.
        const PendingDialog pending = queue.mPendingDialog;
        queue.mPendingDialog = PendingDialog();
        if (!pending.mbContinue)
            queue.mRunning[pending.mID] = pending.mpInstance;
        queue.mCurrentDialogID = pending.mID;
        DialogUI::Get().OnDlgBegin(pending.mID);
        if (pending.mpInstance != nullptr)
            pending.mpInstance->RunDialog(pending.mName, pending.mStartBranch);
    }
    std::map<int, PendingSoloItem> solo;
    solo.swap(queue.mPendingSoloItems);
    for (auto& [id, item] : solo) {
        queue.mRunning[id] = item.mpInstance;
        DialogResource* resource = item.mpInstance->GetResource().GetObject();
        Ptr<DialogItem> element = resource != nullptr ? resource->FindSoloItemByName(item.mName, false) : nullptr;
        if (element == nullptr || element->mbSpoken)
            DialogUI::Get().OnDlgBegin(id);
        item.mpInstance->RunSoloItem(item.mName);
    }
}

} // namespace

bool DialogManager::Initialize() {
    return DialogManagerState::Get().Initialize();
}

void DialogManager::Reset() {
    Queue& queue = TheQueue();
    std::map<int, DialogInstance*> running;
    running.swap(queue.mRunning);
    // Deleted while still filed, so their elements pop their own background chore levels.
    for (auto& [id, instance] : running)
        delete instance;
    for (auto& [id, instance] : running)
        DialogManagerState::Get().UnfileInstance(id);
    DropPendingDialog();
    DropPendingSoloItems();
    DialogManagerState::Get().Reset();
    queue.mCurrentDialogID = -1;
}

void DialogManager::Shutdown() {
    Initialize();
    Reset();
    DialogManagerState::Get().ClearRuntimeState();
}

int DialogManager::NewInstanceID() {
    Queue& queue = TheQueue();
    int id = queue.mNextInstanceID;
    while (queue.mRunning.count(id) != 0)
        id = NextAfter(id);
    queue.mNextInstanceID = NextAfter(id);
    return id;
}

void DialogManager::SetNextInstanceID(int id) {
    TheQueue().mNextInstanceID = id > 0 ? id : 1;
}

int DialogManager::RunDialog(const String& resourceName, const String& name, const String& startBranch) {
    return RunDialog(Handle<DialogResource>(resourceName), name, startBranch);
}

int DialogManager::RunDialog(const Handle<DialogResource>& handle, const String& name, const String& startBranch) {
    DialogResource* resource = handle.IsEmpty() ? nullptr : handle.GetObject();
    if (resource == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kDialogSystem, "Invalid handle to DialogResource\n");
        return -1;
    }
    const bool isDialog = resource->FindDialogByName(name) != nullptr;
    const bool isSoloItem = resource->FindSoloItemByName(name, false) != nullptr;
    if (isDialog == isSoloItem) {
        const String& resourceName = handle.GetObjectName().empty() ? resource->mName : handle.GetObjectName();
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kDialogSystem,
                   "Error: Dialog resource \"%s\" has %s \"%s\"\n", resourceName.c_str(),
                   isDialog ? "both a dialog and solo item with name" : "neither a dialog nor solo item with name",
                   name.c_str());
        return -1;
    }
    Queue& queue = TheQueue();
    const int id = NewInstanceID();
    auto* instance = new DialogInstance(handle);
    instance->SetID(id);
    if (isDialog) {
        if (GetDialogInstance(queue.mCurrentDialogID) != nullptr)
            StopDialog(queue.mCurrentDialogID);
        DropPendingDialog();
        queue.mPendingDialog = PendingDialog{id, instance, name, startBranch, false};
    } else {
        queue.mPendingSoloItems[id] = PendingSoloItem{instance, name, startBranch};
    }
    DialogManagerState::Get().FileInstance(id, instance);
    return id;
}

bool DialogManager::ContinueDialog(int id, const String& name, const String& startBranch) {
    Queue& queue = TheQueue();
    const auto found = queue.mRunning.find(id);
    if (found == queue.mRunning.end() || found->second == nullptr)
        return false;
    DialogInstance* instance = found->second;
    const DialogDialogInstance* active = instance->GetActiveDialogInstance();
    const DialogDialog* dialog = active != nullptr ? active->GetElement() : nullptr;
    if (dialog != nullptr && id == queue.mCurrentDialogID && dialog->mName.EqualsNoCase(name)) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kDialogSystem, "trying to run dialog twice\n");
        return true;
    }
    DropPendingDialog();
    queue.mPendingDialog = PendingDialog{id, instance, name, startBranch, true};
    return true;
}

bool DialogManager::StopDialog(int id) {
    Queue& queue = TheQueue();
    bool found = false;
    if (const auto running = queue.mRunning.find(id); running != queue.mRunning.end() && running->second != nullptr) {
        running->second->Stop();
        found = true;
    }
    if (queue.mPendingDialog.mID == id && id != -1) {
        DropPendingDialog();
        found = true;
    }
    if (const auto solo = queue.mPendingSoloItems.find(id); solo != queue.mPendingSoloItems.end()) {
        DialogInstance* instance = solo->second.mpInstance;
        queue.mPendingSoloItems.erase(solo);
        DeleteInstance(id, instance);
        found = true;
    }
    return found;
}

void DialogManager::StopAll() {
    Queue& queue = TheQueue();
    std::vector<DialogInstance*> running;
    for (auto& [id, instance] : queue.mRunning)
        running.push_back(instance);
    for (DialogInstance* instance : running) {
        if (instance != nullptr)
            instance->Stop();
    }
    DropPendingDialog();
    DropPendingSoloItems();
}

void DialogManager::Update() {
    if (IsDlg20On())
        return;
    DialogManagerState::Get().ProcessStateKeyChecks();
    Queue& queue = TheQueue();
    // Ids first: an instance's scripts may stop or queue runs while it updates.
    std::vector<int> ids;
    for (const auto& entry : queue.mRunning)
        ids.push_back(entry.first);
    std::vector<std::pair<int, DialogInstance*>> finished;
    for (int id : ids) {
        const auto found = queue.mRunning.find(id);
        if (found == queue.mRunning.end())
            continue;
        DialogInstance* instance = found->second;
        if (instance == nullptr) {
            if (queue.mCurrentDialogID == id)
                queue.mCurrentDialogID = -1;
            continue;
        }
        instance->Update();
        if (instance->IsFinished())
            finished.emplace_back(id, instance);
    }
    for (const auto& [id, instance] : finished)
        queue.mRunning.erase(id);
    for (const auto& [id, instance] : finished) {
        const bool spoken = instance->IsSpoken();
        // A continued run queued on this instance has nothing left to run.
        if (queue.mPendingDialog.mpInstance == instance)
            queue.mPendingDialog = PendingDialog();
        DeleteInstance(id, instance);
        if (queue.mCurrentDialogID == id)
            queue.mCurrentDialogID = -1;
        if (spoken)
            DialogUI::Get().OnDlgEnd(id);
        DialogUI::Get().StopTimedTexts(id);
    }
    StartPending();
}

DialogInstance* DialogManager::GetDialogInstance(int id) {
    return DialogManagerState::Get().GetDialogInstance(id);
}

int DialogManager::GetInstanceID(const DialogInstance* instance) {
    if (instance == nullptr)
        return -1;
    const Queue& queue = TheQueue();
    for (const auto& [id, running] : queue.mRunning) {
        if (running == instance)
            return id;
    }
    if (queue.mPendingDialog.mpInstance == instance)
        return queue.mPendingDialog.mID;
    for (const auto& [id, pending] : queue.mPendingSoloItems) {
        if (pending.mpInstance == instance)
            return id;
    }
    return -1;
}

bool DialogManager::IsAnyDialogRunning() {
    const Queue& queue = TheQueue();
    return !queue.mRunning.empty() || queue.mPendingDialog.mID != -1 || !queue.mPendingSoloItems.empty();
}

DialogInstance* DialogManager::GetCurrentDialogInstance() {
    const Queue& queue = TheQueue();
    if (queue.mCurrentDialogID <= 0)
        return nullptr;
    const auto found = queue.mRunning.find(queue.mCurrentDialogID);
    return found != queue.mRunning.end() ? found->second : nullptr;
}

int DialogManager::GetCurrentDialogID() {
    return TheQueue().mCurrentDialogID;
}

void DialogManager::GetSoloItemInstanceIDs(std::vector<int>& ids) {
    for (const auto& [id, instance] : TheQueue().mRunning) {
        if (instance != nullptr && instance->GetSoloItemInstance() != nullptr)
            ids.push_back(id);
    }
}

int DialogManager::CountSoloItemInstances() {
    std::vector<int> ids;
    GetSoloItemInstanceIDs(ids);
    return static_cast<int>(ids.size());
}

int DialogManager::GetActiveDialogID() {
    if (TheQueue().mCurrentDialogID > 0)
        return TheQueue().mCurrentDialogID;
    std::vector<int> ids;
    GetSoloItemInstanceIDs(ids);
    return ids.size() == 1 ? ids.front() : -1;
}

bool DialogManager::IsSoloItemPending(int id) {
    return TheQueue().mPendingSoloItems.count(id) != 0;
}

Ptr<DialogItem> DialogManager::GetPendingSoloItem(int id) {
    const auto found = TheQueue().mPendingSoloItems.find(id);
    if (found == TheQueue().mPendingSoloItems.end() || found->second.mpInstance == nullptr)
        return nullptr;
    DialogResource* resource = found->second.mpInstance->GetResource().GetObject();
    return resource != nullptr ? resource->FindSoloItemByName(found->second.mName, false) : nullptr;
}

void DialogManager::AdvanceCurrentLine(int id) {
    const auto found = TheQueue().mRunning.find(id);
    if (found == TheQueue().mRunning.end() || found->second == nullptr)
        return;
    if (DialogItemInstance* item = found->second->GetCurrentItemInstance())
        item->SetAdvanceLineRequest();
}

void DialogManager::AdvanceAllCurrentLines() {
    for (const auto& entry : TheQueue().mRunning)
        AdvanceCurrentLine(entry.first);
}

bool DialogManager::AddEndCallback(int id, FunctionBase* callback) {
    DialogInstance* instance = GetDialogInstance(id);
    return instance != nullptr && instance->GetEndCallbacks().Add(callback);
}

void DialogManager::RemoveEndCallback(int id, const FunctionBase& pattern) {
    if (DialogInstance* instance = GetDialogInstance(id))
        instance->GetEndCallbacks().Remove(pattern);
}
