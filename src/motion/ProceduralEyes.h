#pragma once

#include "animation/Animation.h"
#include "containers/WeakPtr.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

class Agent;
class Procedural_Eyes_Value;

// An animation of three values that turn an agent's eyes towards the current camera, within
// fixed limits (radians). Two values take the mixer's weight, one a fixed weight. Eye animations
// are not stored.
//
// The eyes measure from the joint named like mpEyeValue1, in its neutral frame (+Z forward, +Y
// up), towards the current camera's agent (the world origin without one). Whoever makes the
// eyes names the values after the joints they drive. Main thread only.
class ProceduralEyes : public Animation {
public:
    // The three values, listed in the order of the fields below and owned by the animation;
    // length 1 second. A value the heap gives no room for stays null.
    ProceduralEyes();
    // The agent (another weak reference), limits and weight, and three values of its own copied
    // from the source's (owned by the copy, which the pointers and owners name).
    ProceduralEyes(const ProceduralEyes& other);
    ProceduralEyes& operator=(const ProceduralEyes&) = delete;
    ~ProceduralEyes() override;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }

    // The eye rotation for this frame: yaw within mMaxYaw either side, pitch within
    // -mMaxPitchDown and mMaxPitchUp; the identity without agent, skeleton instance or joint.
    Quaternion Solve();
    // The same for a direction in the joint's neutral frame.
    Quaternion RotationTowards(const Vector3& direction) const;

    static void RegisterMetaClass(MetaClassDescription* description);

    // 20: nothing is read or written; 1.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    // 2: nothing; 1.
    static MetaOpResult MetaOperation_Reserved2(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    // 3 (user data: the chore's apply context, ChorePlayContext): the fixed-weight value takes
    // mFixedWeight; with a context, the eyes bind its agent and play their values under its
    // controller. Answers 1.
    static MetaOpResult MetaOperation_Apply(void* object, MetaClassDescription* description,
                                            MetaMemberDescription* member, void* userData);

    WeakPtr<Agent> mpAgent;
    Procedural_Eyes_Value* mpEyeValue0 = nullptr;
    Procedural_Eyes_Value* mpEyeValue1 = nullptr; // its name picks the joint the eyes measure from
    Procedural_Eyes_Value* mpFixedWeightValue = nullptr;
    float mFixedWeight = 0.1f;
    float mMaxYaw = 0.6981317f;        // 40 degrees either side
    float mMaxPitchUp = 0.6108652f;    // 35 degrees
    float mMaxPitchDown = 0.34906584f; // 20 degrees, as a positive angle
};
META_TYPE_NAME(ProceduralEyes, "class ProceduralEyes");
