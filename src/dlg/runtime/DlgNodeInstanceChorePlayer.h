#pragma once

#include "chore/Chore.h"
#include "containers/Ptr.h"
#include "dlg/runtime/DlgNodeInstance.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaName.h"
#include "playback/PlaybackController.h"
#include "resources/Handle.h"

// The base of the node kinds that play a chore while their dialog waits (chore and exchange
// nodes). It owns the controller, pauses and resumes it with the dialog and ends it when the node
// is stopped or dropped. Consecutive chore-playing nodes of one run can overlap: a chore whose
// scene agent keys the bool "Chore Crossfade" hands its still-playing controller to the next
// chore node at the start of a keyed window, and the next node fades in over its own window and
// then ends the outgoing controller. The controller in flight lives in the run's transient set
// under kPendingKey; the dialog manager ends what is left there when the run ends.
// Main thread only.
class DlgNodeInstanceChorePlayer : public DlgNodeInstance {
public:
    // The outgoing controller of a run and its fade-out window, in its own time.
    struct CrossfadePending {
        static void RegisterMetaClass(MetaClassDescription* description) {
            MetaClassBuilder<CrossfadePending> b(description);
            b.template Member<&CrossfadePending::mpController>("mpController");
            b.template Member<&CrossfadePending::mStartTime>("mStartTime");
            b.template Member<&CrossfadePending::mDuration>("mDuration");
        }

        Ptr<PlaybackController> mpController;
        float mStartTime = 0.0f;
        float mDuration = 0.0f;
    };

    // A stretch of chore time where "Chore Crossfade" is true.
    struct Window {
        float mStart = 0.0f;
        float mEnd = 0.0f;
    };

    static constexpr const char* kPendingKey = "chore crossfade pending";
    static constexpr const char* kCrossfadeValueName = "Chore Crossfade";

    using DlgNodeInstance::DlgNodeInstance;
    // A player dropped without being stopped still ends its controller (unless it was handed
    // on): a looping chore would otherwise play for good.
    ~DlgNodeInstanceChorePlayer() override;

    void Pause() override;
    void Resume() override;
    // Ends the controller (unless handed off) and any crossfade left pending in the run; lets go
    // of the controller either way.
    void OnStop() override;
    // The chore this node plays; empty when the node is gone.
    virtual void GetChore(Handle<Chore>& out) = 0;

    const Ptr<PlaybackController>& GetController() const { return mpController; }

    // The complete windows of the chore's first ".scene" agent that keys "Chore Crossfade", at
    // most two, in first and second; how many (0 to 2). A window still open at the end of the
    // keys does not count.
    static int FindCrossfadeWindows(const Handle<Chore>& chore, Window& first, Window& second);
    // Whether the run holds a pending crossfade with a controller.
    bool HasPendingCrossfade() const;
    // Ends the run's pending controller (stop, completion callbacks, kill) and drops the key.
    static void ClearPendingCrossfade(DlgContext* context);

    bool IsCrossfadeHandedOff() const { return mbCrossfadeHandedOff; }
    bool HasFadeIn() const { return mbHasFadeIn; }
    bool HasFadeOut() const { return mbHasFadeOut; }
    float GetFadeInStart() const { return mFadeInStart; }
    float GetFadeInDuration() const { return mFadeInDuration; }
    float GetFadeOutStart() const { return mFadeOutStart; }
    float GetFadeOutDuration() const { return mFadeOutDuration; }
    float GetCrossfadeEndTime() const { return mCrossfadeEndTime; }

protected:
    // Right after the controller starts: reads the chore's windows and fades in over the
    // pending controller's fade-out.
    void StartChoreCrossfade();
    // Once per update while running: hands off at the fade-out start (the node is then done)
    // and ends the outgoing controller when the fade-in is over.
    void UpdateCrossfade();
    // Stop, completion callbacks and kill, unless it has already finished.
    static void EndController(PlaybackController* controller);
    // A new controller in mpController, with flags set, and the chore instanced on it at
    // priority for this run (the dialog manager's playing run meanwhile). With ownerName the
    // controller takes the chore as its object data under that name first. False when no
    // controller could be had (the chore is then not taken).
    bool CreateController(Chore& chore, int priority, const Map<String, String>* remap, std::uint32_t flags,
                          const char* ownerName);
    // A running node's update: the crossfade, then done once the controller has ended.
    int UpdateRunning();

    Ptr<PlaybackController> mpController;
    int mSavedPriority = -1;
    bool mbPriorityRaised = false;
    float mCrossfadeEndTime = -1.0f;
    bool mbCrossfadeHandedOff = false;
    bool mbHasFadeIn = false;
    float mFadeInStart = 0.0f;
    float mFadeInDuration = 0.0f;
    bool mbHasFadeOut = false;
    float mFadeOutStart = 0.0f;
    float mFadeOutDuration = 0.0f;

private:
    void SetupCrossfade(const Handle<Chore>& chore);
    void BeginCrossfadeIn();
    void HandOffCrossfade();
    void FinishCrossfadeIn();
    CrossfadePending* GetPending() const;
};
META_TYPE_NAME(DlgNodeInstanceChorePlayer::CrossfadePending, "struct DlgNodeInstanceChorePlayer::CrossfadePending");

// A chore node reached in a run: plays the node's chore at the node's priority (fading in over
// the default chore fade time when the chore asks for it, looping when the node does) and holds
// the dialog until the controller finishes or hands off.
class DlgNodeInstanceChore : public DlgNodeInstanceChorePlayer {
public:
    using DlgNodeInstanceChorePlayer::DlgNodeInstanceChorePlayer;
    int Update() override;
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
    void GetChore(Handle<Chore>& out) override;
};
