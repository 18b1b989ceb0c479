#pragma once

#include "animation/AnimatedValueTarget.h"
#include "animation/AnimationMixer.h"
#include "containers/Ptr.h"
#include "containers/Set.h"
#include "core/LinkedList.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "scene/Agent.h"

#include <cstdint>

class Animation;
class PlaybackController;

// Places an agent's node from two animated transforms instead of letting them act as tracks:
// "absoluteNode", a target transform blended in by its contribution, and "relativeNode", a
// velocity in the agent's own frame integrated over the frame time. Each mixes the values of
// every controller that plays it by priority; a controller's values leave the mixers when it is
// killed (the mover's own kill callback on it).
//
// One mover per agent, object data of the agent's node under the empty name, deleted with the
// node. Every mover is on one global list; those with a mixer are also on a second, in the same
// order, which the engine frame's movers step walks. Main thread only.
class Mover : public AnimatedValueTarget, public ListNode<Mover, 0>, public ListNode<Mover, 1> {
public:
    // Bits of mFlags.
    static constexpr std::uint32_t eCameraAttached = 0x1;
    static constexpr std::uint32_t eWalkAnimated = 0x2; // the walk animator had a forward animation
    static constexpr std::uint32_t eDisabled = 0x4;

    Mover();
    Mover(const Mover&) = delete;
    Mover& operator=(const Mover&) = delete;
    ~Mover() override;

    // The agent's mover, made when absent and create is set; null without an agent or node.
    static Mover* FromAgent(Agent* agent, bool create);
    // What the animation manager asks for an animation it applies: the agent's mover (made when
    // absent), pointed at the agent and watching the controller. Null without agent or node.
    static AnimatedValueTarget* ForAnimation(Agent* agent, Ptr<PlaybackController>& controller, Animation* animation);

    // A different agent: keeps it, eCameraAttached from whether its node has a Camera, and sets
    // (never clears) eWalkAnimated when its walk animator has a forward animation.
    void SetAgent(const Ptr<Agent>& agent);
    // Watches the controller once: its kill takes its values out of the mixers.
    bool AddController(const Ptr<PlaybackController>& controller);
    // "absoluteNode" and "relativeNode" values of type Transform join their mixer under the
    // controller (weight 1), made when first needed; anything else is ignored. Answers true.
    bool AddAnimatedValue(Ptr<PlaybackController>& controller, AnimationValueInterfaceBase* value,
                          Route route) override;
    void OnControllerKilled(PlaybackController* controller);
    void RemoveAllControllers();

    // Moves the node by the frame: relative motion when dt > 0, then the absolute placement
    // (skipped in a stop-motion scene unless the agent has a camera or walk animation). A
    // disabled mover does nothing.
    void Update(float dt);
    static void UpdateAll(float dt);

    static const LinkedList<Mover, 0>& AllMovers();
    static void RegisterMetaClass(MetaClassDescription* description);

    void SetEnabled(bool enabled);
    bool IsEnabled() const { return (mFlags & eDisabled) == 0; }

    std::uint32_t mFlags = 0;
    Ptr<Agent> mpAgent;
    // Owned; made on first use.
    AnimationMixer<Transform>* mpAbsoluteMixer = nullptr;
    AnimationMixer<Transform>* mpRelativeMixer = nullptr;
    Set<Ptr<PlaybackController>> mControllers;

private:
    // Joins the list of movers with a mixer at its place in creation order.
    void JoinMixing();

    // Creation order: most agents get a mover that never gets a mixer, and the frame walks only
    // the others, in the order of the whole list.
    std::uint64_t mSerial = 0;
};
META_TYPE_NAME(Mover, "class Mover");
