#include "scene/Node.h"

#include "TransformMath.h"
#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"
#include "scene/LightType.h"
#include "testsupport/FreshPoolSlots.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr double kHalfPi = 1.5707963267948966;

// Records the order in which listeners hear of invalidation.
class RecordingListener : public NodeListener {
public:
    RecordingListener(std::vector<std::string>* calls, std::string name) : mpCalls(calls), mName(std::move(name)) {}
    void NodeInvalidated() override { mpCalls->push_back(mName); }

private:
    std::vector<std::string>* mpCalls;
    std::string mName;
};

// A node placed at the given local values.
Ptr<Node> MakeNode(const Vector3& position = Vector3(), const Quaternion& rotation = Quaternion()) {
    Ptr<Node> node = Node::Create();
    node->mLocalPosition = position;
    node->mLocalRotation = rotation;
    node->Invalidate();
    return node;
}

} // namespace

TEST(Node, AChildOfARootTurnedAboutYIsPlacedAlongTheParentsTurnedAxes) {
    // The 90 degree turn about y of the worked example: (1, 0, 0) becomes (0, 0, -1).
    Ptr<Node> root = MakeNode(Vector3(5.0f, 1.0f, 2.0f), Quaternion(0.0f, 0.7071068f, 0.0f, 0.7071068f));
    Ptr<Node> child = MakeNode(Vector3(1.0f, 0.0f, 0.0f));
    ASSERT_TRUE(child->AttachTo(root.Get(), false));

    const Transform& world = child->GetGlobalTransform();
    ExpectNear(world.mTrans, VecD{5.0, 1.0, 1.0}, 1e-6);
    ExpectSameRotation(world.mRot, ToD(root->mLocalRotation), 1e-7);
}

// Three nodes under a turned root: each world rotation is the parent's world rotation times the
// local one, each world position the parent's plus the local position turned by the parent.
TEST(Node, AChainUnderATurnedRootComposesRotationsAndTurnedOffsets) {
    const Quaternion rotations[4] = {
        AxisAngle(Vector3(0.0f, 1.0f, 0.0f), 0.7), AxisAngle(Vector3(1.0f, 0.0f, 0.0f), 0.4),
        AxisAngle(Vector3(1.0f, 2.0f, 3.0f), -1.1), AxisAngle(Vector3(0.0f, 0.0f, 1.0f), 2.5)};
    const Vector3 positions[4] = {Vector3(3.0f, -1.0f, 2.0f), Vector3(0.0f, 2.0f, 0.0f), Vector3(1.5f, 0.0f, -0.5f),
                                  Vector3(-2.0f, 1.0f, 4.0f)};
    Ptr<Node> nodes[4];
    for (int i = 0; i < 4; ++i) {
        nodes[i] = MakeNode(positions[i], rotations[i]);
        if (i > 0) {
            ASSERT_TRUE(nodes[i]->AttachTo(nodes[i - 1].Get(), false));
        }
    }

    QuatD rotation = ToD(rotations[0]);
    VecD position = ToD(positions[0]);
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        position = Add(position, Rotate(rotation, ToD(positions[i])));
        rotation = Mul(rotation, ToD(rotations[i]));
        // Asked leaf first, so the stale chain above is brought up to date on the way.
        const Transform& world = nodes[i]->GetGlobalTransform();
        ExpectNear(world.mTrans, position, 1e-5);
        ExpectSameRotation(world.mRot, rotation, 1e-6);
    }
}

TEST(Node, MovingTheRootOfADeepChainIsSeenAtItsLeafWithoutRecursion) {
    // Deeper than any stack would take one frame per node.
    constexpr int kDepth = 20000;
    std::vector<Ptr<Node>> chain;
    chain.reserve(kDepth);
    chain.push_back(MakeNode());
    for (int i = 1; i < kDepth; ++i)
        chain.push_back(MakeNode(Vector3(0.0f, 1.0f, 0.0f)));
    // Bottom up, so each new parent is still a root and the loop check stays short.
    for (int i = kDepth - 1; i > 0; --i)
        ASSERT_TRUE(chain[static_cast<std::size_t>(i)]->AttachTo(chain[static_cast<std::size_t>(i - 1)].Get(), false));
    EXPECT_EQ(chain.back()->GetGlobalTransform().mTrans.y, float(kDepth - 1));

    chain.front()->mLocalPosition = Vector3(0.0f, -1.0f, 0.0f);
    chain.front()->Invalidate();
    EXPECT_FALSE(chain.back()->IsGlobalValid());
    EXPECT_EQ(chain.back()->GetGlobalTransform().mTrans.y, float(kDepth - 2));
    // Released root first: each node is freed by its parent's last reference going.
    chain.clear();
}

struct AttachCase {
    const char* mpName;
    bool mbKeepWorld;
    bool mbFromAnotherParent;
};

class NodeAttach : public testing::TestWithParam<AttachCase> {};

TEST_P(NodeAttach, KeepWorldKeepsThePlaceInTheWorldOtherwiseTheLocalValues) {
    const AttachCase& c = GetParam();
    Ptr<Node> parent = MakeNode(Vector3(2.0f, -3.0f, 1.0f), AxisAngle(Vector3(1.0f, 1.0f, 0.0f), 1.2));
    Ptr<Node> oldParent = MakeNode(Vector3(-1.0f, 0.5f, 7.0f), AxisAngle(Vector3(0.0f, 0.0f, 1.0f), -0.6));
    Ptr<Node> node = MakeNode(Vector3(0.5f, 4.0f, -2.0f), AxisAngle(Vector3(0.0f, 1.0f, 0.0f), 0.3));
    if (c.mbFromAnotherParent) {
        ASSERT_TRUE(node->AttachTo(oldParent.Get(), false));
    }
    const Transform worldBefore = node->GetGlobalTransform();
    const Vector3 localPosition = node->mLocalPosition;
    const Quaternion localRotation = node->mLocalRotation;

    ASSERT_TRUE(node->AttachTo(parent.Get(), c.mbKeepWorld));
    EXPECT_EQ(node->mpParent, parent.Get());
    const Transform& worldAfter = node->GetGlobalTransform();
    if (c.mbKeepWorld) {
        ExpectNear(worldAfter.mTrans, ToD(worldBefore.mTrans), 1e-5);
        ExpectSameRotation(worldAfter.mRot, ToD(worldBefore.mRot), 1e-5);
    } else {
        EXPECT_EQ(node->mLocalPosition, localPosition);
        EXPECT_EQ(node->mLocalRotation, localRotation);
        ExpectNear(worldAfter.mTrans,
                   Add(ToD(parent->mLocalPosition), Rotate(ToD(parent->mLocalRotation), ToD(localPosition))), 1e-5);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NodeAttach,
                         testing::Values(AttachCase{"KeepWorldFromTheRoot", true, false},
                                         AttachCase{"KeepWorldFromAnotherParent", true, true},
                                         AttachCase{"KeepLocalFromTheRoot", false, false},
                                         AttachCase{"KeepLocalFromAnotherParent", false, true}),
                         [](const testing::TestParamInfo<AttachCase>& param) { return param.param.mpName; });

TEST(Node, DetachingWithoutKeepWorldAfterTheParentMovedJumpsToTheLocalValues) {
    Ptr<Node> parent = MakeNode(Vector3(10.0f, 0.0f, 0.0f));
    Ptr<Node> node = MakeNode(Vector3(1.0f, 2.0f, 3.0f));
    node->AttachTo(parent.Get(), false);
    parent->mLocalPosition = Vector3(20.0f, 0.0f, 0.0f);
    parent->Invalidate();
    EXPECT_EQ(node->GetGlobalTransform().mTrans, Vector3(21.0f, 2.0f, 3.0f));

    node->Detach(false);
    EXPECT_EQ(node->mpParent, nullptr);
    EXPECT_EQ(parent->mpFirstChild, nullptr);
    EXPECT_EQ(node->GetGlobalTransform().mTrans, Vector3(1.0f, 2.0f, 3.0f));
}

TEST(Node, DetachingWithKeepWorldMakesTheWorldTransformLocal) {
    Ptr<Node> parent = MakeNode(Vector3(10.0f, 0.0f, 0.0f), AxisAngle(Vector3(0.0f, 1.0f, 0.0f), kHalfPi));
    Ptr<Node> node = MakeNode(Vector3(1.0f, 0.0f, 0.0f));
    node->AttachTo(parent.Get(), false);
    const Transform world = node->GetGlobalTransform();
    node->Detach(true);
    EXPECT_EQ(node->mLocalPosition, world.mTrans);
    EXPECT_EQ(node->mLocalRotation, world.mRot);
    EXPECT_EQ(node->GetGlobalTransform(), world);
}

TEST(Node, ChildrenAreListedNewestFirstAndUnlinkFromAnyPlace) {
    Ptr<Node> parent = MakeNode();
    Ptr<Node> a = MakeNode(), b = MakeNode(), c = MakeNode();
    a->AttachTo(parent.Get(), false);
    b->AttachTo(parent.Get(), false);
    c->AttachTo(parent.Get(), false);
    EXPECT_EQ(parent->mpFirstChild, c.Get());
    EXPECT_EQ(c->mpNextSibling, b.Get());
    EXPECT_EQ(b->mpNextSibling, a.Get());
    EXPECT_EQ(a->mpNextSibling, nullptr);
    EXPECT_EQ(a->mpPrevSibling, b.Get());

    b->Detach(false);
    EXPECT_EQ(c->mpNextSibling, a.Get());
    EXPECT_EQ(a->mpPrevSibling, c.Get());
    c->Detach(false);
    EXPECT_EQ(parent->mpFirstChild, a.Get());
    EXPECT_EQ(a->mpPrevSibling, nullptr);
}

TEST(Node, AttachingUnderItselfOrADescendantIsRefused) {
    Ptr<Node> root = MakeNode(Vector3(1.0f, 0.0f, 0.0f));
    Ptr<Node> child = MakeNode(Vector3(0.0f, 1.0f, 0.0f));
    Ptr<Node> grandchild = MakeNode(Vector3(0.0f, 0.0f, 1.0f));
    child->AttachTo(root.Get(), false);
    grandchild->AttachTo(child.Get(), false);

    EXPECT_FALSE(root->AttachTo(grandchild.Get(), true));
    EXPECT_FALSE(root->AttachTo(root.Get(), false));
    EXPECT_FALSE(root->AttachTo(nullptr, false));
    EXPECT_EQ(root->mpParent, nullptr);
    EXPECT_EQ(grandchild->mpFirstChild, nullptr);
    EXPECT_EQ(grandchild->GetGlobalTransform().mTrans, Vector3(1.0f, 1.0f, 1.0f));
}

TEST(Node, InvalidationTellsListenersNewestFirstThroughTheSubtreeAndSkipsStaleParts) {
    std::vector<std::string> calls;
    Ptr<Node> root = MakeNode(), left = MakeNode(), right = MakeNode(), leaf = MakeNode();
    right->AttachTo(root.Get(), false);
    left->AttachTo(root.Get(), false); // first child
    leaf->AttachTo(left.Get(), false);
    RecordingListener rootOld(&calls, "root-old"), rootNew(&calls, "root-new"), leftL(&calls, "left"),
        leafL(&calls, "leaf"), rightL(&calls, "right");
    root->AddListener(&rootOld);
    root->AddListener(&rootNew);
    left->AddListener(&leftL);
    leaf->AddListener(&leafL);
    right->AddListener(&rightL);

    leaf->GetGlobalTransform();
    right->GetGlobalTransform();
    root->Invalidate();
    EXPECT_EQ(calls, (std::vector<std::string>{"root-new", "root-old", "left", "leaf", "right"}));

    // Already stale: nothing is told.
    calls.clear();
    root->Invalidate();
    leaf->Invalidate();
    EXPECT_TRUE(calls.empty());

    // Only the part brought up to date hears of the next change.
    right->GetGlobalTransform();
    calls.clear();
    root->Invalidate();
    EXPECT_EQ(calls, (std::vector<std::string>{"root-new", "root-old", "right"}));
}

TEST(Node, ListenersMoveBetweenNodesAndLeaveWhenEitherGoes) {
    std::vector<std::string> calls;
    Ptr<Node> first = MakeNode(), second = MakeNode();
    RecordingListener listener(&calls, "l");
    first->AddListener(&listener);
    second->AddListener(&listener);
    EXPECT_EQ(first->mpFirstListener, nullptr);
    EXPECT_EQ(listener.mpNode, second.Get());

    RecordingListener stranger(&calls, "s");
    second->RemoveListener(&stranger);
    EXPECT_EQ(second->mpFirstListener, &listener);

    {
        RecordingListener shortLived(&calls, "short");
        second->AddListener(&shortLived);
    }
    EXPECT_EQ(second->mpFirstListener, &listener);

    // The node goes: its listeners are unhooked, not told.
    second->GetGlobalTransform();
    second = nullptr;
    EXPECT_EQ(listener.mpNode, nullptr);
    EXPECT_EQ(listener.mpNext, nullptr);
    EXPECT_TRUE(calls.empty());
}

TEST(Node, FacingItsOwnPositionGivesTheIdentityAndFacingAPointTurnsPlusZToIt) {
    Ptr<Node> node = MakeNode(Vector3(1.0f, 2.0f, 3.0f), AxisAngle(Vector3(1.0f, 0.0f, 0.0f), 0.5));
    node->FacePosition(Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(node->mLocalRotation, Quaternion());

    // Under a parent that is only moved, the point is taken into its frame first.
    Ptr<Node> parent = MakeNode(Vector3(2.0f, 0.0f, 0.0f));
    node->AttachTo(parent.Get(), false);
    node->FacePosition(Vector3(3.0f, 2.0f, 3.0f));
    EXPECT_EQ(node->mLocalRotation, Quaternion());

    node->GetGlobalTransform();
    node->FacePosition(Vector3(13.0f, 2.0f, 3.0f));
    EXPECT_FALSE(node->IsGlobalValid());
    ExpectNear(Vector3(0.0f, 0.0f, 1.0f) * node->mLocalRotation, VecD{1.0, 0.0, 0.0}, 1e-6);
}

TEST(Node, ForestSearchCoversDescendantsAndLaterSiblingsOnly) {
    Ptr<Node> parent = MakeNode();
    Ptr<Node> early = MakeNode(), start = MakeNode(), later = MakeNode(), deep = MakeNode(), inside = MakeNode();
    early->mName = Symbol("early");
    later->mName = Symbol("later");
    deep->mName = Symbol("deep");
    inside->mName = Symbol("inside");
    early->AttachTo(parent.Get(), false);
    later->AttachTo(parent.Get(), false);
    start->AttachTo(parent.Get(), false); // children: start, later, early
    deep->AttachTo(later.Get(), false);
    inside->AttachTo(start.Get(), false);

    EXPECT_EQ(start->FindInForest(Symbol("inside")), inside.Get());
    EXPECT_EQ(start->FindInForest(Symbol("later")), later.Get());
    EXPECT_EQ(start->FindInForest(Symbol("deep")), deep.Get());
    EXPECT_EQ(start->FindInForest(Symbol("early")), early.Get());
    EXPECT_EQ(later->FindInForest(Symbol("inside")), nullptr);
    EXPECT_TRUE(later->ContainsInForest(early.Get()));
    EXPECT_FALSE(later->ContainsInForest(start.Get()));
    EXPECT_FALSE(inside->ContainsInForest(parent.Get()));
    EXPECT_EQ(parent->FindInForest(Symbol("missing")), nullptr);
}

TEST(Node, ANodeGoesWithItsLastReferenceLeavingItsChildrenAtTheirLocalValues) {
    Ptr<Node> parent = MakeNode(Vector3(5.0f, 0.0f, 0.0f));
    Ptr<Node> child = MakeNode(Vector3(1.0f, 0.0f, 0.0f));
    child->AttachTo(parent.Get(), false);
    Ptr<Node> second = parent;
    EXPECT_EQ(parent->GetRefCount(), 2);
    parent = nullptr;
    EXPECT_EQ(child->mpParent, second.Get());
    second = nullptr;
    EXPECT_EQ(child->mpParent, nullptr);
    EXPECT_EQ(child->GetGlobalTransform().mTrans, Vector3(1.0f, 0.0f, 0.0f));
}

TEST(Node, ALookupWithoutCreateFindsNothingAndAddsNothing) {
    Ptr<Node> node = MakeNode();
    EXPECT_EQ(node->GetObjData<LightType>(Symbol(), false), nullptr);
    EXPECT_EQ(node->GetObjDataCount(), 0);
}

// A world past the pool's first block keeps its nodes in the pool's grown blocks, side by side
// in the order they were made, and a freed node's place is taken first; nothing goes to the heap.
TEST(Node, NodesPastTheFirstBlockLieSideBySideInGrownBlocksAndGoBack) {
    MemoryPool& pool = GetClassPool<Node, kNodePool>();
    const std::int64_t before = pool.GetUsedBytes();
    {
        // Every slot of the first block (and any grown one) is taken: the nodes below need more.
        const FreshPoolSlots fresh(pool);
        const int blocks = pool.GetBlockCount();
        std::vector<Ptr<Node>> nodes;
        std::vector<const void*> places;
        for (int i = 0; i < 4; ++i) {
            nodes.push_back(Node::Create());
            ASSERT_TRUE(nodes.back());
            places.push_back(nodes.back().Get());
        }
        EXPECT_EQ(pool.GetBlockCount(), blocks + 1);
        EXPECT_TRUE(fresh.AreSideBySide(places));
        EXPECT_EQ(pool.GetUsedBytes(), pool.GetTotalBytes() - (kNodePool.mGrowCount - 4) * pool.GetElementSize());

        nodes[1].Reset();
        const Ptr<Node> again = Node::Create();
        EXPECT_EQ(static_cast<const void*>(again.Get()), places[1]);
    }
    EXPECT_EQ(pool.GetUsedBytes(), before);
}
