#include "containers/Ptr.h"

#include "containers/DCArray.h"
#include "containers/Set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every hook call, in order: the object's name and the delta.
std::vector<std::string> gHookCalls;

// Counted and deleted at zero, like a scene-graph node.
class CountedNode {
public:
    static int sDeleted;
    explicit CountedNode(const char* name) : mName(name) {}
    virtual ~CountedNode() { ++sDeleted; }
    String mName;
    int mRefCount = 0;
};
int CountedNode::sDeleted = 0;

void PtrModifyRefCount(CountedNode* node, int delta) {
    gHookCalls.push_back(std::string(node->mName) + (delta > 0 ? "+1" : "-1"));
    node->mRefCount += delta;
    if (node->mRefCount == 0)
        delete node;
}

// Counted only, like a playback controller.
struct CountedOnly {
    int mRefCount = 0;
};
void PtrModifyRefCount(CountedOnly* object, int delta) {
    object->mRefCount += delta;
}

// No hook: not counted.
struct Uncounted {
    int mValue = 0;
};

class PtrTest : public ::testing::Test {
protected:
    void SetUp() override {
        gHookCalls.clear();
        CountedNode::sDeleted = 0;
    }
};

} // namespace

TEST_F(PtrTest, SelfAssignmentOfTheLastReferenceKeepsTheObject) {
    Ptr<CountedNode> node(new CountedNode("node"));
    Ptr<CountedNode>& alias = node;
    node = alias;
    node = node.Get();
    EXPECT_EQ(CountedNode::sDeleted, 0);
    EXPECT_EQ(node->mRefCount, 1);
    EXPECT_EQ(gHookCalls, (std::vector<std::string>{"node+1", "node+1", "node-1", "node+1", "node-1"}));
}

TEST_F(PtrTest, AssignmentTakesTheNewReferenceBeforeDroppingTheOld) {
    Ptr<CountedNode> p(new CountedNode("a"));
    Ptr<CountedNode> q(new CountedNode("b"));
    gHookCalls.clear();
    p = q;
    EXPECT_EQ(gHookCalls, (std::vector<std::string>{"b+1", "a-1"}));
    EXPECT_EQ(CountedNode::sDeleted, 1);
    EXPECT_EQ(q->mRefCount, 2);
}

TEST_F(PtrTest, ReleasingTheLastReferenceDeletesACountedNodeOnly) {
    {
        Ptr<CountedNode> first(new CountedNode("node"));
        Ptr<CountedNode> second = first;
        first.Reset();
        EXPECT_EQ(CountedNode::sDeleted, 0);
    }
    EXPECT_EQ(CountedNode::sDeleted, 1);

    CountedOnly controller;
    {
        Ptr<CountedOnly> a(&controller);
        Ptr<CountedOnly> b(a);
        EXPECT_EQ(controller.mRefCount, 2);
    }
    EXPECT_EQ(controller.mRefCount, 0);

    Uncounted plain;
    Ptr<Uncounted> copy;
    {
        Ptr<Uncounted> p(&plain);
        copy = p;
    }
    EXPECT_EQ(copy.Get(), &plain);
}

TEST_F(PtrTest, MovingPassesTheReferenceWithoutCounting) {
    Ptr<CountedNode> source(new CountedNode("node"));
    gHookCalls.clear();
    Ptr<CountedNode> moved(std::move(source));
    Ptr<CountedNode> target;
    target = std::move(moved);
    EXPECT_TRUE(gHookCalls.empty());
    EXPECT_EQ(target->mRefCount, 1);
}

TEST_F(PtrTest, ArraysOfCountedPointersReleaseWhatTheyDropAndHold) {
    {
        DCArray<Ptr<CountedNode>> array;
        for (const char* name : {"node a", "node b", "node c"}) {
            const Ptr<CountedNode> node(new CountedNode(name));
            array.AddElement(array.GetNumberOfElements(), nullptr, &node, nullptr);
        }
        array.RemoveElement(0);
        EXPECT_EQ(CountedNode::sDeleted, 1);
        EXPECT_EQ(std::string(array[0]->mName), "node b");
        array.AddElement(0, nullptr, nullptr, nullptr); // a null pointer
        EXPECT_EQ(array[0].Get(), nullptr);
        array.Resize(1);
        EXPECT_EQ(CountedNode::sDeleted, 3);
    }
    EXPECT_EQ(CountedNode::sDeleted, 3);
}

TEST_F(PtrTest, SetsOfPointersOrderByAddressAndCountTheirCopies) {
    CountedOnly objects[3];
    Set<Ptr<CountedOnly>> set;
    for (CountedOnly* object : {&objects[2], &objects[0], &objects[1], &objects[0]})
        set.insert(Ptr<CountedOnly>(object));
    ASSERT_EQ(set.size(), 3u);
    EXPECT_EQ(set.begin()->Get(), &objects[0]);
    EXPECT_EQ(std::prev(set.end())->Get(), &objects[2]);
    {
        Set<Ptr<CountedOnly>> copy(set);
        EXPECT_EQ(objects[1].mRefCount, 2);
    }
    EXPECT_EQ(objects[1].mRefCount, 1);
    set.clear();
    EXPECT_EQ(objects[0].mRefCount, 0);
}

TEST_F(PtrTest, EveryPtrSharesOneDescription) {
    MetaClassDescription* shared = GetMetaClassDescription<Ptr<PtrBase>>();
    EXPECT_EQ(GetMetaClassDescription<Ptr<CountedNode>>(), shared);
    EXPECT_EQ(std::string(shared->mpTypeInfoName), "class Ptr<class PtrBase>");

    // Its entries handle a bare pointer: a new one is null, a copy holds the same address.
    void* made = shared->New();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<Ptr<PtrBase>*>(made)->Get(), nullptr);
    shared->Delete(made);
}
