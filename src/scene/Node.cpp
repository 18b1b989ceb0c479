#include "scene/Node.h"

#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"
#include "scene/Agent.h"

#include <vector>

namespace {

MemoryPool& NodePool() {
    return GetClassPool<Node, kNodePool>();
}

} // namespace

// NodeListener -------------------------------------------------------------------------------------

NodeListener::~NodeListener() {
    DetachFromNode();
}

void NodeListener::DetachFromNode() {
    if (mpNode != nullptr)
        mpNode->RemoveListener(this);
}

// Life ----------------------------------------------------------------------------------------------

void PtrModifyRefCount(Node* node, int delta) {
    NodeAdjustRefCount(node, delta);
}

void NodeAdjustRefCount(Node* node, int delta) {
    if (node == nullptr)
        return;
    node->mRefCount += delta;
    if (node->mRefCount <= 0)
        delete node;
}

void* Node::operator new(std::size_t) noexcept {
    return NodePool().Alloc(sizeof(Node), "Node");
}

void Node::operator delete(void* memory) noexcept {
    if (memory != nullptr)
        NodePool().Free(memory);
}

Ptr<Node> Node::Create() {
    return Ptr<Node>(new Node());
}

Node::~Node() {
    if (mpParent != nullptr)
        Detach(false);
    // Children become roots at their old local values.
    while (mpFirstChild != nullptr)
        mpFirstChild->Detach(false);
    // Unhooked without being told: the node is going, not changing.
    while (NodeListener* listener = mpFirstListener) {
        mpFirstListener = listener->mpNext;
        listener->mpNode = nullptr;
        listener->mpNext = nullptr;
    }
    mpAgent = nullptr;
    // ObjOwner deletes the data records.
}

Ptr<Agent> Node::GetAgent() const {
    return Ptr<Agent>(mpAgent);
}

// World transform ------------------------------------------------------------------------------------

const Transform& Node::GetGlobalTransform() {
    UpdateGlobalTransform();
    return mGlobalTransform;
}

void Node::UpdateGlobalTransform() {
    if (IsGlobalValid())
        return;
    // The stale nodes from here up to the first valid ancestor (or the root); the invariant
    // says everything above that one is valid too. Computed top down, without recursion. Main
    // thread only, and nothing here calls out, so one buffer serves every query.
    static std::vector<Node*> sChain;
    sChain.clear();
    for (Node* node = this; node != nullptr && !node->IsGlobalValid(); node = node->mpParent)
        sChain.push_back(node);
    for (auto it = sChain.rbegin(); it != sChain.rend(); ++it) {
        Node* node = *it;
        if (node->mpParent == nullptr) {
            node->mGlobalTransform = Transform(node->mLocalRotation, node->mLocalPosition);
        } else {
            const Transform& parent = node->mpParent->mGlobalTransform;
            node->mGlobalTransform.mRot = parent.mRot * node->mLocalRotation;
            node->mGlobalTransform.mTrans = parent.mTrans + node->mLocalPosition * parent.mRot;
        }
        node->mFlags |= kFlagGlobalValid;
    }
}

void Node::CallListeners() {
    for (NodeListener* listener = mpFirstListener; listener != nullptr;) {
        NodeListener* next = listener->mpNext;
        listener->NodeInvalidated();
        listener = next;
    }
}

Node* Node::NextOutside(Node* node, const Node* root) {
    while (node != root) {
        if (node->mpNextSibling != nullptr)
            return node->mpNextSibling;
        node = node->mpParent;
    }
    return nullptr;
}

void Node::Invalidate() {
    if (!IsGlobalValid())
        return;
    // Pre-order over the subtree, first child first, skipping subtrees whose root is stale:
    // the order the recursive definition gives, without its depth limit.
    Node* node = this;
    while (node != nullptr) {
        node->mFlags &= ~kFlagGlobalValid;
        node->CallListeners();
        Node* next = node->mpFirstChild != nullptr ? node->mpFirstChild : NextOutside(node, this);
        while (next != nullptr && !next->IsGlobalValid())
            next = NextOutside(next, this);
        node = next;
    }
}

// Hierarchy --------------------------------------------------------------------------------------------

void Node::Unlink() {
    if (mpPrevSibling != nullptr) {
        mpPrevSibling->mpNextSibling = mpNextSibling;
        if (mpNextSibling != nullptr)
            mpNextSibling->mpPrevSibling = mpPrevSibling;
    } else {
        mpParent->mpFirstChild = mpNextSibling;
        if (mpNextSibling != nullptr)
            mpNextSibling->mpPrevSibling = nullptr;
    }
    mpPrevSibling = nullptr;
    mpNextSibling = nullptr;
    mpParent = nullptr;
}

void Node::Detach(bool keepWorld) {
    if (mpParent == nullptr)
        return;
    Transform world;
    if (keepWorld)
        world = GetGlobalTransform();
    Unlink();
    if (!keepWorld) {
        Invalidate();
        return;
    }
    mLocalPosition = world.mTrans;
    Invalidate();
    mLocalRotation = world.mRot;
    Invalidate();
}

bool Node::AttachTo(Node* parent, bool keepWorld) {
    if (parent == nullptr)
        return false;
    for (const Node* ancestor = parent; ancestor != nullptr; ancestor = ancestor->mpParent) {
        if (ancestor == this)
            return false;
    }
    if (mpParent != nullptr)
        Detach(keepWorld);
    Transform start;
    if (keepWorld)
        start = GetGlobalTransform();

    mpParent = parent;
    mpPrevSibling = nullptr;
    mpNextSibling = parent->mpFirstChild;
    if (mpNextSibling != nullptr)
        mpNextSibling->mpPrevSibling = this;
    parent->mpFirstChild = this;

    if (IsGlobalValid())
        Invalidate();
    if (keepWorld) {
        const Transform& frame = parent->GetGlobalTransform();
        const Quaternion inverse = frame.mRot.Conjugate();
        mLocalPosition = (start.mTrans - frame.mTrans) * inverse;
        Invalidate();
        mLocalRotation = inverse * start.mRot;
        Invalidate();
    }
    return true;
}

void Node::FacePosition(const Vector3& worldPoint) {
    Vector3 point = worldPoint;
    if (mpParent != nullptr) {
        const Transform& frame = mpParent->GetGlobalTransform();
        point = (worldPoint - frame.mTrans) * frame.mRot.Conjugate();
    }
    Vector3 direction = point - mLocalPosition;
    const float length = Length(direction);
    if (length >= 1e-20f)
        direction /= length;
    // SetDirection leaves the identity for anything but a unit direction (the zero vector too).
    Quaternion rotation;
    rotation.SetDirection(direction);
    mLocalRotation = rotation;
    Invalidate();
}

Node* Node::NextInForest(const Node* start, Node* current) {
    if (current->mpFirstChild != nullptr)
        return current->mpFirstChild;
    // Up until a node with a later sibling; the walk ends on start's own level, whose later
    // siblings are the last part of the forest.
    for (Node* node = current;;) {
        if (node->mpNextSibling != nullptr)
            return node->mpNextSibling;
        if (node->mpParent == start->mpParent)
            return nullptr;
        node = node->mpParent;
    }
}

Node* Node::FindInForest(const Symbol& name) {
    for (Node* node = this; node != nullptr; node = NextInForest(this, node)) {
        if (node->mName == name)
            return node;
    }
    return nullptr;
}

bool Node::ContainsInForest(const Node* wanted) {
    for (Node* node = this; node != nullptr; node = NextInForest(this, node)) {
        if (node == wanted)
            return true;
    }
    return false;
}

// Listeners --------------------------------------------------------------------------------------------

void Node::AddListener(NodeListener* listener) {
    if (listener == nullptr)
        return;
    listener->DetachFromNode();
    listener->mpNext = mpFirstListener;
    listener->mpNode = this;
    mpFirstListener = listener;
}

void Node::RemoveListener(NodeListener* listener) {
    for (NodeListener** link = &mpFirstListener; *link != nullptr; link = &(*link)->mpNext) {
        if (*link == listener) {
            *link = listener->mpNext;
            listener->mpNode = nullptr;
            listener->mpNext = nullptr;
            return;
        }
    }
}
