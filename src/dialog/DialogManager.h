#pragma once

#include "containers/Ptr.h"
#include "core/FunctionBase.h"
#include "core/String.h"
#include "dialog/DialogResource.h"
#include "resources/Handle.h"

#include <vector>

class DialogInstance;
class DialogItem;

// The queue of classic dialog runs. A script asks for a dialog or a solo item of a resource by
// name and gets the new instance id at once; the run starts at the next Update. Each Update
// updates the running instances, removes the finished ones (dialog-end callbacks), then starts
// the queued runs (dialog-begin callbacks), so an end is always announced before the begin of
// the run that replaced it. One interactive dialog is current at a time: queuing another stops
// it. Solo items run beside it and never become current. Instance ids are positive; -1 stands
// for none in every argument and result.
//
// The manager owns every instance; DialogManagerState files them by id for the element
// instances. Main thread only: nothing here locks.
class DialogManager {
public:
    // Gets the run-time set and marks it persistent in the object cache.
    static bool Initialize();
    // Deletes every running and queued instance, empties the chore agent remap and forgets the
    // current dialog. Switches, callback name, the id counter and the run-time set survive.
    static void Reset();
    // Reset, then the run-time set is emptied.
    static void Shutdown();

    // Queues a run of the resource's dialog or solo item of that name; startBranch (empty: the
    // dialog's start branch) is for dialogs only. -1, with a console line on "Dialog System",
    // for an empty or unloadable handle and for a name that is both a dialog and a solo item or
    // neither. A queued dialog stops the current one; a dialog queued earlier in the frame is
    // replaced (stopped, so its waiters wake, and deleted).
    static int RunDialog(const Handle<DialogResource>& resource, const String& name, const String& startBranch);
    static int RunDialog(const String& resourceName, const String& name, const String& startBranch);
    // Queues a run of the named dialog on the running instance of that id (a dialog instance of
    // that name on it is restarted with its branch stack). False when no instance of that id
    // runs; true, with "trying to run dialog twice" and nothing queued, when that dialog is
    // already the current one.
    static bool ContinueDialog(int id, const String& name, const String& startBranch);
    // Stops the running instance (removed at the next Update with its end announcement); a
    // queued run of that id is deleted without announcements. False only when the id is nowhere.
    static bool StopDialog(int id);
    static void StopAll();
    // The frame step: nothing while Dialog 2.0 is on.
    static void Update();

    // Queries. Instances are not owned by the caller; ids that name nothing give null, false, 0
    // or -1.
    static DialogInstance* GetDialogInstance(int id);
    static int GetInstanceID(const DialogInstance* instance);
    static bool IsAnyDialogRunning();
    static DialogInstance* GetCurrentDialogInstance();
    static int GetCurrentDialogID();
    static int CountSoloItemInstances();
    static void GetSoloItemInstanceIDs(std::vector<int>& ids);
    // The current dialog, else the only running solo item, else -1.
    static int GetActiveDialogID();
    static bool IsSoloItemPending(int id);
    static Ptr<DialogItem> GetPendingSoloItem(int id);
    // The current item of that instance (or of every running one) skips to the end of its line
    // at its next update.
    static void AdvanceCurrentLine(int id);
    static void AdvanceAllCurrentLines();

    // The next id not running, from the counter; 2147483647 is followed by 1.
    static int NewInstanceID();
    // For tests of the id counter's wrap.
    static void SetNextInstanceID(int id);

    // The script runtime's waits: the callback joins the end callbacks of the instance (queued
    // or running) of that id; false, not taken, when there is none.
    static bool AddEndCallback(int id, FunctionBase* callback);
    static void RemoveEndCallback(int id, const FunctionBase& pattern);
};
