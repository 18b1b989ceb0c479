#include "dialog/DialogItemInstance.h"

#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "core/EngineRandom.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogInstance.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogLine.h"
#include "dialog/DialogManagerState.h"
#include "dialog/DialogResource.h"
#include "language/DialogUI.h"
#include "language/Subtitle.h"
#include "language/TimedText.h"
#include "meta/Long32.h"
#include "meta/Method1.h"
#include "playback/PlaybackConstants.h"
#include "services/Rule.h"

#include <algorithm>
#include <string>

namespace {

using CompletionCallback = Method1<DialogItemInstance, PlaybackController>;

const Symbol kCurrentExchangeKey("dlg current exchange index");
const Symbol kVisibleKey("dlg visible");
const Symbol kUsedExchangesKey("dlg used exchange IDs");

DialogItemInstance::ExchangeTextPlayer sExchangeTextPlayer = nullptr;

Symbol ShuffleKey(int index) {
    return Symbol(String(("sp_" + std::to_string(index)).c_str()));
}

template <class V> V ReadState(PropertySet* state, const Symbol& key, V fallback) {
    V value = fallback;
    if (state != nullptr)
        state->GetKeyValue<V>(key, value, true);
    return value;
}

template <class V> void WriteState(PropertySet* state, const Symbol& key, const V& value) {
    if (state != nullptr)
        state->SetKeyValue<V>(key, value, true);
}

bool RuleHolds(DialogBase& element) {
    if (!element.mFlags.Test(DialogBase::kFlagHasRule))
        return true;
    Rule* rule = element.GetOrCreateRule();
    return rule == nullptr || rule->TestConditions();
}

void PerformRule(DialogBase& element) {
    if (!element.mFlags.Test(DialogBase::kFlagHasRule))
        return;
    if (Rule* rule = element.GetOrCreateRule())
        rule->PerformActions();
}

} // namespace

void DialogItemInstance::SetExchangeTextPlayer(ExchangeTextPlayer player) {
    sExchangeTextPlayer = player;
}

DialogItemInstance::ExchangeTextPlayer DialogItemInstance::GetExchangeTextPlayer() {
    return sExchangeTextPlayer;
}

void DialogItemInstance::PlayExchangeAsTimedText(int instanceID, DialogExchange& exchange) {
    TimedTextExchange text;
    const int count = exchange.GetNumLines();
    for (int i = 0; i < count; ++i) {
        Ptr<DialogLine> line = exchange.GetLine(i);
        if (line == nullptr)
            continue;
        TimedTextExchange::Line entry;
        entry.mpResource = line->mLangResProxy.GetLanguageResource().Get();
        entry.mActor =
            entry.mpResource != nullptr ? entry.mpResource->GetPrefix() : line->mLangResProxy.GetPrefix(false);
        text.mLines.push_back(entry);
    }
    if (DialogUI::Get().AddTimedText(instanceID, &text) != nullptr)
        return;
    if (DialogInstance* instance = DialogManagerState::Get().GetDialogInstance(instanceID))
        instance->StopCurrentExchange();
}

DialogItemInstance::DialogItemInstance(Ptr<DialogItem> item, const String& stateKey, int instanceID, int priority)
    : DialogBaseInstance<DialogItem>(item, stateKey, instanceID, priority) {
    if (!HasRuntimeState()) {
        InitExchangeOrder(-1);
        SetVisible(true);
    }
}

DialogItemInstance::~DialogItemInstance() {
    if (Ptr<PlaybackController> controller = mpController) {
        RemoveCompletionCallback();
        if (controller->IsActive()) {
            controller->CallCompletionCallbacks();
            controller->Kill();
        }
        mpController = nullptr;
    }
}

bool DialogItemInstance::IsItemPlayable(DialogItem& item) {
    DialogItemInstance probe(Ptr<DialogItem>(&item), String(), -1, kDialogBasePriority);
    return probe.IsVisible();
}

// State keys --------------------------------------------------------------------------------------

int DialogItemInstance::ExchangeCount() const {
    return mpElement != nullptr ? mpElement->mExchanges.GetSize() : 0;
}

int DialogItemInstance::GetCurrentExchangeIndex() {
    if (ExchangeCount() == 0)
        return -1;
    return ReadState<int>(GetRuntimeState(), kCurrentExchangeKey, 0);
}

void DialogItemInstance::SetCurrentExchangeIndex(int index) {
    WriteState<int>(GetRuntimeState(), kCurrentExchangeKey, index);
}

void DialogItemInstance::SetVisible(bool visible) {
    WriteState<bool>(GetRuntimeState(), kVisibleKey, visible);
}

bool DialogItemInstance::IsExchangeUsed(int index) {
    return ReadState<bool>(GetRuntimeState(), ShuffleKey(index), false);
}

void DialogItemInstance::SetExchangeUsed(int index, bool used) {
    WriteState<bool>(GetRuntimeState(), ShuffleKey(index), used);
}

// Exchanges -------------------------------------------------------------------------------------

DialogExchange* DialogItemInstance::ExchangeAt(int index) {
    DialogExchange* exchange = mpElement != nullptr ? mpElement->GetExchangeAt(index).Get() : nullptr;
    if (exchange == nullptr)
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kDialogSystem,
                   "Warning, error retrieving exchange ptr in DialogItemInstance::AdvanceToNextExchange\n");
    return exchange;
}

// A missing exchange counts as not playable (and is reported), so the shuffle modes skip it.
bool DialogItemInstance::IsExchangePlayable(int index) {
    DialogExchange* exchange = ExchangeAt(index);
    return exchange != nullptr && RuleHolds(*exchange);
}

int DialogItemInstance::StepTo(int index) {
    SetCurrentExchangeIndex(index);
    DialogExchange* exchange = ExchangeAt(index);
    if (exchange == nullptr)
        return -1;
    return RuleHolds(*exchange) ? 1 : 0;
}

int DialogItemInstance::CountPlayableExchanges() {
    int playable = 0;
    for (int i = 0; i < ExchangeCount(); ++i) {
        if (IsExchangePlayable(i))
            ++playable;
    }
    return playable;
}

void DialogItemInstance::Remaining(int first, int last, DArray<int>& out) {
    out.Clear();
    for (int i = first; i <= last; ++i) {
        if (!IsExchangeUsed(i))
            out.Add(i);
    }
}

int DialogItemInstance::Pick(const DArray<int>& candidates) {
    const int n = candidates.GetSize();
    if (n == 0)
        return -1;
    const float scaled = static_cast<float>(EngineRand()) / static_cast<float>(kEngineRandMax) * static_cast<float>(n);
    return candidates[std::min(n - 1, static_cast<int>(scaled))];
}

void DialogItemInstance::TakeExchange(int index) {
    SetCurrentExchangeIndex(index);
    SetExchangeUsed(index, true);
}

void DialogItemInstance::InitExchangeOrder(int excludedIndex) {
    const int n = ExchangeCount();
    const int mode = mpElement != nullptr ? mpElement->mPlaybackMode.mVal : DialogItem::eSequentialLooping;
    if (mode != DialogItem::eShuffleRepeatAll && mode != DialogItem::eShuffleRepeatFinal &&
        mode != DialogItem::eShuffleDieOff)
        return;
    const int playable = CountPlayableExchanges();
    if (playable == 0)
        return;
    for (int i = 0; i < n; ++i)
        SetExchangeUsed(i, false);
    DArray<int> candidates;
    if (mode == DialogItem::eShuffleRepeatFinal) {
        for (int i = 0; i + 1 < n; ++i) {
            if (IsExchangePlayable(i))
                candidates.Add(i);
        }
        TakeExchange(candidates.IsEmpty() ? n - 1 : Pick(candidates));
        return;
    }
    for (int i = 0; i < n; ++i) {
        if (playable <= 1 || (i != excludedIndex && IsExchangePlayable(i)))
            candidates.Add(i);
    }
    TakeExchange(Pick(candidates));
}

bool DialogItemInstance::AdvanceToNextExchange() {
    const int n = ExchangeCount();
    if (n == 0)
        return false;
    const int cur = GetCurrentExchangeIndex();
    switch (mpElement->mPlaybackMode.mVal) {
    case DialogItem::eSequentialLooping: {
        int index = cur;
        for (int tried = 0; tried < n; ++tried) {
            index = index + 1 >= n || index + 1 < 0 ? 0 : index + 1;
            if (const int step = StepTo(index); step != 0)
                return step > 0;
        }
        SetCurrentExchangeIndex(cur);
        return false;
    }
    case DialogItem::eSequentialRepeatFinal:
    case DialogItem::eSequentialDieOff: {
        for (int index = std::max(cur + 1, 0); index < n; ++index) {
            if (const int step = StepTo(index); step != 0)
                return step > 0;
        }
        if (mpElement->mPlaybackMode.mVal == DialogItem::eSequentialDieOff)
            SetVisible(false);
        return false;
    }
    case DialogItem::eShuffleRepeatAll: {
        if (CountPlayableExchanges() == 0)
            return false;
        DArray<int> remaining;
        // Each round marks one more exchange or starts a cycle whose first pick is playable, so
        // 2n rounds end it unless rules change their answers meanwhile.
        for (int round = 0; round < 2 * n + 2; ++round) {
            Remaining(0, n - 1, remaining);
            if (!remaining.IsEmpty())
                TakeExchange(Pick(remaining));
            else
                InitExchangeOrder(cur);
            if (IsExchangePlayable(GetCurrentExchangeIndex()))
                return true;
        }
        return false;
    }
    case DialogItem::eShuffleRepeatFinal: {
        if (cur == n - 1 || n == 1) {
            TakeExchange(n - 1);
            return IsExchangePlayable(n - 1);
        }
        if (CountPlayableExchanges() == 0)
            return false;
        DArray<int> remaining;
        for (;;) {
            Remaining(0, n - 2, remaining);
            if (remaining.IsEmpty()) {
                TakeExchange(n - 1);
                return IsExchangePlayable(n - 1);
            }
            const int index = Pick(remaining);
            TakeExchange(index);
            if (IsExchangePlayable(index))
                return true;
        }
    }
    case DialogItem::eShuffleDieOff: {
        DArray<int> remaining;
        for (Remaining(0, n - 1, remaining); !remaining.IsEmpty(); Remaining(0, n - 1, remaining)) {
            const int index = Pick(remaining);
            TakeExchange(index);
            if (IsExchangePlayable(index))
                return true;
        }
        SetVisible(false);
        return false;
    }
    default:
        // first_then_shuffle_repeat_remaining and unknown modes keep the current exchange.
        return false;
    }
}

bool DialogItemInstance::EnsurePlayableExchange() {
    const int n = ExchangeCount();
    const int index = GetCurrentExchangeIndex();
    if (n == 0 || index >= n)
        return false;
    if (index >= 0 && IsExchangePlayable(index))
        return true;
    return AdvanceToNextExchange();
}

bool DialogItemInstance::IsVisible() {
    if (mpElement == nullptr)
        return false;
    if (!ReadState<bool>(GetRuntimeState(), kVisibleKey, true))
        return false;
    if (ExchangeCount() != 0 && !EnsurePlayableExchange())
        return false;
    if (!mpElement->IsDependentVisBranchVisible())
        return false;
    return RuleHolds(*mpElement);
}

void DialogItemInstance::ResetState() {
    if (ExchangeCount() == 0)
        return;
    SetCurrentExchangeIndex(0);
    InitExchangeOrder(-1);
    SetVisible(true);
}

// Texts -------------------------------------------------------------------------------------------

String DialogItemInstance::GetDisplayText() {
    if (mpElement == nullptr)
        return String();
    if (ExchangeCount() != 0 && EnsurePlayableExchange()) {
        DialogExchange* exchange = mpElement->GetExchangeAt(GetCurrentExchangeIndex()).Get();
        if (exchange != nullptr &&
            (exchange->GetNumLines() > 0 ||
             DialogManagerState::Get().TestBehaviorFlag(DialogManagerState::kAllowDispTextForEmptyExchangesBehavior))) {
            String text = exchange->mDispTextProxy.GetText(true);
            if (!text.empty())
                return text;
        }
    }
    return mpElement->mDispTextProxy.GetText(true);
}

String DialogItemInstance::GetFirstLineText() {
    if (mpElement == nullptr || ExchangeCount() == 0 || !EnsurePlayableExchange())
        return String();
    DialogExchange* exchange = mpElement->GetExchangeAt(GetCurrentExchangeIndex()).Get();
    if (exchange == nullptr || exchange->GetNumLines() == 0)
        return String();
    Ptr<DialogLine> line = exchange->GetLine(0);
    return line != nullptr ? line->mLangResProxy.GetText(true) : String();
}

Handle<Z4Texture> DialogItemInstance::GetTexture() {
    if (mpElement == nullptr)
        return Handle<Z4Texture>();
    if (ExchangeCount() != 0) {
        DialogExchange* exchange = mpElement->GetExchangeAt(GetCurrentExchangeIndex()).Get();
        if (exchange != nullptr && !exchange->mhTexture.IsEmpty() && exchange->mhTexture.IsAvailable())
            return exchange->mhTexture;
    }
    return mpElement->mhTexture;
}

// Playing -----------------------------------------------------------------------------------------

void DialogItemInstance::Execute() {
    mbStarted = false;
    mbExchangeStarted = false;
    DialogManagerState& manager = DialogManagerState::Get();
    if (manager.TestBehaviorFlag(DialogManagerState::kBCItemExecuteBehavior))
        mbStarted = true;
    if (!IsVisible()) {
        OnChoreEnd(true);
        return;
    }
    DialogItem& item = *mpElement;
    mbStarted = true;
    DialogUI::Get().OnItemBegin(mInstanceID);
    if (DialogInstance* instance = GetDialogInstance())
        instance->SetSpoken(item.mbSpoken);
    StartBGChore();
    RunDialogElementScript(item.mEnterScript);

    const int index = GetCurrentExchangeIndex();
    if (index < 0) {
        OnChoreEnd(true);
        return;
    }
    mbExchangeStarted = true;
    DialogUI::Get().OnExchangeBegin(mInstanceID);
    DialogExchange* exchange = item.GetExchangeAt(index).Get();
    if (exchange == nullptr) {
        // A state written before the item lost exchanges: nothing to play, end the visit.
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kDialogSystem,
                   "Warning, item %s has no exchange at index %d\n", item.mName.c_str(), index);
        OnChoreEnd(true);
        return;
    }

    PropertySet* state = GetRuntimeState();
    DCArray<ulong32> used;
    if (state != nullptr)
        state->GetKeyValue<DCArray<ulong32>>(kUsedExchangesKey, used, true);
    const bool repeated =
        std::any_of(used.begin(), used.end(), [&](const ulong32& uid) { return uid.mValue == exchange->mUID; });
    if (repeated) {
        manager.OnExchangeRepeated(exchange->mUID);
    } else {
        used.AppendElement(ulong32(exchange->mUID));
        WriteState<DCArray<ulong32>>(state, kUsedExchangesKey, used);
    }
    RunDialogElementScript(exchange->mEnterScript);

    Chore* chore = nullptr;
    if (exchange->mhChore.IsAvailable())
        chore = exchange->mhChore.GetObject();
    if (chore != nullptr) {
        PlaybackController* controller = nullptr;
        {
            DialogPublishingScope publishing(mInstanceID);
            controller = new PlaybackController();
            if (controller != nullptr) {
                mpController = controller;
                chore->CreateInstance(kExchangeChorePriority, &manager.GetChoreAgentRemap(), controller);
                controller->mCompletionCallbacks.Add(
                    new CompletionCallback(this, &DialogItemInstance::OnControllerCompleted));
                controller->ClearFlags(PlaybackFlags::kLooping);
                controller->Play();
            }
        }
        if (controller == nullptr)
            OnChoreEnd(true);
        return;
    }

    mpController = nullptr;
    if (TimedText::IsChoreMode()) {
        const DialogResource* resource = item.GetResource();
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Dialog Exchange \"%s:%s has no chore!\nThis will cause odd side effects outside of the Tool!\n",
                   resource != nullptr ? resource->mName.c_str() : "", item.mName.c_str());
    }
    if (sExchangeTextPlayer != nullptr)
        sExchangeTextPlayer(mInstanceID, *exchange);
    else
        OnChoreEnd(true);
}

void DialogItemInstance::OnControllerCompleted(PlaybackController&) {
    OnChoreEnd(true);
}

void DialogItemInstance::RemoveCompletionCallback() {
    if (mpController != nullptr)
        mpController->mCompletionCallbacks.Remove(CompletionCallback(this, &DialogItemInstance::OnControllerCompleted));
}

void DialogItemInstance::OnChoreEnd(bool ended) {
    mbChoreEnded = ended;
    if (!ended)
        return;
    RemoveCompletionCallback();
    mpController = nullptr;
    if (mbExchangeStarted)
        DialogUI::Get().OnExchangeEnd(mInstanceID);
}

void DialogItemInstance::Update() {
    if (mbAdvanceLineRequested) {
        if (Subtitle* subtitle = Subtitle::FindActiveByDlgInstanceID(mInstanceID))
            subtitle->AdvanceToEnd();
        mbAdvanceLineRequested = false;
    }
    if (mbChoreEnded && !mbFinished)
        OnExchangeEnd();
}

bool DialogItemInstance::IsFinished(String* branchJump) const {
    if (mbFinished && branchJump != nullptr)
        *branchJump = mBranchJump;
    return mbFinished;
}

void DialogItemInstance::OnExchangeEnd() {
    String bgChoreName;
    DialogInstance* bgChoreInstance = nullptr;
    if (mbBGChoreOwned) {
        bgChoreName = mBGChoreName;
        bgChoreInstance = GetDialogInstance();
        mbBGChoreOwned = false;
    }
    if (mbStarted) {
        DialogItem& item = *mpElement;
        const int index = GetCurrentExchangeIndex();
        String jump;
        if (index >= 0) {
            if (DialogExchange* exchange = item.GetExchangeAt(index).Get()) {
                PerformRule(*exchange);
                RunDialogElementScript(exchange->mExitScript);
                jump = exchange->mBranchLink;
                mExchangeExitTrigger = exchange->mExitTrigger;
            }
        }
        if (!jump.empty()) {
            if (!item.mBranchLink.empty())
                ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kDialogSystem,
                           "Warning, item %s has branch jump for both item (%s) and exchange (%s), using exchange\n",
                           item.mName.c_str(), item.mBranchLink.c_str(), jump.c_str());
            mBranchJump = jump;
        } else if (!item.mBranchLink.empty()) {
            mBranchJump = item.mBranchLink;
        }
        AdvanceToNextExchange();
        PerformRule(item);
        mbFinished = true;
        RunDialogElementScript(item.mExitScript);
        DialogUI::Get().OnItemEnd(mInstanceID);
    }
    if (bgChoreInstance != nullptr)
        bgChoreInstance->RemoveBGChore(bgChoreName);
    mbFinished = true;
}
