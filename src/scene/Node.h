#pragma once

#include "containers/ObjOwner.h"
#include "containers/Ptr.h"
#include "core/Symbol.h"
#include "core/math/Quaternion.h"
#include "core/math/Transform.h"
#include "core/math/Vector3.h"

#include <cstddef>
#include <cstdint>

class Agent;
class Node;

// Something that must hear when a node's world transform goes stale (cameras, lights). It
// listens to at most one node; destroying it takes it off that node.
class NodeListener {
public:
    NodeListener() = default;
    // A copy listens to nothing: the list links belong to the original.
    NodeListener(const NodeListener&) {}
    NodeListener& operator=(const NodeListener&) { return *this; }
    virtual ~NodeListener();

    // Called by Node::Invalidate while the node goes stale. It may remove this listener from
    // its node, but not other listeners of the same node.
    virtual void NodeInvalidated() {}

    // Stops listening (nothing when it listens to no node).
    void DetachFromNode();

    Node* mpNode = nullptr;
    NodeListener* mpNext = nullptr;
};

// A scene-graph node: a local rotation and position (no scale) relative to its parent, the
// world transform cached under a valid bit, children in a first-child / next-sibling tree
// (newest child first), listeners told when the world transform goes stale, and, as an
// ObjOwner, the data records of the agent modules.
//
// The valid bit of a node is only set when those of all its ancestors are. Whoever writes
// mLocalPosition or mLocalRotation calls Invalidate afterwards; world transforms are computed
// on request only.
//
// Life: from the pool "Node" (5,120 in its first block, growing by 1,024); counted by Ptr<Node>, deleted when the count
// drops to 0. Main thread only; nothing locks.
class Node : public ObjOwner {
public:
    static constexpr std::uint32_t kFlagGlobalValid = 0x1;

    ~Node() override;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;

    // A new root with identity transforms, stale, holding one reference (the result's). Null
    // only when no memory could be had.
    static Ptr<Node> Create();

    void SetAgent(Agent* agent) { mpAgent = agent; }
    // The owning agent, or empty for a node of no agent.
    Ptr<Agent> GetAgent() const;

    // The world transform, computed when stale (and every stale ancestor with it). Works
    // without recursion, so a chain of any depth is safe.
    const Transform& GetGlobalTransform();
    void UpdateGlobalTransform();

    // Clears the valid bit of this node and of its subtree, telling each node's listeners (most
    // recently added first) as its bit goes; a node already stale is skipped with its subtree.
    void Invalidate();

    // Puts the node at the front of the parent's children. keepWorld: the node keeps its place
    // in the world (its local transform becomes relative to the parent); otherwise its local
    // transform stays and now counts from the parent. Refused (false, nothing changed) for a
    // null parent, the node itself or one of its descendants, which would close a loop.
    bool AttachTo(Node* parent, bool keepWorld);
    // Makes the node a root. keepWorld: its local transform becomes its old world transform;
    // otherwise the local values stay and now count from the world origin. Nothing for a root.
    void Detach(bool keepWorld);

    // Turns the node (pitch and yaw, no roll) so that its local +z points at the world point.
    // A point at the node's own position gives the identity rotation.
    void FacePosition(const Vector3& worldPoint);

    // Depth first over this node, its descendants and its later siblings with theirs: the first
    // node with the name / whether node is met.
    Node* FindInForest(const Symbol& name);
    bool ContainsInForest(const Node* node);

    // Pushes the listener to the front (taking it from the node it listened to before).
    void AddListener(NodeListener* listener);
    // Unlinks the listener; one not in the list is left alone.
    void RemoveListener(NodeListener* listener);

    int GetRefCount() const { return mRefCount; }
    bool IsGlobalValid() const { return (mFlags & kFlagGlobalValid) != 0; }

    Symbol mName;
    std::uint32_t mFlags = 0;
    Quaternion mLocalRotation;
    Vector3 mLocalPosition;
    Transform mGlobalTransform;
    std::int32_t mRefCount = 0;
    Agent* mpAgent = nullptr;
    Node* mpParent = nullptr;
    Node* mpFirstChild = nullptr;
    Node* mpPrevSibling = nullptr;
    Node* mpNextSibling = nullptr;
    NodeListener* mpFirstListener = nullptr;

private:
    Node() = default;

    // The next node of a depth-first walk after the subtree of node, within root's subtree;
    // null when the walk is done.
    static Node* NextOutside(Node* node, const Node* root);
    // The next node of a walk over node's forest (node, its descendants, its later siblings
    // and theirs), starting from current.
    static Node* NextInForest(const Node* start, Node* current);
    void CallListeners();
    void Unlink();
};

// Ptr<Node> counts: a node whose count drops to 0 is deleted.
void PtrModifyRefCount(Node* node, int delta);
// The same for callers that hold a node without a Ptr.
void NodeAdjustRefCount(Node* node, int delta);
