// Skeleton instances: the homogenous data of a skeleton, building the joint nodes, lookups and
// extra nodes, agent set-up and destruction.
#include "SkeletonTestSupport.h"

#include "animation/AnimationHooks.h"
#include "containers/WeakPtr.h"
#include "core/memory/MemoryPool.h"
#include "testsupport/FreshPoolSlots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace {

// The homogenous rotation of a joint, from the rule: the turn taking the rest direction
// divided by the scale onto the rest direction.
Quaternion ExpectedHomogenousRot(const Vector3& direction, const Vector3& scale) {
    Vector3 d = direction;
    if (Length(d) < 1e-20f)
        return Quaternion(); // no direction to turn
    d.Normalize();
    Vector3 b(d.x / scale.x, d.y / scale.y, d.z / scale.z);
    b.Normalize();
    const float k = Dot(b, d);
    if (!(k < 1.0f))
        return Quaternion();
    Vector3 axis = Cross(b, d);
    axis.Normalize();
    return AxisAngle(axis, std::acos(k));
}

} // namespace

TEST_F(SkeletonTest, HomogenousDataFollowsFromEachJointsRestPlace) {
    const Quaternion turn = AxisAngle(Vector3(0.0f, 0.0f, 1.0f), 1.5707964f);
    struct Case {
        const char* name;
        Vector3 localPos;
        Vector3 scale;
        float boneLength;
    };
    const Case cases[] = {
        {"zero offset", Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f), 0.0f},
        {"unit scale", Vector3(0.0f, 2.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f), 2.0f},
        {"scaled x", Vector3(3.0f, 0.0f, 4.0f), Vector3(2.0f, 1.0f, 1.0f), 5.0f},
        {"scaled y and z", Vector3(1.0f, 2.0f, 2.0f), Vector3(1.0f, 0.5f, 4.0f), 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The joint hangs from a turned parent: its rest place is the parent's turn applied to
        // its offset, while its direction is measured in the parent's frame.
        Skeleton skeleton;
        skeleton.mEntries.AppendElement(Joint("hip", -1, Vector3(0.0f, 1.0f, 0.0f), turn));
        Skeleton::Entry joint = Joint("knee", 0, c.localPos);
        joint.mAnimTranslationScale = c.scale;
        skeleton.mEntries.AppendElement(joint);
        skeleton.ComputeHomogenousInfo();

        const Skeleton::Entry& knee = skeleton.mEntries[1];
        EXPECT_FLOAT_EQ(knee.mBoneLength, c.boneLength);
        ExpectNear(knee.mHomogenousPos, c.localPos);
        ExpectNear(knee.mRestXform.mTrans, Vector3(0.0f, 1.0f, 0.0f) + c.localPos * turn);
        ExpectSameRotation(knee.mRestXform.mRot, turn);
        ExpectSameRotation(knee.mHomogenousRot, ExpectedHomogenousRot(c.localPos, c.scale));
    }
}

TEST_F(SkeletonTest, HomogenousDataIsComputedOnceAndANewJointStartsNeutral) {
    Skeleton skeleton;
    skeleton.mEntries.AppendElement(Joint("root", -1, Vector3(0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(skeleton.mEntries[0].mBoneLength, 1.0f);
    EXPECT_FALSE(skeleton.mbHomogenousInfoComputed);

    skeleton.ComputeHomogenousInfo();
    EXPECT_TRUE(skeleton.mbHomogenousInfoComputed);
    EXPECT_EQ(skeleton.mEntries[0].mBoneLength, 0.0f);
    EXPECT_EQ(skeleton.mEntries[0].mHomogenousPos, Vector3());
    EXPECT_EQ(skeleton.mEntries[0].mHomogenousRot, Quaternion());

    skeleton.mEntries[0].mLocalPos = Vector3(0.0f, 3.0f, 0.0f);
    skeleton.ComputeHomogenousInfo();
    EXPECT_EQ(skeleton.mEntries[0].mBoneLength, 0.0f);
    EXPECT_EQ(skeleton.mEntries[0].mRestXform.mTrans, Vector3());
}

TEST_F(SkeletonTest, AnInstanceOfNoJointsIsItsRootNodeUnderTheParent) {
    SkeletonInstance* instance = Instance(CacheSkeleton("empty.skl", {}));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetJointCount(), 0);
    Node* root = instance->GetRootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->mName, Symbol("Skeleton Instance"));
    EXPECT_EQ(root->mpParent, mRoots.back().Get());
    EXPECT_EQ(root->mpFirstChild, nullptr);
    EXPECT_EQ(mRoots.back()->GetObjDataCount(), 0); // no agent: not attached as object data
}

TEST_F(SkeletonTest, JointsHangFromTheirParentsWhereverTheParentIsListed) {
    // The wrist names a parent listed after it.
    SkeletonInstance* instance = Instance(CacheSkeleton("arm.skl", {Joint("wrist", 2, Vector3(0.0f, 0.0f, 1.0f)),
                                                                    Joint("shoulder", -1, Vector3(1.0f, 0.0f, 0.0f)),
                                                                    Joint("elbow", 1, Vector3(0.0f, 1.0f, 0.0f))}));
    ASSERT_EQ(instance->GetJointCount(), 3);
    Node* wrist = instance->mNodes[0].mpNode.Get();
    Node* shoulder = instance->mNodes[1].mpNode.Get();
    Node* elbow = instance->mNodes[2].mpNode.Get();
    EXPECT_EQ(wrist->mName, Symbol("wrist"));
    EXPECT_EQ(wrist->mpParent, elbow);
    EXPECT_EQ(elbow->mpParent, shoulder);
    EXPECT_EQ(shoulder->mpParent, instance->GetRootNode());
    EXPECT_EQ(wrist->GetGlobalTransform().mTrans, Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(instance->mNodes[0].mRestXform.mTrans, Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(mConsole.Lines().empty());
}

// Parent indices come from the file: a bad one must neither index outside the joints nor
// leave the walk up the parents without an end.
TEST_F(SkeletonTest, ABadParentIndexHangsTheJointFromTheRootWithAConsoleLine) {
    struct Case {
        const char* name;
        std::vector<Skeleton::Entry> joints;
        int rootJoint; // the joint that must end under the root
        std::string line;
    };
    const std::vector<Case> cases = {
        {"index past the end",
         {Joint("a", -1), Joint("b", 7)},
         1,
         "joint 1 names parent 7 of 2 joints; it hangs from the root"},
        {"its own parent",
         {Joint("a", 0), Joint("b", 0)},
         0,
         "the parents of joint 0 form a loop; it hangs from the root"},
        {"two joints each other's parent",
         {Joint("a", 1), Joint("b", 0), Joint("c", 1)},
         1,
         "the parents of joint 1 form a loop; it hangs from the root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mConsole.Clear();
        const std::string name = std::string(c.name) + ".skl";
        Handle<Skeleton> handle = CacheSkeleton(name, c.joints);
        Skeleton* skeleton = handle.GetObject();
        mRoots.push_back(Node::Create());
        SkeletonInstance* instance = SkeletonInstance::Create(*skeleton, Ptr<Agent>(), mRoots.back(), handle);
        mInstances.emplace_back(instance);
        ASSERT_EQ(instance->GetJointCount(), static_cast<int>(c.joints.size()));
        EXPECT_EQ(instance->mNodes[c.rootJoint].mpNode->mpParent, instance->GetRootNode());
        for (const SklNodeData& record : instance->mNodes) {
            // Every joint reaches the root within as many steps as there are joints.
            const Node* node = record.mpNode.Get();
            int steps = 0;
            while (node != nullptr && node != instance->GetRootNode() && steps <= instance->GetJointCount()) {
                node = node->mpParent;
                ++steps;
            }
            EXPECT_EQ(node, instance->GetRootNode());
        }
        EXPECT_EQ(mConsole.LinesOn("Animation"),
                  (std::vector<ConsoleLine>{{0, "Animation", "Skeleton \"" + name + "\": " + c.line}}));
    }
}

TEST_F(SkeletonTest, JointRecordsTakeTheEntrysRestDataAndEssentialFlag) {
    Skeleton::Entry spine = Joint("spine", -1, Vector3(0.0f, 2.0f, 0.0f));
    spine.mFlags = Flags(Skeleton::Entry::eEssential);
    SkeletonInstance* instance = Instance(CacheSkeleton("spine.skl", {spine, Joint("tail", 0)}));
    const SklNodeData& record = instance->mNodes[0];
    EXPECT_EQ(record.mFlags, SklNodeData::eBlendFromBase | SklNodeData::eEssential);
    EXPECT_EQ(instance->mNodes[1].mFlags, SklNodeData::eBlendFromBase);
    EXPECT_EQ(record.mBoneLength, 2.0f);
    EXPECT_EQ(record.mRestXform.mTrans, Vector3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(record.mBaseXform, Transform());
    EXPECT_EQ(record.mpMixer, nullptr);
    EXPECT_EQ(record.mpNode->mLocalPosition, Vector3(0.0f, 2.0f, 0.0f));
}

TEST_F(SkeletonTest, LookupsFindJointsAndExtraNodesByName) {
    SkeletonInstance* instance = Instance(CacheSkeleton("look.skl", {Joint("head", -1), Joint("jaw", 0)}));
    EXPECT_EQ(instance->FindNodeData(Symbol("jaw")), &instance->mNodes[1]);
    EXPECT_EQ(instance->FindNodeData(Symbol("eye")), nullptr);
    EXPECT_EQ(instance->FindOrAddNode(Symbol("eye"), false), nullptr);

    SklExtraNodeData* eye = instance->FindOrAddNode(Symbol("eye"), true);
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->mpNode->mName, Symbol("eye"));
    EXPECT_EQ(eye->mpNode->mpParent, nullptr); // the caller places it
    EXPECT_EQ(instance->FindOrAddNode(Symbol("eye"), true), eye);
    EXPECT_EQ(instance->mExtraNodes.GetCount(), 1);

    EXPECT_EQ(instance->FindNodeData(Symbol("eye")), nullptr);
    EXPECT_EQ(instance->FindNode(Symbol("eye")), eye);
    EXPECT_EQ(instance->FindNode(Symbol("head")), &instance->mNodes[0]);
}

TEST_F(SkeletonTest, SortingPutsEveryExtraNodeAfterItsAncestors) {
    SkeletonInstance* instance = Instance(CacheSkeleton("sort.skl", {Joint("root", -1)}));
    // Listed deepest first: d under c under b under a; e beside b.
    const char* names[] = {"d", "e", "c", "b", "a"};
    for (const char* name : names)
        instance->FindOrAddNode(Symbol(name), true);
    auto node = [&](const char* name) { return instance->FindOrAddNode(Symbol(name), false)->mpNode.Get(); };
    ASSERT_TRUE(node("a")->AttachTo(instance->mNodes[0].mpNode.Get(), false));
    ASSERT_TRUE(node("b")->AttachTo(node("a"), false));
    ASSERT_TRUE(node("e")->AttachTo(node("a"), false));
    ASSERT_TRUE(node("c")->AttachTo(node("b"), false));
    ASSERT_TRUE(node("d")->AttachTo(node("c"), false));

    instance->SortExtraNodes();

    std::vector<Node*> order;
    for (SklExtraNodeData* extra = instance->mExtraNodes.GetHead(); extra != nullptr;
         extra = LinkedList<SklExtraNodeData, 0>::Next(extra))
        order.push_back(extra->mpNode.Get());
    ASSERT_EQ(order.size(), 5u);
    for (std::size_t later = 0; later < order.size(); ++later) {
        for (std::size_t earlier = 0; earlier < later; ++earlier) {
            for (const Node* up = order[earlier]->mpParent; up != nullptr; up = up->mpParent)
                EXPECT_NE(up, order[later]) << "a node comes after one of its descendants";
        }
    }
}

TEST_F(SkeletonTest, TheModuleGivesAnAgentAnInstanceOnlyWithASkeletonThatLoads) {
    Handle<Skeleton> skeleton = CacheSkeleton("hero.skl", {Joint("pelvis", -1, Vector3(0.0f, 0.0f, 2.0f))});
    Ptr<Agent> hero = AgentWithSkeleton("Hero", skeleton);
    SkeletonInstance* instance = SkeletonInstance::FindOnAgent(hero.Get());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->mpAgent.Get(), hero.Get());
    EXPECT_EQ(instance->GetRootNode()->mpParent, hero->GetNode());
    EXPECT_EQ(instance->GetRootNode()->mpAgent, hero.Get());
    EXPECT_EQ(instance->mNodes[0].mpNode->mpAgent, hero.Get());
    EXPECT_TRUE(skeleton.GetObject()->mbHomogenousInfoComputed);
    EXPECT_EQ(instance->mNodes[0].mBoneLength, 2.0f);
    EXPECT_EQ(skeleton.GetObjectInfo()->GetLockCount(), 1);

    // No key; a key of another type; a skeleton that does not load; no module file.
    EXPECT_EQ(SkeletonInstance::FindOnAgent(AgentWithSkeleton("Nobody", Handle<Skeleton>()).Get()), nullptr);
    Ptr<Agent> wrongType = Agent::CreateAgent(String("WrongType"), nullptr);
    Handle<PropertySet> props = MakeSet("wrong.prop");
    Of(props).AddParent(ModuleFile(), false);
    Of(props).SetKeyValue(Symbol(SkeletonInstance::kSkeletonFileKey), String("hero.skl"), true);
    wrongType->SetRuntimeProperties(props);
    SkeletonInstance::SetupAgent(wrongType, ModuleFile());
    EXPECT_EQ(SkeletonInstance::FindOnAgent(wrongType.Get()), nullptr);
    Handle<Skeleton> missing;
    missing.SetObject(String("missing.skl"));
    EXPECT_EQ(SkeletonInstance::FindOnAgent(AgentWithSkeleton("Ghost", missing).Get()), nullptr);
    Ptr<Agent> plain = Agent::CreateAgent(String("Plain"), nullptr);
    Handle<PropertySet> plainProps = MakeSet("plain.prop");
    Of(plainProps).SetKeyValue(Symbol(SkeletonInstance::kSkeletonFileKey), skeleton, true);
    plain->SetRuntimeProperties(plainProps);
    SkeletonInstance::SetupAgent(plain, ModuleFile());
    EXPECT_EQ(SkeletonInstance::FindOnAgent(plain.Get()), nullptr);

    // The agent finds its joints through the scene's hook.
    InstallAnimationHooks();
    EXPECT_EQ(hero->FindNode(Symbol("pelvis")).Get(), instance->mNodes[0].mpNode.Get());

    // Deleting the agent deletes the instance and lets the skeleton go.
    Agent::DeleteAgent(hero);
    EXPECT_EQ(skeleton.GetObjectInfo()->GetLockCount(), 0);
}

TEST_F(SkeletonTest, ACopyLocksTheSkeletonAndCountsTheRootOnceMoreAndKeepsNothingOfTheSourcesOwn) {
    const Handle<Skeleton> skeleton =
        CacheSkeleton("copy.skl", {Joint("pelvis", -1, Vector3(0, 1, 0)), Joint("spine", 0, Vector3(0, 0.5f, 0)),
                                   Joint("head", 1, Vector3(0, 0.3f, 0))});
    SkeletonInstance* source = Instance(skeleton);
    ASSERT_NE(source, nullptr);
    source->FindOrAddNode(Symbol("eye"), true);
    WeakPtr<SkeletonInstance> watcher(source);
    ASSERT_NE(source->mpWeakPointerSlot, nullptr);
    source->mLastUpdateFrame = 12;
    const int locks = skeleton.GetObjectInfo()->GetLockCount();
    const int rootCount = source->GetRootNode()->GetRefCount();
    const int jointCount = source->mNodes[1].mpNode->GetRefCount();

    // Directly, and through the description's CopyConstruct in place.
    for (bool throughDescription : {false, true}) {
        SCOPED_TRACE(throughDescription);
        alignas(SkeletonInstance) unsigned char memory[sizeof(SkeletonInstance)];
        SkeletonInstance* copy = nullptr;
        if (throughDescription) {
            GetMetaClassDescription<SkeletonInstance>()->CopyConstruct(memory, source);
            copy = reinterpret_cast<SkeletonInstance*>(memory);
        } else {
            copy = ::new (memory) SkeletonInstance(*source);
        }
        EXPECT_EQ(skeleton.GetObjectInfo()->GetLockCount(), locks + 1);
        EXPECT_EQ(source->GetRootNode()->GetRefCount(), rootCount + 1);
        EXPECT_EQ(copy->GetRootNode(), source->GetRootNode());
        EXPECT_EQ(copy->GetSkeleton(), source->GetSkeleton());
        EXPECT_EQ(copy->mpAgent.Get(), source->mpAgent.Get());
        EXPECT_EQ(copy->mLastUpdateFrame, 12);
        ASSERT_EQ(copy->mNodes.GetSize(), source->mNodes.GetSize());
        EXPECT_EQ(copy->mNodes.GetCapacity(), source->mNodes.GetCapacity());
        for (int i = 0; i < source->mNodes.GetSize(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(copy->mNodes[i].mpNode.Get(), source->mNodes[i].mpNode.Get());
            EXPECT_EQ(copy->mNodes[i].mRestXform.mTrans, source->mNodes[i].mRestXform.mTrans);
            EXPECT_EQ(copy->mNodes[i].mFlags, source->mNodes[i].mFlags);
            EXPECT_EQ(copy->mNodes[i].mBoneLength, source->mNodes[i].mBoneLength);
        }
        EXPECT_EQ(source->mNodes[1].mpNode->GetRefCount(), jointCount + 1);
        // Slot and extra nodes stay the source's: destroying the copy frees neither.
        EXPECT_EQ(copy->mpWeakPointerSlot, nullptr);
        EXPECT_EQ(copy->mExtraNodes.GetCount(), 0);
        copy->~SkeletonInstance();
        EXPECT_EQ(skeleton.GetObjectInfo()->GetLockCount(), locks);
        EXPECT_EQ(source->GetRootNode()->GetRefCount(), rootCount);
        EXPECT_EQ(watcher.Get(), source);
        EXPECT_EQ(source->mExtraNodes.GetCount(), 1);
    }
}

// The frame poses skeleton after skeleton: their joint arrays lie in the pool of their size in
// the order they were made, a freed array's place is taken first, and every array goes back with
// its instance. Arrays too long for the pools live on the heap (ASan checks each goes back there).
TEST_F(SkeletonTest, JointArraysLieInThePoolOfTheirSizeInCreationOrderAndGoBackWithTheInstance) {
    using Storage = DCArrayStorage<SklNodeData>;
    // The class boundaries: an array takes the smallest class that holds it.
    const struct {
        int mJoints;
        int mClass; // 0: the heap
    } kClasses[] = {{1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}, {33, 64}, {128, 128}, {129, 0}};
    for (const auto& entry : kClasses) {
        SCOPED_TRACE(entry.mJoints);
        MemoryPool* pool = Storage::PoolFor(entry.mJoints);
        if (entry.mClass == 0) {
            EXPECT_EQ(pool, nullptr);
        } else {
            ASSERT_NE(pool, nullptr);
            EXPECT_EQ(pool->GetElementSize(), entry.mClass * static_cast<int>(sizeof(SklNodeData)));
        }
    }

    auto chain = [](const char* prefix, int count) {
        std::vector<Skeleton::Entry> joints;
        for (int i = 0; i < count; ++i)
            joints.push_back(Joint((std::string(prefix) + std::to_string(i)).c_str(), i - 1, Vector3(0, 1, 0)));
        return joints;
    };
    MemoryPool& four = *Storage::PoolFor(4);
    MemoryPool& eight = *Storage::PoolFor(8);
    const std::int64_t fourBefore = four.GetUsedBytes();
    const std::int64_t eightBefore = eight.GetUsedBytes();
    {
        const FreshPoolSlots freshFour(four);
        const FreshPoolSlots freshEight(eight);
        // What the held slots count as used.
        const std::int64_t fourHeld = four.GetUsedBytes();
        const std::int64_t eightHeld = eight.GetUsedBytes();
        const Handle<Skeleton> small = CacheSkeleton("small.skl", chain("s", 3));
        const Handle<Skeleton> medium = CacheSkeleton("medium.skl", chain("m", 5));
        const Handle<Skeleton> large = CacheSkeleton("large.skl", chain("l", 130));

        std::vector<SkeletonInstance*> smalls;
        std::vector<const void*> arrays;
        for (int i = 0; i < 3; ++i) {
            smalls.push_back(Instance(small));
            ASSERT_NE(smalls.back(), nullptr);
            arrays.push_back(smalls.back()->mNodes.begin());
            // Made between them, the other sizes do not come between them.
            ASSERT_NE(Instance(i == 1 ? large : medium), nullptr);
        }
        EXPECT_TRUE(freshFour.AreSideBySide(arrays));
        EXPECT_EQ(four.GetUsedBytes(), fourHeld + 3 * four.GetElementSize());
        EXPECT_EQ(eight.GetUsedBytes(), eightHeld + 2 * eight.GetElementSize());
        EXPECT_EQ(mInstances[3]->GetJointCount(), 130);
        EXPECT_EQ(mInstances[3]->mNodes[129].mpNode->mName, Symbol("l129"));

        // The middle one goes; the next instance of its size takes its place.
        mInstances[2].reset();
        EXPECT_EQ(four.GetUsedBytes(), fourHeld + 2 * four.GetElementSize());
        SkeletonInstance* again = Instance(small);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(static_cast<const void*>(again->mNodes.begin()), arrays[1]);
        EXPECT_EQ(again->mNodes[2].mpNode->mName, Symbol("s2"));

        // A copy keeps the source's capacity, in the same pool, until it goes.
        {
            const SkeletonInstance copy(*smalls[0]);
            EXPECT_EQ(four.GetUsedBytes(), fourHeld + 4 * four.GetElementSize());
            EXPECT_EQ(copy.mNodes[1].mpNode.Get(), smalls[0]->mNodes[1].mpNode.Get());
        }
        EXPECT_EQ(four.GetUsedBytes(), fourHeld + 3 * four.GetElementSize());
        mInstances.clear();
    }
    EXPECT_EQ(four.GetUsedBytes(), fourBefore);
    EXPECT_EQ(eight.GetUsedBytes(), eightBefore);
}
