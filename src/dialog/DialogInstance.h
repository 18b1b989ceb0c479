#pragma once

#include "containers/DArray.h"
#include "containers/Ptr.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "dialog/DialogResource.h"
#include "playback/Callbacks.h"
#include "playback/PlaybackController.h"
#include "render/Z4Texture.h"
#include "resources/Handle.h"
#include "resources/HandleLock.h"

#include <map>
#include <memory>
#include <vector>

class DialogBranchInstance;
class DialogDialogInstance;
class DialogItemInstance;

// One run of a classic dialog or of a solo item: it keeps its resource locked while it runs,
// owns what it plays (one dialog instance per dialog name run on it, or one solo item instance,
// never both), the background chores its elements play (one controller per chore name with a
// stack of the priorities asked for), the spoken flag the manager reads at its end and the end
// callbacks that wake waiting script threads. Dialog names compare without regard to case.
//
// Owned by the manager, which files it under its id (DialogManagerState). Main thread only.
class DialogInstance {
public:
    struct BGChoreState {
        DArray<int> mPriorities;
        Ptr<PlaybackController> mpController;
    };

    explicit DialogInstance(const Handle<DialogResource>& resource);
    // Calls the end callbacks when it never stopped (so no waiting script sleeps for ever), ends
    // the acting statuses of its id, removes every background chore completely (faded out, or
    // completed and killed), then deletes the dialog and solo item instances and unlocks the
    // resource.
    ~DialogInstance();
    DialogInstance(const DialogInstance&) = delete;
    DialogInstance& operator=(const DialogInstance&) = delete;

    int GetID() const { return mInstanceID; }
    void SetID(int id) { mInstanceID = id; }
    Handle<DialogResource> GetResource() const;

    // Runs the dialog of that name (found without regard to case): its dialog instance on this
    // run is restarted with the branch stack it holds, or made starting in startBranch (empty:
    // the dialog's start branch). Refused with a console line while a solo item runs; stops the
    // run when the resource cannot be had or lacks the dialog.
    void RunDialog(const String& name, const String& startBranch);
    // Runs the resource's solo item of that name. Refused with a console line while a dialog
    // instance exists; stops the run when the resource cannot be had or lacks the item.
    void RunSoloItem(const String& name);
    // Makes the named branch the whole branch stack of the dialog's instance (made when
    // missing), without running anything. False, with a console line and nothing changed, when
    // the resource lacks the dialog or the dialog lacks the branch.
    bool SetActiveBranch(const String& dialog, const String& branch);
    // The dialog's instance on this run, or null.
    DialogDialogInstance* FindDialogInstance(const String& dialog) const;
    // A new dialog instance filed under the name (replacing one of that name); null when the
    // resource lacks the dialog.
    DialogDialogInstance* CreateDialogInstance(const String& dialog, const String& startBranch);
    // Deletes every dialog instance.
    void DeleteDialogInstances();
    // The dialog instance of the active dialog name, or null.
    DialogDialogInstance* GetActiveDialogInstance() const;
    const String& GetActiveDialogName() const { return mActiveDialogName; }

    // Calls every end callback, in list order, with the id (an int); marks the instance finished
    // and empties the active dialog name. The callbacks stay on the list, so a second Stop calls
    // them again.
    void Stop();
    bool IsFinished() const { return mbFinished; }
    Callbacks& GetEndCallbacks() { return mEndCallbacks; }

    // Copied from every item that starts executing; the manager announces the end only when set.
    bool IsSpoken() const { return mbSpoken; }
    void SetSpoken(bool spoken) { mbSpoken = spoken; }

    // Background chores by name. Adding a chore that plays sets its controller to the new priority
    // and pushes it; a new one plays (fading in over the default chore fade time when the chore
    // fades, looping when the chore loops) with the instance's id published. Nothing for a chore
    // that cannot be loaded.
    void AddBGChore(const String& name, int priority);
    // Pops one priority; the controller takes the one below, or, when none is left, fades out
    // (a fading chore) or gets its completion callbacks and is killed.
    void RemoveBGChore(const String& name);
    // Pops one level of every chore, in name order, with a line each at ConsoleLevel::kDetail.
    void RemoveAllBGChores();
    bool HasBGChore(const String& name) const { return mBGChores.find(name) != mBGChores.end(); }
    const BGChoreState* FindBGChore(const String& name) const;

    // The solo item instance (owned) while a solo item runs.
    void SetSoloItemInstance(DialogItemInstance* item);
    DialogItemInstance* GetSoloItemInstance() const { return mpSoloItem; }
    // The solo item instance, else the playing item of the active dialog's current branch, else
    // null.
    DialogItemInstance* GetCurrentItemInstance() const;
    // The current branch of the active dialog, or null.
    DialogBranchInstance* GetCurrentBranchInstance() const;
    // Ends the playing exchange of the current item instance as if its chore had ended.
    void StopCurrentExchange();
    // Updates the active dialog, then the solo item; when either is done, deletes it and stops.
    void Update();

    // The dialog UI's new-choice callbacks, with the id.
    void NotifyNewChoices();
    // The choices of the current branch, by index from 0; neutral answers (0, empty, null, the
    // empty symbol, false) when there is no branch or no such choice.
    int GetNumChoices() const;
    String GetChoiceDispText(int index) const;
    String GetChoiceFirstLine(int index) const;
    String GetChoiceName(int index) const;
    Handle<Z4Texture> GetChoiceTexture(int index) const;
    Symbol GetChoiceUserdata(int index) const;
    bool SelectChoice(int index);

private:
    // Takes the chore's whole stack away: fades it out or completes and kills it.
    void EndBGChore(const String& name, BGChoreState& state);

    bool mbSpoken = true;
    bool mbFinished = false;
    HandleLock<DialogResource> mhResource;
    Callbacks mEndCallbacks;
    // Filed in the order they were made; looked up by name without regard to case.
    std::vector<std::pair<String, std::unique_ptr<DialogDialogInstance>>> mDialogInstances;
    String mActiveDialogName;
    DialogItemInstance* mpSoloItem = nullptr;
    int mInstanceID = -1;
    std::map<String, BGChoreState> mBGChores;
};
