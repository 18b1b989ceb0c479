#pragma once

#include "containers/Map.h"
#include "core/String.h"
#include "dlg/runtime/DlgNodeInstanceChorePlayer.h"

// An exchange node reached in a run: plays the node's authored chore at kExchangePriority with
// the exchange chore-agent remap, or, without a usable chore but with lines, a chore made for it
// (on a controller marked PlaybackFlags::kGeneratedLineChore) that speaks its lines. Never fades in, never
// loops; holds the dialog until the controller finishes or hands off. Main thread only.
class DlgNodeInstanceExchange : public DlgNodeInstanceChorePlayer {
public:
    static constexpr int kExchangePriority = 9900;
    // The name the generated chore is attached to its controller under.
    static constexpr const char* kGeneratedChoreName = "Exchange-generated chore";

    using DlgNodeInstanceChorePlayer::DlgNodeInstanceChorePlayer;
    ~DlgNodeInstanceExchange() override;

    int Update() override;
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
    void GetChore(Handle<Chore>& out) override;
    // Ends the controller unless it was handed off as the pending crossfade, detaches a
    // generated chore from its record and lets go of the controller.
    void OnStop() override;

    // A chore for a node with lines, made in memory as an unnamed cached object that knows its
    // own record: one lane per line with a language record ("<id>.lang"), action actors' lines
    // left out, on the agent of its speaker (the game's actor map, else the speaker's name), one
    // after another, each as long as the line (its silent direction, its voice, else its text).
    // The lanes play the lines' subtitles, lip sync, acting and voices; the chore is as long as
    // they are together (0 without any). Empty when the node is gone or has no line.
    Handle<Chore> BuildTempChore();

private:
    // Keeps the generated chore's record while its controller plays it.
    Handle<Chore> mhTempChore;
};

// The process-wide map from chore agent names to the world agents that play them in exchange
// chores; empty at start. Main thread only.
const Map<String, String>& GetExchangeChoreAgentRemap();
void ClearExchangeChoreAgentRemap();
// The map's content becomes a copy of remap (nothing when given the map itself).
void SetExchangeChoreAgentRemap(const Map<String, String>& remap);
