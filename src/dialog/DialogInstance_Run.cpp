// What a DialogInstance runs: its dialogs (by name, each with its branch stack) or one solo item,
// the per-frame step and the choices of the current branch.
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "dialog/DialogBranch.h"
#include "dialog/DialogBranchInstance.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogDialogInstance.h"
#include "dialog/DialogInstance.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogItemInstance.h"
#include "language/DialogUI.h"

namespace {

// The resource when it is loaded or can be loaded, else null.
DialogResource* LoadedResource(const Handle<DialogResource>& handle) {
    if (handle.IsEmpty())
        return nullptr;
    return handle.GetObject();
}

} // namespace

DialogDialogInstance* DialogInstance::FindDialogInstance(const String& dialog) const {
    for (const auto& entry : mDialogInstances) {
        const DialogDialog* element = entry.second != nullptr ? entry.second->GetElement() : nullptr;
        if (element != nullptr && element->mName.EqualsNoCase(dialog))
            return entry.second.get();
    }
    return nullptr;
}

DialogDialogInstance* DialogInstance::CreateDialogInstance(const String& dialog, const String& startBranch) {
    DialogResource* resource = LoadedResource(GetResource());
    Ptr<DialogDialog> element = resource != nullptr ? resource->FindDialogByName(dialog) : nullptr;
    if (element == nullptr)
        return nullptr;
    auto created =
        std::make_unique<DialogDialogInstance>(element, String(), mInstanceID, kDialogBasePriority, startBranch);
    DialogDialogInstance* result = created.get();
    for (auto& entry : mDialogInstances) {
        if (entry.first.EqualsNoCase(dialog)) {
            entry.second = std::move(created);
            return result;
        }
    }
    mDialogInstances.emplace_back(dialog, std::move(created));
    return result;
}

void DialogInstance::DeleteDialogInstances() {
    // Last made first, each popping its own background chore levels.
    while (!mDialogInstances.empty())
        mDialogInstances.pop_back();
}

DialogDialogInstance* DialogInstance::GetActiveDialogInstance() const {
    if (mActiveDialogName.empty())
        return nullptr;
    for (const auto& entry : mDialogInstances) {
        if (entry.first.EqualsNoCase(mActiveDialogName))
            return entry.second.get();
    }
    return nullptr;
}

DialogBranchInstance* DialogInstance::GetCurrentBranchInstance() const {
    const DialogDialogInstance* dialog = GetActiveDialogInstance();
    return dialog != nullptr ? dialog->GetCurrentBranchInstance() : nullptr;
}

DialogItemInstance* DialogInstance::GetCurrentItemInstance() const {
    if (mpSoloItem != nullptr)
        return mpSoloItem;
    const DialogBranchInstance* branch = GetCurrentBranchInstance();
    return branch != nullptr ? branch->GetItemInstance() : nullptr;
}

void DialogInstance::RunDialog(const String& name, const String& startBranch) {
    if (mpSoloItem != nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kDialogSystem,
                   "Error, attempted to run a dialog on a dialog instance already running a solo item\n");
        return;
    }
    DialogResource* resource = LoadedResource(GetResource());
    if (resource == nullptr) {
        Stop();
        return;
    }
    // A continued run may name a dialog the resource lacks: nothing could run it.
    if (resource->FindDialogByName(name) == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kDialogSystem, "Error, unable to find dialog \"%s\"\n",
                   name.c_str());
        Stop();
        return;
    }
    mActiveDialogName = name;
    DialogDialogInstance* dialog = FindDialogInstance(name);
    if (dialog == nullptr)
        dialog = CreateDialogInstance(name, startBranch);
    if (dialog != nullptr)
        dialog->Start();
}

void DialogInstance::RunSoloItem(const String& name) {
    if (!mDialogInstances.empty()) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kDialogSystem,
                   "Error, attempted to run a solo item on a dialog instance already running an interactive dialog\n");
        return;
    }
    DialogResource* resource = LoadedResource(GetResource());
    Ptr<DialogItem> item = resource != nullptr ? resource->FindSoloItemByName(name, false) : nullptr;
    if (item == nullptr) {
        Stop();
        return;
    }
    auto* instance = new DialogItemInstance(item, String(), mInstanceID, kDialogBasePriority);
    SetSoloItemInstance(instance);
    instance->Execute();
}

bool DialogInstance::SetActiveBranch(const String& dialog, const String& branch) {
    DialogResource* resource = LoadedResource(GetResource());
    Ptr<DialogDialog> element = resource != nullptr ? resource->FindDialogByName(dialog) : nullptr;
    if (element == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kDialogSystem,
                   "SetActiveBranch could not find dialog \"%s\"\n", dialog.c_str());
        return false;
    }
    if (element->FindBranch(branch) == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kDialogSystem,
                   "SetActiveBranch could not find branch \"%s\" in dialog \"%s\"\n", branch.c_str(), dialog.c_str());
        return false;
    }
    DialogDialogInstance* instance = FindDialogInstance(dialog);
    if (instance == nullptr)
        instance = CreateDialogInstance(dialog, String());
    return instance != nullptr && instance->SetBranch(branch);
}

void DialogInstance::StopCurrentExchange() {
    if (mpSoloItem != nullptr) {
        mpSoloItem->OnChoreEnd(true);
        return;
    }
    if (DialogBranchInstance* branch = GetCurrentBranchInstance())
        branch->StopCurrentExchange();
}

void DialogInstance::Update() {
    if (DialogDialogInstance* dialog = GetActiveDialogInstance()) {
        dialog->Update();
        if (dialog->IsFinished()) {
            DeleteDialogInstances();
            Stop();
        }
    }
    if (mpSoloItem != nullptr) {
        mpSoloItem->Update();
        if (mpSoloItem->IsFinished()) {
            delete mpSoloItem;
            mpSoloItem = nullptr;
            Stop();
        }
    }
}

void DialogInstance::NotifyNewChoices() {
    DialogUI::Get().OnNewChoice(mInstanceID);
}

int DialogInstance::GetNumChoices() const {
    const DialogBranchInstance* branch = GetCurrentBranchInstance();
    return branch != nullptr ? branch->GetNumChoices() : 0;
}

String DialogInstance::GetChoiceDispText(int index) const {
    DialogBranchInstance* branch = GetCurrentBranchInstance();
    return branch != nullptr ? branch->GetChoiceDispText(index) : String();
}

String DialogInstance::GetChoiceFirstLine(int index) const {
    DialogBranchInstance* branch = GetCurrentBranchInstance();
    return branch != nullptr ? branch->GetChoiceFirstLine(index) : String();
}

String DialogInstance::GetChoiceName(int index) const {
    const DialogBranchInstance* branch = GetCurrentBranchInstance();
    return branch != nullptr ? branch->GetChoiceName(index) : String();
}

Handle<Z4Texture> DialogInstance::GetChoiceTexture(int index) const {
    DialogBranchInstance* branch = GetCurrentBranchInstance();
    return branch != nullptr ? branch->GetChoiceTexture(index) : Handle<Z4Texture>();
}

Symbol DialogInstance::GetChoiceUserdata(int index) const {
    const DialogBranchInstance* branch = GetCurrentBranchInstance();
    return branch != nullptr ? branch->GetChoiceUserdata(index) : Symbol();
}

bool DialogInstance::SelectChoice(int index) {
    DialogBranchInstance* branch = GetCurrentBranchInstance();
    if (branch == nullptr || index < 0 || index >= branch->GetNumChoices())
        return false;
    branch->SelectChoice(index);
    return true;
}
