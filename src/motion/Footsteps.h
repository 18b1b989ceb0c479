#pragma once

#include "containers/DCArray.h"
#include "containers/Ptr.h"
#include "core/Periodic.h"
#include "core/String.h"
#include "core/math/Vector3.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "resources/Handle.h"

#include <cstdint>
#include <vector>

class Agent;
class Node;
class PlaybackController;
class PropertySet;

// What footsteps ask of the sound library, which sits above this one: every hook is set by
// media's InstallMediaHooks. Each null hook: that part does nothing (no sound list is read,
// nothing opens or plays).
//
// Set on the main thread while no job worker runs; read on the main thread.
struct FootStepSoundHooks {
    // The type of the "Footsteps - Sound files" value: an array of sound handles.
    MetaClassDescription* (*mpSoundListType)() = nullptr;
    // The handles of a value of that type, in order.
    void (*mpReadSoundList)(const void* value, std::vector<HandleBase>& out) = nullptr;
    // The sound's length in seconds.
    float (*mpGetLength)(const HandleBase& sound) = nullptr;
    // Opens the sound's back end and marks it to be loaded whole.
    void (*mpOpen)(const HandleBase& sound) = nullptr;
    // Closes the sound's back end.
    void (*mpClose)(const HandleBase& sound) = nullptr;
    // A new sound of the resource bound to the controller and owned by it; false when none could
    // be made.
    bool (*mpAttachSound)(PlaybackController* controller, const HandleBase& sound) = nullptr;

    // Each hook by name with whether it is set, for the start-up check.
    template <class Visit> void ForEach(Visit&& visit) const {
        visit("mpSoundListType", mpSoundListType != nullptr);
        visit("mpReadSoundList", mpReadSoundList != nullptr);
        visit("mpGetLength", mpGetLength != nullptr);
        visit("mpOpen", mpOpen != nullptr);
        visit("mpClose", mpClose != nullptr);
        visit("mpAttachSound", mpAttachSound != nullptr);
    }
};
static_assert(sizeof(FootStepSoundHooks) == 6 * sizeof(void (*)()), "a new hook needs its line in ForEach");
const FootStepSoundHooks& GetFootStepSoundHooks();
void SetFootStepSoundHooks(const FootStepSoundHooks& hooks);

// The footsteps of one agent (module "footsteps"), object data of the agent's node under the
// empty name: it watches foot nodes and plays the next sound of its list whenever a foot touches
// down (its height in the agent's frame falls below the minimum after having risen above the
// maximum). With a walk animator and "Footsteps - Use Walk Animator", feet only count while the
// walk cycle plays at 0.9 or more, so idles do not click. Main thread only.
class FootSteps : public Periodic {
public:
    static constexpr const char* kModuleFileName = "module_footsteps.prop";
    // Feet do not count while the walk cycle plays below this.
    static constexpr float kWalkContributionNeeded = 0.9f;
    // Frames shorter than this (paused, frozen scene) detect nothing.
    static constexpr float kSmallestStep = 0.000001f;

    // One watched foot.
    struct FootStepMonitor {
        // Places the foot in the agent's frame; the foot counts as up.
        void SetNode(const Ptr<Node>& node);
        // One frame: whether the foot touched down.
        bool Update();
        // The foot's place in its agent's frame.
        Vector3 LocalPosition() const;

        Ptr<Node> mpNode;
        Ptr<Agent> mpAgent;
        float mMinHeight = 0.05f;
        float mMaxHeight = 0.075f;
        bool mbFootDown = false;
        Vector3 mLocalPos;
    };

    FootSteps();
    // Member-wise; the copy is on the frame list too and binds no keys.
    FootSteps(const FootSteps& other);
    FootSteps& operator=(const FootSteps&) = delete;
    // Removes its key callbacks and closes the sounds that are loaded.
    ~FootSteps() override;

    static void RegisterMetaClass(MetaClassDescription* description);

    // Writes the module file with every key's default into the game-data folder.
    static bool WriteModuleProperties();
    // Makes the footsteps of an agent whose runtime set inherits the module file.
    static void AttachToAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile);

    // Binds the agent's keys and fires them once.
    void SetAgent(const Ptr<Agent>& agent);
    Ptr<Agent> GetAgent() const { return mpAgent; }

    void PeriodicCall() override;
    void PlayFootstep();

    // Key callbacks.
    void SetSoundFiles(const std::vector<HandleBase>& sounds);
    void SetVolumeAdjust(float value) { mVolumeAdjust = value; }
    void SetMinHeight(float value);
    void SetMaxHeight(float value);
    void SetUseWalkAnimator(bool value) { mbUseWalkAnimator = value; }
    void SetPreload(bool value);
    void SetFootNodes(const DCArray<String>& names);
    void ResetSoundOrder();

    Ptr<Agent> mpAgent;
    bool mbUseWalkAnimator = true;
    bool mbPreload = false;
    std::int32_t mNextSound = 0;
    float mVolumeAdjust = 0.5f;
    float mMinHeight = 0.05f;
    float mMaxHeight = 0.075f;
    DCArray<int> mSoundOrder;
    DCArray<String> mFootNodeNames;
    std::vector<HandleBase> mSounds;
    std::vector<FootStepMonitor> mMonitors;
};
META_TYPE_NAME(FootSteps, "class FootSteps");
