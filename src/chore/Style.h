#pragma once

#include "animation/AnimatedValueTarget.h"
#include "containers/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "playback/PlaybackController.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"

#include <cstddef>
#include <vector>

class Agent;
class AnimationValueInterfaceBase;

// The acting style of an agent: the record the style module attaches to the agent's node (under
// the empty Symbol) and the animated values that target the style (kValueStyleTarget), held per
// controller until that controller's values are removed.
//
// The animation manager reaches it as the agent's style target (AnimationHooks::mpFindStyle).
// The record dies with the agent's node, so the agent pointer is not counted. Main thread only.
class Style : public AnimatedValueTarget {
public:
    // One value handed to the style, with the controller that plays it.
    struct AnimatedValue {
        Ptr<PlaybackController> mpController;
        AnimationValueInterfaceBase* mpValue = nullptr;
    };

    Style() = default;
    Style(const Style&) = delete;
    Style& operator=(const Style&) = delete;
    ~Style() override = default;

    // Typed entries New and Delete (attached records are made and freed through them); no
    // members, no stored form.
    static void RegisterMetaClass(MetaClassDescription* description);

    // The style module's attach step: when the agent has the module (its runtime set inherits
    // "module_style.prop"), the agent's node gets a Style, unless it has one already.
    static void SetupAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile);
    // The Style attached to the agent's node, or null; never created here.
    static Style* FindOnAgent(Agent* agent);

    // Takes the value under the controller. False, with nothing taken, for a null controller or
    // value, or a value the style already holds under that controller.
    bool AddAnimatedValue(Ptr<PlaybackController>& controller, AnimationValueInterfaceBase* value);
    // The animation manager's way in: every route goes to AddAnimatedValue.
    bool AddAnimatedValue(Ptr<PlaybackController>& controller, AnimationValueInterfaceBase* value,
                          Route route) override;
    // Lets go every value held under the controller (the controller's kill).
    void RemoveAnimatedValues(PlaybackController* controller) override;

    int GetAnimatedValueCount() const { return static_cast<int>(mAnimatedValues.size()); }
    const AnimatedValue& GetAnimatedValue(int index) const { return mAnimatedValues[static_cast<std::size_t>(index)]; }
    // The first value of that name from the head, or null.
    AnimationValueInterfaceBase* FindAnimatedValue(const Symbol& name) const;

    Agent* GetAgent() const { return mpAgent; }

    // Process-wide idle switches, false at start and kept across engine restarts. Persistent
    // behaviour: the style idles take their persistent course when idles change; nothing turns
    // it off again. Manual control: the style idle code leaves an agent's "Style Idles On" key
    // to the scripts; turning it on also turns persistent behaviour on, turning it off leaves
    // that as it is. Main thread only.
    static void SetIdleUsePersistentBehavior(bool on);
    static void SetIdleManualControl(bool on);
    static bool IdleUsePersistentBehavior;
    static bool IdleManualControl;

private:
    Agent* mpAgent = nullptr;
    std::vector<AnimatedValue> mAnimatedValues;
};
META_TYPE_NAME(Style, "class Style");

// The lip sync of an agent: the record the lip-sync module attaches to the agent's node (under
// the empty Symbol). It keeps only its agent so far; what speaks through it comes with the
// voice and phoneme playback. Dies with the agent's node. Main thread only.
class LipSync {
public:
    LipSync() = default;
    LipSync(const LipSync&) = delete;
    LipSync& operator=(const LipSync&) = delete;
    ~LipSync() = default;

    static void RegisterMetaClass(MetaClassDescription* description);

    // The lip-sync module's attach step: when the agent's runtime set inherits
    // "module_lipsync.prop", the agent's node gets a LipSync, unless it has one already.
    static void SetupAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile);
    static LipSync* FindOnAgent(Agent* agent);

    Agent* GetAgent() const { return mpAgent; }

private:
    Agent* mpAgent = nullptr;
};
META_TYPE_NAME(LipSync, "class LipSync");
