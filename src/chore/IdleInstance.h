#pragma once

#include "animation/IdleGroup.h"
#include "animation/IdleSlotDefaults.h"
#include "animation/IdleTransitionSettings.h"
#include "chore/Chore.h"
#include "containers/Ptr.h"
#include "playback/PlaybackController.h"
#include "resources/Handle.h"

#include <optional>
#include <vector>

// The idle played on one idle slot: at most one current idle, looping on a controller of its
// own, and the controllers of earlier idles while they fade out.
//
// Transition kinds: 1 the settings of the instance, else of the slot, 2 immediate, 3 linear
// fade, 4 eased fade. Settings the instance does not set itself come from the slot's
// IdleSlotDefaults (from the idle preferences, or the slot-defaults source); without those, kind 4 over 0.25 s and
// base priority 100.
//
// The instance holds a counted reference on each of its controllers and a kill callback on
// each (a faded one also a completion callback), so a controller that ends or is killed
// elsewhere leaves it; IsActive is false once none is left. An idle group (of the idle manager)
// holds its instances by slot and deletes them; GetInGroup makes them there. Main thread only.
class IdleInstance : public IdleGroupMember {
public:
    static constexpr int kTransitionFromSettings = 1;
    static constexpr int kTransitionImmediate = 2;
    static constexpr int kTransitionLinear = 3;
    static constexpr int kTransitionEase = 4;
    // A time this close to -1 asks for the settings' time; this close to 0 is immediate.
    static constexpr float kTimeTolerance = 1e-6f;

    // Puts the idle chore on a new controller, which it names, prioritises and times: by default
    // the chore's instance (Chore::CreateInstance, with the default agent remap). False: nothing
    // could be played on it.
    using IdlePlayer = bool (*)(Chore& chore, PlaybackController& controller, int priority);
    // The defaults of a slot, or null when none are known.
    using SlotDefaultsSource = const IdleSlotDefaults* (*)(int slot);
    static void SetIdlePlayer(IdlePlayer player);
    // Null restores the idle preferences as the source.
    static void SetSlotDefaultsSource(SlotDefaultsSource source);
    static const IdleSlotDefaults* GetSlotDefaults(int slot);

    // The idle preferences and the keys of their slot defaults: slot 1 is the background slot,
    // slots 2 to 11 are "Idle Defaults: Idle Slot 1" to "... 10".
    static constexpr const char* kIdlePrefsName = "prefs_idle.prop";
    static constexpr const char* kBackgroundSlotKey = "Idle Defaults: Background Slot";
    static constexpr const char* kIdleSlotKeyPrefix = "Idle Defaults: Idle Slot ";
    static constexpr int kBackgroundSlot = 1;
    static constexpr int kIdleSlotCount = 10;
    // The IdleSlotDefaults stored under the slot's key in the idle preferences (parents
    // searched, loaded on demand); null for another slot, without the file or the key, or for
    // a value of another type.
    static const IdleSlotDefaults* ReadSlotDefaults(int slot);

    explicit IdleInstance(int slot);
    // Completion callbacks, Stop and Kill for the current controller and every fading one,
    // then lets them go.
    ~IdleInstance() override;
    IdleInstance(const IdleInstance&) = delete;
    IdleInstance& operator=(const IdleInstance&) = delete;

    // The group's instance of the slot, or null (also when the slot holds another member).
    static IdleInstance* FindInGroup(const IdleGroup& group, int slot);
    // A new instance filed under the slot; null, changing nothing, when the slot holds one.
    static IdleInstance* CreateInGroup(IdleGroup& group, int slot);
    // FindInGroup, else CreateInGroup.
    static IdleInstance* GetInGroup(IdleGroup& group, int slot);

    // A current idle, or a controller still fading out.
    bool IsActive() const override { return mpCurrent || !mTransitioningOut.empty(); }

    // Plays idle on a new looping controller at the base priority, replacing the current idle.
    // Nothing unless the chore is loaded or can be loaded. Kind 1 takes the instance's
    // transition-in setting (nothing plays yet) or transition setting, else the slot's, else
    // 4; time -1 takes that setting's time (else 0.25 s); kind 2 or a time of 0 or less is
    // immediate: the old idle is stopped and killed and the new one plays. Kinds 3 and 4 fade
    // the old idle out and the new one in over the time (linear, eased); any other kind is
    // immediate.
    void SetIdle(const Handle<Chore>& idle, int kind, float time);
    // Ends the current idle. Kind 1 takes the instance's out-transition kind, else the slot's,
    // else 4; time -1 its time, else the slot's, else 0.25 s; kind 2 means time 0. A time of 0
    // or less stops and kills the current and every fading controller at once. Kinds 3 and 4
    // fade the current one out over the time (linear, eased) and keep it until the fade
    // completes; any other kind does nothing.
    void TransitionOut(int kind, float time) override;

    // The instance's own settings, which win over the slot's.
    void SetTransitionIn(const IdleTransitionSettings& settings) { mTransitionIn = settings; }
    void SetTransition(const IdleTransitionSettings& settings) { mTransition = settings; }
    void SetTransitionOut(const IdleTransitionSettings& settings) { mTransitionOut = settings; }
    void SetBasePriority(int priority) { mBasePriority = priority; }
    // The instance's base priority, else the slot's, else 100.
    int GetBasePriority() const;

    int GetSlot() const { return mSlot; }
    PlaybackController* GetCurrentController() const { return mpCurrent.Get(); }
    int GetTransitioningOutCount() const { return static_cast<int>(mTransitioningOut.size()); }

private:
    // The kind and time a request resolves to: kind 1 and time -1 replaced from the settings.
    struct Transition {
        int mKind;
        float mTime;
        bool IsImmediate() const;
    };
    Transition Resolve(int kind, float time, const std::optional<IdleTransitionSettings>& own,
                       const IdleTransitionSettings* slot) const;

    void OnControllerKilled(PlaybackController* controller);
    void OnFadeCompleted(PlaybackController* controller);
    // Takes the instance's callbacks off the controller.
    void Detach(PlaybackController* controller);
    // Detaches, then stops and kills (completion callbacks first when asked).
    void End(const Ptr<PlaybackController>& controller, bool complete);
    void EndAll(bool complete);
    void RemoveFading(PlaybackController* controller);

    int mSlot;
    Ptr<PlaybackController> mpCurrent;
    std::vector<Ptr<PlaybackController>> mTransitioningOut;
    std::optional<IdleTransitionSettings> mTransitionIn;
    std::optional<IdleTransitionSettings> mTransition;
    std::optional<IdleTransitionSettings> mTransitionOut;
    std::optional<int> mBasePriority;
};
