#include "dialog/DialogBranchInstance.h"

#include "app/GameEngine.h"
#include "dialog/DialogBranch.h"
#include "dialog/DialogInstance.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogItemInstance.h"
#include "dialog/DialogManagerState.h"
#include "language/DialogUI.h"

#include <algorithm>
#include <strings.h>

namespace {

bool IsOrdinaryAndPlayable(DialogItem& item) {
    return !item.mbFallbackModeOn && item.IsPlayable();
}

// The first item of the list, without any test, while firstOnly; else the first playable one
// that is not in fallback mode.
Ptr<DialogItem> FirstOfList(const DialogBranch& branch, const DArray<int>& list, bool firstOnly) {
    for (int i = 0; i < list.GetSize(); ++i) {
        Ptr<DialogItem> item = branch.GetItemAt(list, i);
        if (firstOnly)
            return item;
        if (item != nullptr && IsOrdinaryAndPlayable(*item))
            return item;
    }
    return nullptr;
}

} // namespace

DialogBranchInstance::DialogBranchInstance(Ptr<DialogBranch> branch, const String& stateKey, int instanceID,
                                           int priority)
    : DialogBaseInstance<DialogBranch>(branch, stateKey, instanceID, priority) {}

DialogBranchInstance::~DialogBranchInstance() {
    StopBGChore();
    mChoices.clear();
    DeleteItemInstance();
}

void DialogBranchInstance::DeleteItemInstance() {
    delete mpItemInstance;
    mpItemInstance = nullptr;
}

// Item lookups ---------------------------------------------------------------------------------

Ptr<DialogItem> DialogBranchInstance::GetEnterItem() {
    if (mpElement == nullptr)
        return nullptr;
    const bool firstOnly = DialogManagerState::Get().TestBehaviorFlag(DialogManagerState::kBCEnterItemBehavior);
    return FirstOfList(*mpElement, mpElement->mEnterItems, firstOnly);
}

Ptr<DialogItem> DialogBranchInstance::GetExitItem() {
    if (mpElement == nullptr)
        return nullptr;
    const bool firstOnly = strcasecmp(GameEngine::GetGameName(), kFirstExitItemGame) == 0;
    return FirstOfList(*mpElement, mpElement->mExitItems, firstOnly);
}

bool DialogBranchInstance::TestFallback(int condition) {
    switch (condition) {
    case kFallbackNoEnterItem:
        return GetEnterItem() == nullptr;
    case kFallbackNoChoices:
        if (mpElement == nullptr)
            return true;
        for (int i = 0; i < mpElement->mItems.GetSize(); ++i) {
            Ptr<DialogItem> item = mpElement->GetItemAt(mpElement->mItems, i);
            if (item != nullptr && IsOrdinaryAndPlayable(*item))
                return false;
        }
        return true;
    case kFallbackNoExitItem:
        return GetExitItem() == nullptr;
    default:
        return false;
    }
}

namespace {

// The first fallback item of the list that is playable and whose condition (defaultCondition
// when it names none) holds.
template <class Test>
Ptr<DialogItem> FirstFallback(const DialogBranch& branch, const DArray<int>& list, int defaultCondition, Test&& test) {
    for (int i = 0; i < list.GetSize(); ++i) {
        Ptr<DialogItem> item = branch.GetItemAt(list, i);
        if (item == nullptr || !item->mbFallbackModeOn || !item->IsPlayable())
            continue;
        if (test(item->mFallbackInput != 0 ? item->mFallbackInput : defaultCondition))
            return item;
    }
    return nullptr;
}

} // namespace

Ptr<DialogItem> DialogBranchInstance::GetFallbackEnterItem() {
    if (mpElement == nullptr)
        return nullptr;
    return FirstFallback(*mpElement, mpElement->mEnterItems, kFallbackNoEnterItem,
                         [this](int condition) { return TestFallback(condition); });
}

Ptr<DialogItem> DialogBranchInstance::GetFallbackExitItem() {
    if (mpElement == nullptr)
        return nullptr;
    return FirstFallback(*mpElement, mpElement->mExitItems, kFallbackNoExitItem,
                         [this](int condition) { return TestFallback(condition); });
}

// Running ---------------------------------------------------------------------------------------

void DialogBranchInstance::PlayItem(const Ptr<DialogItem>& item) {
    DeleteItemInstance();
    mpItemInstance = new DialogItemInstance(item, String(), mInstanceID, mPriority + kItemPriorityOffset);
    mpItemInstance->Execute();
}

void DialogBranchInstance::Execute() {
    mRequest = eRequestNone;
    StartBGChore();
    if (mpElement == nullptr)
        return;
    DialogBranch& branch = *mpElement;
    if (!mbItemsPrepared) {
        for (const DArray<int>* list : {&branch.mItems, &branch.mEnterItems, &branch.mExitItems}) {
            for (int i = 0; i < list->GetSize(); ++i) {
                Ptr<DialogItem> item = branch.GetItemAt(*list, i);
                if (item == nullptr || !item->mbResetCurExchangeOnBranchReEntry)
                    continue;
                DialogItemInstance probe(item, String(), mInstanceID, mPriority + kItemPriorityOffset);
                probe.ResetState();
            }
        }
        mbItemsPrepared = true;
    }
    if (!mbEntered) {
        DialogUI::Get().OnBranchBegin(mInstanceID);
        RunDialogElementScript(branch.mEnterScript);
        mbEntered = true;
    }
    Ptr<DialogItem> item = GetEnterItem();
    if (item == nullptr)
        item = GetFallbackEnterItem();
    if (mbChoicePhase || item == nullptr) {
        mbChoicePhase = true;
        mChoices.clear();
        for (int i = 0; i < branch.mItems.GetSize(); ++i) {
            Ptr<DialogItem> choice = branch.GetItemAt(branch.mItems, i);
            if (choice != nullptr && IsOrdinaryAndPlayable(*choice))
                mChoices.push_back(choice);
        }
        if (mChoices.empty()) {
            for (int i = 0; i < branch.mItems.GetSize(); ++i) {
                Ptr<DialogItem> choice = branch.GetItemAt(branch.mItems, i);
                if (choice == nullptr || !choice->mbFallbackModeOn || !choice->IsPlayable())
                    continue;
                if (TestFallback(choice->mFallbackInput != 0 ? choice->mFallbackInput : kFallbackNoChoices))
                    mChoices.push_back(choice);
            }
        }
        if (!mChoices.empty()) {
            if (DialogInstance* instance = GetDialogInstance())
                instance->NotifyNewChoices();
        } else {
            GoToExit();
        }
        return;
    }
    PlayItem(item);
    mPlayingKind = ePlayingEnterItem;
}

void DialogBranchInstance::GoToExit() {
    Ptr<DialogItem> item = GetExitItem();
    if (item == nullptr)
        item = GetFallbackExitItem();
    if (mbExitItemDone || item == nullptr) {
        if (!mbExitScriptRun) {
            if (mpElement != nullptr)
                RunDialogElementScript(mpElement->mExitScript);
            mbExitScriptRun = true;
        }
        DialogUI::Get().OnBranchEnd(mInstanceID);
        StopBGChore();
        mExitCode = mExitCandidate;
        mRequest = eRequestDone;
        return;
    }
    PlayItem(item);
    mPlayingKind = ePlayingExitItem;
}

void DialogBranchInstance::SelectChoice(int index) {
    if (index < 0 || index >= GetNumChoices())
        return;
    const Ptr<DialogItem> item = mChoices[static_cast<std::size_t>(index)];
    PlayItem(item);
    mPlayingKind = ePlayingChoice;
}

void DialogBranchInstance::Update() {
    if (mpItemInstance == nullptr) {
        if (!mPendingJump.empty()) {
            mJumpTarget = mPendingJump;
            mRequest = eRequestJump;
            mChoices.clear();
            mPendingJump = String();
        }
        return;
    }
    mpItemInstance->Update();
    String jump;
    if (!mpItemInstance->IsFinished(&jump))
        return;
    if (!mPendingJump.empty()) {
        jump = mPendingJump;
        mPendingJump = String();
    }
    const DialogItem* item = mpItemInstance->GetElement();
    mExitCandidate =
        std::max(item != nullptr ? static_cast<int>(item->mExitTrigger) : 0, mpItemInstance->GetExchangeExitTrigger());
    mJumpTarget = jump;
    mRequest = eRequestNone;
    DeleteItemInstance();
    mChoices.clear();
    if (mPlayingKind == ePlayingEnterItem)
        mbChoicePhase = true;
    else if (mPlayingKind == ePlayingExitItem)
        mbExitItemDone = true;

    if (mExitCandidate != 0)
        GoToExit();
    else if (!mJumpTarget.empty())
        mRequest = eRequestJump;
    else if (mbExitItemDone && mRequest != eRequestDone)
        GoToExit();

    if (mRequest == eRequestNone && mpItemInstance == nullptr) {
        const DialogInstance* instance = GetDialogInstance();
        if (instance != nullptr && instance->IsFinished()) {
            mExitCandidate = 2;
            GoToExit();
        } else {
            Execute();
        }
    }
}

// Choices ---------------------------------------------------------------------------------------

DialogItem* DialogBranchInstance::GetChoice(int index) const {
    if (index < 0 || index >= GetNumChoices())
        return nullptr;
    return mChoices[static_cast<std::size_t>(index)].Get();
}

namespace {

// What a temporary item instance of the choice answers; fallback out of range.
template <class R, class F> R AskChoice(DialogItem* item, int instanceID, int priority, R fallback, F&& ask) {
    if (item == nullptr)
        return fallback;
    DialogItemInstance probe(Ptr<DialogItem>(item), String(), instanceID, priority);
    return ask(probe);
}

} // namespace

String DialogBranchInstance::GetChoiceDispText(int index) {
    return AskChoice(GetChoice(index), mInstanceID, mPriority + kItemPriorityOffset, String(),
                     [](DialogItemInstance& probe) { return probe.GetDisplayText(); });
}

String DialogBranchInstance::GetChoiceFirstLine(int index) {
    return AskChoice(GetChoice(index), mInstanceID, mPriority + kItemPriorityOffset, String(),
                     [](DialogItemInstance& probe) { return probe.GetFirstLineText(); });
}

Handle<Z4Texture> DialogBranchInstance::GetChoiceTexture(int index) {
    return AskChoice(GetChoice(index), mInstanceID, mPriority + kItemPriorityOffset, Handle<Z4Texture>(),
                     [](DialogItemInstance& probe) { return probe.GetTexture(); });
}

String DialogBranchInstance::GetChoiceName(int index) const {
    const DialogItem* item = GetChoice(index);
    return item != nullptr ? item->mName : String();
}

Symbol DialogBranchInstance::GetChoiceUserdata(int index) const {
    const DialogItem* item = GetChoice(index);
    return item != nullptr ? item->mUserData : Symbol();
}

// Leaving and pausing ---------------------------------------------------------------------------

void DialogBranchInstance::StopCurrentExchange() {
    if (mpItemInstance != nullptr)
        mpItemInstance->OnChoreEnd(true);
}

void DialogBranchInstance::PrepareForJump() {
    if (mpElement != nullptr && !mpElement->mPersistBGChore && mbBGChoreOwned) {
        StopBGChore();
        mbBGChoreAttempted = false;
    }
}

void DialogBranchInstance::Suspend() {
    if (mbSuspended)
        return;
    mbSuspended = true;
    StopBGChore();
    mbBGChoreAttempted = false;
}

void DialogBranchInstance::Resume() {
    if (!mbSuspended)
        return;
    StartBGChore();
    mbSuspended = false;
}
