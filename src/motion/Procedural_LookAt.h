#pragma once

#include "animation/Animation.h"
#include "chore/ChoreResource.h"
#include "containers/DCArray.h"
#include "containers/WeakPtr.h"
#include "core/String.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

#include <cstdint>

class Agent;
class Node;
class PropertySet;
class Procedural_LookAt_Value;
struct ChorePlayContext;

// An animation whose one value (a Procedural_LookAt_Value) turns a joint of an agent, the host
// node, towards a target node, within angle windows (Constraint, in degrees). A chore applies it
// to an agent (operation eMetaOpPlay); its configuration comes from the chore resource's property keys.
//
// Keys of the applied chore resource: "Use Private Node", "Target Agent" ("cam", exactly, for
// the current camera's agent), "Target Agent Node", "Target Agent Node Offset", "Host Agent Node"
// and "Constraints". With the private node, the look-at turns an extra node of the skeleton
// instance put between the host joint and its parent, so the joint keeps its own animation.
//
// The constraints are not a registered member and are not stored. Main thread only.
class Procedural_LookAt : public Animation {
public:
    // One window of allowed yaw (left-right) and pitch (up) angles and the offsets added when it
    // is the chosen one. A window whose maximum equals its minimum limits nothing on its axis.
    //
    // New, Construct and an array element set without a value hold the defaults.
    struct Constraint {
        float mMaxLeftRight = 30.0f;
        float mMinLeftRight = -30.0f;
        float mMaxUp = 35.0f;
        float mMinUp = -20.0f;
        float mLeftRightFixedOffsset = 0.0f;
        float mUpDownFixedOffsset = 0.0f;

        static void RegisterMetaClass(MetaClassDescription* description);
    };

    // No value yet (Create adds one); length 1 second.
    Procedural_LookAt();
    // Everything but the key callbacks, which stay with the source's owner: the property-set
    // pointer, the agent (another weak reference), names, flag, offset, neutral rotation, forced
    // constraint and a constraint array of its own (the source's size and capacity). The values
    // are copies of the source's, and the first one belongs to the copy.
    Procedural_LookAt(const Procedural_LookAt& other);
    Procedural_LookAt& operator=(const Procedural_LookAt&) = delete;
    // Takes its key callbacks off mpProps while its resource is there. The private node stays in
    // the skeleton instance.
    ~Procedural_LookAt() override;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }

    // A new look-at on the engine heap with a new value listed first and owned by it; null when
    // the heap gives no room. Delete it through its description (Delete).
    static Procedural_LookAt* Create();

    // The first value when it is a look-at value (so the look-at can drive it), else null.
    Procedural_LookAt_Value* GetLookAtValue() const;
    // Makes this look-at the owner of its first value, when that is a look-at value.
    void ClaimFirstValue();

    // Key callbacks. The host node's also renames the value: the private node's name
    // (mHostNode + ":procedural look") while mbUsePrivateNode is set, else the joint's.
    void SetUsePrivateNode(bool usePrivateNode) { mbUsePrivateNode = usePrivateNode; }
    void SetTargetAgent(const String* name);
    void SetTargetNode(const String* name);
    void SetTargetOffset(const Vector3* offset);
    void SetHostNode(const String* name);
    void SetConstraints(const DCArray<Constraint>& constraints);

    // The name of the private node of mHostNode.
    String GetPrivateNodeName() const;
    // The node the look-at turns: the private node (made, and put in place when it has no child
    // yet) or the host joint; null without agent, skeleton instance or (without the private
    // node) such a joint.
    Node* GetLookNode();
    // Puts the private node between the host joint and its parent, once, and resets
    // mNeutralRotation. Nothing without agent, skeleton instance or a joint named mHostNode.
    void SetupPrivateNode();
    // The rotation of the look node for this frame; the identity without agent or target.
    Quaternion Solve();
    // The direction from node to point in node's neutral frame: measured with the node's local
    // rotation set to neutral (restored afterwards, the node invalidated both times), so a turn
    // the node already has does not feed back. The eyes measure the same way.
    static Vector3 MeasureFromNeutral(Node& node, const Quaternion& neutral, const Vector3& point);
    // The rotation for a target in direction (the look node's neutral frame: +Z forward, +Y up),
    // within the constraints: a window that holds the angle wins at once, else the nearest
    // (earlier ones win ties); the chosen constraint's offsets are added. mForcedConstraint
    // restricts the choice to that constraint when it indexes one, and is ignored otherwise.
    Quaternion RotationTowards(const Vector3& direction) const;

    // Writes "Properties\\Modules\\module_procedual_look_at.prop" below the game data with the
    // keys' defaults ("Host Agent Node" from the main preferences' "Default LookAt Host Node");
    // false, with a console line, when it cannot be written.
    static bool WriteModuleProperties();

    static void RegisterMetaClass(MetaClassDescription* description);

    // 20: the object's Animation part through the animation's own operation eMetaOpSerialize (so the stored
    // form is exactly an animation's; nothing of the look-at's own fields), then ClaimFirstValue.
    // Answers what the animation's operation answered.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    // 2: nothing; 1.
    static MetaOpResult MetaOperation_Reserved2(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    // 3 (user data: the chore's apply context, ChorePlayContext): ClaimFirstValue; then, with a
    // context, binds the context's agent, the key callbacks on the resource's property set (each
    // called once), puts the private node in place and plays the value under the context's
    // controller. Answers 1.
    static MetaOpResult MetaOperation_Apply(void* object, MetaClassDescription* description,
                                            MetaMemberDescription* member, void* userData);

    ChoreResourceProps mpProps; // where its key callbacks are; the resource is not kept
    WeakPtr<Agent> mpAgent;
    String mHostNode;
    String mTargetAgent; // "cam" (exactly) selects the current camera's agent
    String mTargetNode;
    bool mbUsePrivateNode = true;
    Vector3 mTargetOffset;
    Quaternion mNeutralRotation;
    std::int32_t mForcedConstraint = -1; // the one constraint allowed, or -1 for all
    DCArray<Constraint> mConstraints;
};
META_TYPE_NAME(Procedural_LookAt, "class Procedural_LookAt");
META_TYPE_NAME(Procedural_LookAt::Constraint, "struct Procedural_LookAt::Constraint");
