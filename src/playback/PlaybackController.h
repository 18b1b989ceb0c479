#pragma once

#include "containers/List.h"
#include "containers/ObjOwner.h"
#include "containers/Ptr.h"
#include "containers/WeakPtr.h"
#include "core/LinkedList.h"
#include "core/Symbol.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "playback/Callbacks.h"
#include "playback/GuardedList.h"
#include "playback/PlaybackConstants.h"
#include "playback/PlaybackMixerEntry.h"
#include "resources/HandleBase.h"

#include <cstddef>
#include <cstdint>

class HandleObjectInfo;
class WeakPointerID;

// The timeline cursor under everything that plays over time (chores, sounds, voice lines,
// animations, dialogs, timed text): a time within a length, advanced once per frame, a
// contribution that fades, a priority, and the callbacks that tell its users when it starts,
// stops, ends and dies. Bits of mFlags are named in playback/PlaybackConstants.h.
//
// Life: controllers come from the pool "PlaybackController" and sit on one process-wide list in
// creation order. Ptr<PlaybackController> counts them (mixer entries, binding sets, waiting
// script threads, parents and children all hold counts), but the count never deletes: the
// per-frame pass (UpdateAll) and DeleteUnreferenced delete the controllers whose count is 0.
// So a controller is never deleted while code it called is running, and a new controller must
// get its first count before the next pass.
//
// Trees: a controller may have a parent. Its root (the topmost ancestor, or itself) decides for
// the tree whether it is paused and in which scene it plays; activity follows the root;
// the effective contribution is the contribution times the parent's effective contribution.
//
// Main thread only: nothing here locks, and no job worker reaches controllers.
class PlaybackController : public ObjOwner, public ListNode<PlaybackController, 0> {
public:
    // Length and time 0, time scale, contribution, effective contribution and additive mix 1.0,
    // active weight 0, priority 0, no flags, empty name, count 0; the tail of the list.
    PlaybackController();
    // Only the passes delete controllers (count 0). Unbinds the script object first (through
    // PlaybackHooks::mpUnbindScriptObject), then deletes the object data, the callbacks and the
    // locks on its resources, and leaves the list.
    ~PlaybackController() override;
    PlaybackController(const PlaybackController&) = delete;
    PlaybackController& operator=(const PlaybackController&) = delete;

    // From the pool "PlaybackController"; null when it gives nothing (nothing is constructed).
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;

    // No typed entries (controllers are made with new and freed only by the passes); operations
    // eMetaOpScriptLock and eMetaOpScriptUnlock count the script objects bound to the
    // controller, and the last unbinding runs the leak check.
    static void RegisterMetaClass(MetaClassDescription* description);

    // The per-frame pass over the list, oldest first, with the frame's scaled and unscaled
    // steps (seconds; a step that is not finite counts as 0). Each controller, in turn:
    // - count 0: deleted;
    // - end reached: the completion callbacks, then Kill unless it is paused;
    // - just started: the mark is cleared, no advance;
    // - playing and not paused: advanced (Advance).
    static void UpdateAll(float scaledStep, float unscaledStep);
    // Deletes every controller whose count is 0, again and again until a pass deletes none
    // (deleting one may release the last count of another). Nothing else is done to them.
    static void DeleteUnreferenced();
    // The completion callbacks, then Kill, for every controller; then DeleteUnreferenced.
    static void KillAll();
    // The engine resumed from pause: kResynchronise on the root of every controller.
    static void MarkAllRootsResumed();

    static int GetControllerCount();
    // The list, oldest first.
    static PlaybackController* GetFirstController();
    static PlaybackController* GetNextController(const PlaybackController* controller);

    // Starts playback: sets kPlaying; an inactive controller becomes active with its children
    // when it is a root or its parent is active; then sets kJustStarted and clears kPaused.
    void Play();
    // As Play, then sets kPaused: active but not advancing.
    void Pause();
    // Clears kPaused, kJustStarted, kEndReached and kPlaying; an active controller becomes
    // inactive with its children. The controller stays alive and can play again.
    void Stop();
    // Deactivates the controller (and its children) when active, calls the kill callbacks with
    // the controller, detaches it from its parent and its children from it, and sets kKilled
    // (kPlaying, kJustStarted and kEndReached cleared). The completion callbacks are not called.
    // The kill callbacks do not run again for a controller already killed and not played since:
    // it is only deactivated and detached again.
    void Kill();
    void CallCompletionCallbacks();
    // Sets or clears kActive on the controller and each descendant whose state differs; each of
    // them pushes its active weight to its mixer entries and calls its state callbacks.
    void SetActive(bool active);
    // The leak check, run when the last script object bound to the controller lets go: a
    // controller that is playing, paused or looping, and neither killed, fading out nor exempt
    // (kNoLeakCheck), logs "Possibly leaked playback controller" and is stopped and killed.
    void CheckLeak();

    // Clamped to [0, length], or wrapped into [0, length) when looping; a negative time is
    // wrapped by the length (-1 on length 4 gives 3). A length of 0 or less gives 0. A time that
    // is not finite gives 0 and logs "Bad time in PlaybackController". Unless time-synced, the
    // current time becomes the result and reaches the time-synced descendants.
    void SetTime(float time);
    // SetTime(length x fraction).
    void SetTimePercent(float fraction);
    void SetLength(float length) { mLength = length; }
    void SetName(const Symbol& name) { mName = name; }
    void SetTimeScale(float timeScale) { mTimeScale = timeScale; }
    // Stores a changed priority, then tells each mixer entry (old, new) in list order.
    void SetPriority(int priority);
    // mContribution := contribution; unless kContributionDisabled, the effective contribution
    // follows (times the parent's) and reaches the descendants, and active controllers push
    // their new active weight.
    void SetContribution(float contribution);
    // Stores a changed active weight, then tells each mixer entry (old, new) in list order.
    void SetActiveWeight(float weight);
    // For a controller whose contribution is disabled (kContributionDisabled), which its owner
    // decides instead (a chore lane: 1 inside its resource's blocks, 0 outside): the effective
    // contribution := contribution, pushed as the active weight while active. Other controllers
    // are left alone.
    void SetOwnedContribution(float contribution);

    // Fades the contribution from 0 up to mContribution over duration (when above 0), then
    // plays.
    void FadeIn(float duration, int kind = ePlaybackFadeLinear);
    // Fades the contribution to 0 over duration; the end of the fade marks kEndReached, so the
    // next pass completes and kills the controller. Stops and kills at once when the duration,
    // the contribution or the effective contribution is not above 0.
    void FadeOut(float duration, int kind = ePlaybackFadeLinear);
    // With from != to and a duration above 0: mContribution := from and a fade of kind to `to`
    // runs with each advance (linear or eased, kept within 0..1); at its end the contribution is
    // `to`, the fade bits are cleared, pauseAtEnd pauses, and the fade-end callbacks are called.
    // Otherwise mContribution := to at once, the fade bits are cleared and pauseAtEnd pauses.
    // It ends a running fade-in or fade-out. A from or to that is not finite changes nothing.
    void FadeTo(float duration, float from, float to, bool pauseAtEnd, int kind);
    // oldController fades out over duration; newController fades from its contribution to
    // target (-1: the old controller's effective contribution, 1.0 without one) and plays.
    // Either may be null.
    static void CrossFade(PlaybackController* oldController, PlaybackController* newController, float duration,
                          float target, int kind);

    // Attaches the controller under parent (null detaches it): it joins the parent's children,
    // its effective contribution and its active state follow the parent. Refused (false) when
    // parent is the controller or one of its descendants.
    bool SetParent(PlaybackController* parent);
    PlaybackController* GetParent() const { return mpParent.Get(); }
    PlaybackController* GetFirstChild() const { return mpFirstChild.Get(); }
    PlaybackController* GetNextSibling() const { return mpNextSibling.Get(); }
    // The topmost controller through the parent links (the controller itself without parent).
    PlaybackController* GetRoot() const;
    Ptr<PlaybackController> GetParentController() const { return mpParent; }
    Ptr<PlaybackController> GetRootController() const { return Ptr<PlaybackController>(GetRoot()); }

    // The scene of the tree, kept (weakly) on the root. The scene is a WeakPointerID of the
    // scene layer; its time scale comes through PlaybackHooks::mpGetSceneTimeScale.
    void SetScene(WeakPointerID* scene);
    WeakPointerID* GetScene() const;
    // 1.0 without a scene or without the hook.
    float GetSceneTimeScale() const;

    // Raises the record's lock count by one until the controller is destroyed (the controller
    // also holds a handle reference on it). Null does nothing.
    void AddLockedResource(HandleObjectInfo* record);

    void AddMixerEntry(PlaybackMixerEntry* entry) { mMixerEntries.AddTail(entry); }
    // False when the entry is not linked.
    bool RemoveMixerEntry(PlaybackMixerEntry* entry) { return mMixerEntries.Remove(entry); }
    PlaybackMixerEntry* GetFirstMixerEntry() const { return mMixerEntries.GetHead(); }
    int GetMixerEntryCount() const { return mMixerEntries.GetCount(); }

    std::uint32_t GetFlags() const { return mFlags; }
    bool TestFlags(std::uint32_t mask) const { return (mFlags & mask) != 0; }
    // Setting and clearing bits directly changes nothing else (the script setters' way).
    void SetFlags(std::uint32_t mask) { mFlags |= mask; }
    void ClearFlags(std::uint32_t mask) { mFlags &= ~mask; }
    bool IsActive() const { return TestFlags(PlaybackFlags::kActive); }
    // The root's kPaused.
    bool IsPaused() const;

    const Symbol& GetName() const { return mName; }
    float GetLength() const { return mLength; }
    float GetTime() const { return mTime; }
    // The time the controller is evaluated at: mTime, or the parent's current time when
    // time-synced.
    float GetCurrentTime() const { return mCurrentTime; }
    float GetTimeScale() const { return mTimeScale; }
    float GetContribution() const { return mContribution; }
    float GetEffectiveContribution() const { return mEffectiveContribution; }
    float GetActiveWeight() const { return mActiveWeight; }
    int GetPriority() const { return mPriority; }
    int GetLoops() const { return mLoops; }
    int GetRefCount() const { return mRefCount; }
    int GetScriptObjectCount() const { return mScriptObjectCount; }

    // Fetches ahead the members that every frame reads (the pass, the chore lanes, the mixers): a
    // walk over controllers calls it some records ahead of its work. Null does nothing.
    static void Prefetch(const PlaybackController* controller) {
        if (controller == nullptr)
            return;
        __builtin_prefetch(&controller->mFlags);
    }

private:
    // Rounds the size up to a multiple of 64 bytes (checked where the pool is).
    static constexpr std::size_t kPaddingBytes = 24;

    friend void PtrModifyRefCount(PlaybackController* controller, int delta);

    static MetaOpResult MetaOperation_ScriptLock(void* object, MetaClassDescription* description,
                                                 MetaMemberDescription* member, void* userData);
    static MetaOpResult MetaOperation_ScriptUnlock(void* object, MetaClassDescription* description,
                                                   MetaMemberDescription* member, void* userData);

    // One pass of UpdateAll (or of DeleteUnreferenced without updating); the number deleted.
    static int Pass(bool update, float scaledStep, float unscaledStep);
    // This controller's share of the pass.
    void Update(float scaledStep, float unscaledStep);
    // The advance of a playing controller that is not paused. Shorter than kPlaybackMinLength:
    // "Playback Controller has zero length!", completion and kill. Otherwise the step is the
    // unscaled one with kUnscaledTime, else the scaled one, times mTimeScale and the scene's time
    // scale; the running fade moves; the time moves: within the length it is set, at or past the
    // end a looping controller wraps (counting mLoops) and another is set to its end and marked
    // kEndReached (and kPaused with kPauseAtEnd); below 0 it is set to 0 and marked kEndReached.
    void Advance(float scaledStep, float unscaledStep);
    // FadeTo keeping kFadingIn and kFadingOut: the fade-out's end marks kEndReached.
    void StartFade(float duration, float from, float to, bool pauseAtEnd, int kind);
    void ApplyFade(float step);
    // Recomputes the effective contribution (unless disabled) for the controller and its
    // descendants; active ones push their active weight.
    void UpdateEffectiveContribution();
    void SetCurrentTime(float time);
    void CallStateCallbacks();
    void DetachChild(PlaybackController* child);

    // The name fills the bases' 56 bytes up to a cache line, so that what a frame reads of every
    // controller lies in the next line alone (controllers are 64-byte multiples, so a pool
    // keeps that line aligned): the pass, the lanes' update and the mixers touch nothing else of
    // a playing controller that is not fading, but the parent link on the way to the root.
    Symbol mName;
    std::uint32_t mFlags = 0;
    int mRefCount = 0;
    float mLength = 0.0f;
    float mTime = 0.0f;
    float mCurrentTime = 0.0f;
    float mTimeScale = 1.0f;
    float mActiveWeight = 0.0f;
    float mEffectiveContribution = 1.0f;
    // The controller's place in the pass's array (creation order): written as the pass walks.
    std::uint32_t mOrderIndex = 0;

public:
    float mAdditiveMix = 1.0f; // read by the mixers; playback does not use it

private:
    // The links of the tree end the line: the way to the root, and the walk over the children
    // that each change of the time takes.
    Ptr<PlaybackController> mpParent;
    Ptr<PlaybackController> mpFirstChild;
    Ptr<PlaybackController> mpNextSibling;
    WeakPtr<WeakPointerID> mScene; // only the root's is used

public:
    // Each called with the controller (a PlaybackController*, with its description).
    Callbacks mCompletionCallbacks; // the end, or CallCompletionCallbacks
    Callbacks mKillCallbacks;       // Kill, after deactivation
    Callbacks mStateCallbacks;      // each change of the active state
    Callbacks mFadeEndCallbacks;    // a fade reached its target

private:
    float mContribution = 1.0f;
    int mPriority = 0;
    int mLoops = 0;

    // The running fade.
    float mFadeDuration = 0.0f;
    float mFadeElapsed = 0.0f;
    float mFadeFrom = 0.0f;
    float mFadeTo = 0.0f;
    int mFadeKind = ePlaybackFadeLinear;

    GuardedList<PlaybackMixerEntry, 0> mMixerEntries;
    List<HandleBase> mLockedResources;
    int mScriptObjectCount = 0;
    bool mbDestroying = false;
    [[maybe_unused]] unsigned char mPadding[kPaddingBytes];
};
META_TYPE_NAME(PlaybackController, "class PlaybackController");

// Ptr<PlaybackController> counts; a count of 0 is left to the passes.
void PtrModifyRefCount(PlaybackController* controller, int delta);

// The fade time of dialog and chore-node playback when a chore asks for a fade-in: 0.25 s.
float GetDefaultChoreFadeTime();
