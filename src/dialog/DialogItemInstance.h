#pragma once

#include "containers/Ptr.h"
#include "core/String.h"
#include "dialog/DialogBaseInstance.h"
#include "playback/PlaybackController.h"
#include "render/Z4Texture.h"
#include "resources/Handle.h"

#include <cstdint>

class DialogExchange;
class DialogItem;

// One visit of a running item: plays the item's current exchange (its chore at
// kExchangeChorePriority, or as timed text without one), then runs the exit part, decides the
// branch jump and moves the current exchange on by the item's playback mode. The progress lives
// in the item's run-time state:
// - "dlg current exchange index" (int): the current exchange in mExchanges;
// - "dlg visible" (bool): the item may still be offered and played (die-off modes clear it);
// - "sp_<index>" (bool): the exchange was picked in the current shuffle cycle;
// - "dlg used exchange IDs" (DCArray<ulong32>): the mUID of every exchange ever started.
//
// The shuffle modes draw from the engine generator (EngineRand): of n candidates the
// min(n - 1, trunc(draw / kEngineRandMax * n))-th, in single precision.
//
// Main thread only. The completion callback on the exchange's controller only records the end;
// the item reacts at its next Update.
class DialogItemInstance : public DialogBaseInstance<DialogItem> {
public:
    // Plays an exchange without chore for the instance id as timed text; the dialog UI calls
    // DialogInstance::StopCurrentExchange when the text is done.
    using ExchangeTextPlayer = void (*)(int instanceID, DialogExchange& exchange);
    // Null: an exchange without a chore ends at once (nothing would ever end it).
    static void SetExchangeTextPlayer(ExchangeTextPlayer player);
    static ExchangeTextPlayer GetExchangeTextPlayer();
    // The dialog UI's player: the exchange's lines (speaker and record, in order) as a timed text of
    // the instance. When no timed text can be made, the instance's exchange ends at once.
    static void PlayExchangeAsTimedText(int instanceID, DialogExchange& exchange);

    // An item without run-time state gets its shuffle order and "dlg visible" true.
    DialogItemInstance(Ptr<DialogItem> item, const String& stateKey, int instanceID, int priority);
    // Takes its callback off the controller; a controller still active gets its completion
    // callbacks and is killed, so deleting a playing item stops its exchange.
    ~DialogItemInstance() override;

    // Starts the current exchange (or ends at once when the item is not visible).
    void Execute();
    // Honours a line-advance request, and finishes the item once its exchange ended.
    void Update();
    // With branchJump, the branch to jump to is handed out when finished.
    bool IsFinished(String* branchJump = nullptr) const;
    // Records the end of the exchange; when ended, takes this item's callback off the controller,
    // drops it and, when an exchange had begun, calls the dialog UI's exchange-end callbacks.
    void OnChoreEnd(bool ended);
    void SetAdvanceLineRequest() { mbAdvanceLineRequested = true; }

    // Moves the current exchange on by the playback mode; whether one to play next is set.
    bool AdvanceToNextExchange();
    // Whether the current exchange can play, advancing when it cannot.
    bool EnsurePlayableExchange();
    // "dlg visible", a playable exchange (or none at all), the dependent branch and the rule.
    // May advance the current exchange.
    bool IsVisible();
    // Back to the first exchange with a new shuffle order, visible again.
    void ResetState();
    // Starts a new shuffle cycle (shuffle modes only, and only when an exchange can play): every
    // "sp_" key false, then a first pick other than excluded (-1: none) when there is a choice.
    void InitExchangeOrder(int excludedIndex);

    String GetDisplayText();
    String GetFirstLineText();
    Handle<Z4Texture> GetTexture();

    // -1 for an item without exchanges.
    int GetCurrentExchangeIndex();
    void SetCurrentExchangeIndex(int index);
    void SetVisible(bool visible);
    bool IsExchangeUsed(int index);
    void SetExchangeUsed(int index, bool used);

    PlaybackController* GetController() const { return mpController.Get(); }
    const String& GetBranchJump() const { return mBranchJump; }
    int GetExchangeExitTrigger() const { return mExchangeExitTrigger; }
    bool IsStarted() const { return mbStarted; }
    bool IsExchangeStarted() const { return mbExchangeStarted; }

    // The item's IsPlayable: the visibility of a temporary instance (which may set up the state).
    static bool IsItemPlayable(DialogItem& item);

private:
    void OnExchangeEnd();
    // The completion callback's target.
    void OnControllerCompleted(PlaybackController& controller);
    void RemoveCompletionCallback();
    // The exchange at index, or null; a missing one logs the retrieval warning.
    DialogExchange* ExchangeAt(int index);
    bool IsExchangePlayable(int index);
    // Makes index current: 1 when its exchange can play, 0 when not, -1 when it is missing.
    int StepTo(int index);
    int CountPlayableExchanges();
    int ExchangeCount() const;
    // The indices first..last whose "sp_" key is false.
    void Remaining(int first, int last, DArray<int>& out);
    // Picks one of the candidates with the engine generator; -1 for none.
    static int Pick(const DArray<int>& candidates);
    // Makes index current and marks it used.
    void TakeExchange(int index);

    bool mbChoreEnded = false;
    bool mbFinished = false;
    bool mbAdvanceLineRequested = false;
    bool mbStarted = false;
    bool mbExchangeStarted = false;
    String mBranchJump;
    Ptr<PlaybackController> mpController;
    int mExchangeExitTrigger = 0;
};
