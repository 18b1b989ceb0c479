#pragma once

#include "containers/DArray.h"
#include "containers/Ptr.h"
#include "core/String.h"
#include "dialog/DialogResource.h"
#include "playback/Callbacks.h"
#include "playback/PlaybackController.h"
#include "resources/Handle.h"
#include "resources/HandleLock.h"

#include <map>

class DialogItemInstance;

// One run of a classic dialog or of a solo item: it keeps its resource locked while it runs,
// the background chores its elements play (one controller per chore name with a stack of the
// priorities asked for), the spoken flag the manager reads at its end and the end callbacks that
// wake waiting script threads.
//
// Owned by the manager, which files it under its id (DialogManagerState). Main thread only.
class DialogInstance {
public:
    struct BGChoreState {
        DArray<int> mPriorities;
        Ptr<PlaybackController> mpController;
    };

    explicit DialogInstance(const Handle<DialogResource>& resource);
    // Ends the acting statuses of its id, removes every background chore completely (faded out,
    // or completed and killed), then deletes the solo item instance and unlocks the resource.
    ~DialogInstance();
    DialogInstance(const DialogInstance&) = delete;
    DialogInstance& operator=(const DialogInstance&) = delete;

    int GetID() const { return mInstanceID; }
    void SetID(int id) { mInstanceID = id; }
    Handle<DialogResource> GetResource() const;

    // Calls every end callback, in list order, with the id (an int); marks the instance finished.
    // The callbacks stay on the list, so a second Stop calls them again.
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
    // The solo item instance, else null (the branch instances come with the dialog runs).
    DialogItemInstance* GetCurrentItemInstance() const { return mpSoloItem; }
    // Ends the playing exchange of the current item instance as if its chore had ended.
    void StopCurrentExchange();
    // Runs the update of the solo item; when it is done, deletes it and stops.
    void Update();

private:
    // Takes the chore's whole stack away: fades it out or completes and kills it.
    void EndBGChore(const String& name, BGChoreState& state);

    bool mbSpoken = true;
    bool mbFinished = false;
    HandleLock<DialogResource> mhResource;
    Callbacks mEndCallbacks;
    DialogItemInstance* mpSoloItem = nullptr;
    int mInstanceID = -1;
    std::map<String, BGChoreState> mBGChores;
};
