#pragma once

#include "containers/Ptr.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "dialog/DialogBaseInstance.h"
#include "render/Z4Texture.h"
#include "resources/Handle.h"

#include <vector>

class DialogBranch;
class DialogItem;
class DialogItemInstance;

// One branch of a running dialog: plays its enter item, offers its items as choices (or plays a
// fallback item when nothing can be chosen), plays the chosen item, offers choices again, and
// finally plays its exit item and tells its dialog instance through the request whether it is
// done (with an exit code) or jumps to another branch.
//
// Fallback conditions (an item's mFallbackInput): kFallbackNoEnterItem, kFallbackNoChoices,
// kFallbackNoExitItem. Main thread only.
class DialogBranchInstance : public DialogBaseInstance<DialogBranch> {
public:
    enum Request : int { eRequestNone = 0, eRequestDone = 1, eRequestJump = 2 };
    enum PlayingKind : int { ePlayingEnterItem = 0, ePlayingChoice = 1, ePlayingExitItem = 2 };
    static constexpr int kFallbackNoEnterItem = 1;
    static constexpr int kFallbackNoChoices = 2;
    static constexpr int kFallbackNoExitItem = 3;
    // The game whose exit item is always its first one.
    static constexpr const char* kFirstExitItemGame = "Vilt1";

    DialogBranchInstance(Ptr<DialogBranch> branch, const String& stateKey, int instanceID, int priority);
    // Pops its background chore and deletes the playing item.
    ~DialogBranchInstance() override;

    // The next step: the enter item, else the choices, else the exit phase.
    void Execute();
    // The per-frame step: finishes the playing item and decides what follows; takes a pending
    // jump.
    void Update();
    // Plays the choice at index (0-based, below GetNumChoices).
    void SelectChoice(int index);

    int GetNumChoices() const { return static_cast<int>(mChoices.size()); }
    // Null out of range.
    DialogItem* GetChoice(int index) const;
    String GetChoiceDispText(int index);
    String GetChoiceFirstLine(int index);
    String GetChoiceName(int index) const;
    Handle<Z4Texture> GetChoiceTexture(int index);
    // The empty symbol out of range.
    Symbol GetChoiceUserdata(int index) const;

    // Ends the playing item's exchange as if its chore had ended.
    void StopCurrentExchange();
    // Before the dialog leaves this branch for a jump: stops an owned background chore unless the
    // branch keeps it across jumps.
    void PrepareForJump();
    void Suspend() override;
    void Resume() override;

    // Taken at the next Update: while an item plays, it replaces the item's own jump.
    void SetPendingJump(const String& branch) { mPendingJump = branch; }
    const String& GetPendingJump() const { return mPendingJump; }

    int GetRequest() const { return mRequest; }
    int GetExitCode() const { return mExitCode; }
    const String& GetJumpTarget() const { return mJumpTarget; }
    DialogItemInstance* GetItemInstance() const { return mpItemInstance; }
    bool IsInChoicePhase() const { return mbChoicePhase; }

    // The item lookups, public for the tests of their rules.
    Ptr<DialogItem> GetEnterItem();
    Ptr<DialogItem> GetExitItem();
    bool TestFallback(int condition);

private:
    Ptr<DialogItem> GetFallbackEnterItem();
    Ptr<DialogItem> GetFallbackExitItem();
    void PlayItem(const Ptr<DialogItem>& item);
    void GoToExit();
    void DeleteItemInstance();

    bool mbItemsPrepared = false;
    bool mbEntered = false;
    bool mbExitScriptRun = false;
    bool mbChoicePhase = false;
    bool mbExitItemDone = false;
    int mRequest = eRequestNone;
    int mExitCandidate = 0;
    int mExitCode = 0;
    String mJumpTarget;
    int mPlayingKind = ePlayingEnterItem;
    DialogItemInstance* mpItemInstance = nullptr;
    std::vector<Ptr<DialogItem>> mChoices;
    String mPendingJump;
};
