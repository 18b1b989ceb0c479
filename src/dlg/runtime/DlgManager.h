#pragma once

#include "core/Periodic.h"
#include "core/UID.h"
#include "dlg/runtime/DlgExecutor.h"
#include "meta/Flags.h"

#include <cstdint>

class FunctionBase;
#include <vector>

// The game's one dialog executor, where every dialog a script starts runs. It exists only when
// Dialog 2.0 is the active dialog system at engine initialisation (Create). It is a Periodic:
// the engine frame's pass over the periodic objects runs its PeriodicCall, which updates every
// run once. Root contexts take their run ids from it (its generator; first id 1).
//
// Stops asked for while its pass runs (from script nodes, node callbacks, dialog callbacks) are
// queued and carried out after the pass, in the order they were asked for. Around every real run
// (mode 1) it fires the dialog-begin and dialog-end script callbacks, and when the run ends it
// withdraws its choices, ends its chore cross-fade and its idles and runs its post-exit script
// calls. Evaluation runs get none of these. Main thread only.
class DlgManager : public DlgExecutor, public UID::Generator, public Periodic {
public:
    enum : std::uint32_t { eAllowEndlessLangAliasChain = 0x1 };

    struct StopCommand {
        int mInstanceID = 0;
        bool mbRemoveNow = false;
        bool mbFireEndCallbacks = false;
    };

    DlgManager();
    ~DlgManager() override;

    // Makes the manager when Dialog 2.0 is on and none exists, and fills the chain-context,
    // node-kind and child-kind registries. Nothing otherwise.
    static void Create();
    // Clears the dialog script callbacks, removes every run (each gets its end-of-run steps),
    // empties the registries and deletes the manager. Nothing without a manager.
    static void Destroy();

    // Reset means the executor's (stop every run); the generator's restarts the ids.
    using DlgExecutor::Reset;

    void StopDlg(int id, bool removeNow, bool fireEndCallbacks) override;
    void OnInstanceStarted(const Ptr<DlgInstance>& instance) override;
    void OnInstanceRemoved(const Ptr<DlgInstance>& instance) override;
    void PeriodicCall() override;

    bool IsInUpdate() const { return mbInUpdate; }
    int GetQueuedStopCount() const { return static_cast<int>(mStopCommands.size()); }

    bool mbInitialized = false;
    // The run on whose behalf chores and lines are being made; -1 otherwise.
    int mPlayingInstanceID = -1;
    Flags mBehaviorFlags;

private:
    bool mbInUpdate = false;
    std::vector<StopCommand> mStopCommands;
};

// The manager, null when there is none.
DlgManager* GetDlgManager();
// The id of the run playing through the manager now, -1 without a manager or run.
int GetDlgPlayingInstanceID();
// Whether language aliases may lead to further aliases: false without a manager.
bool IsEndlessLangAliasChainAllowed();
// A script thread's wait for the end of a run: the callback joins the end callbacks of the
// manager's run with that id (taken); false, and not taken, without a manager or such a run.
bool AddDlgInstanceEndCallback(int id, FunctionBase* callback);
// Removes (and deletes) the first end callback of that run equal to the pattern.
void RemoveDlgInstanceEndCallback(int id, const FunctionBase& pattern);
