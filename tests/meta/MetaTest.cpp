#include "meta/Meta.h"

#include "MetaTestTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/TypedObjectCollection.h"
#include "testsupport/ConsoleRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every call of the test operation, in order.
std::vector<std::string> gCalls;

template <MetaOpResult kResult>
MetaOpResult Record(void*, MetaClassDescription* description, MetaMemberDescription* member, void*) {
    gCalls.push_back(std::string(description->GetTypeName()) + ":" + (member != nullptr ? member->mpName : "-"));
    return kResult;
}

constexpr MetaOperationId kTestOp = eMetaOpReserved30;

// Member types whose test operation succeeds, fails or is not handled.
struct Succeeds {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<Succeeds>(d).Operation<kTestOp>(&Record<eMetaOp_Succeed>);
    }
    int mValue = 0;
};
struct Fails {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<Fails>(d).Operation<kTestOp>(&Record<eMetaOp_Fail>);
    }
    int mValue = 0;
};
struct NotHandled {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<NotHandled>(d).Operation<kTestOp>(&Record<eMetaOp_NotHandled>);
    }
    int mValue = 0;
};
// A member type without the test operation.
struct Silent {
    static void RegisterMetaClass(MetaClassDescription*) {}
    int mValue = 0;
};

struct Mixed {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<Mixed> b(d);
        b.Member<&Mixed::mFirst>("mFirst");
        b.Member<&Mixed::mFailing>("mFailing");
        b.Member<&Mixed::mSkipped>("mSkipped");
        b.Member<&Mixed::mSilent>("mSilent");
        b.Member<&Mixed::mLast>("mLast");
    }
    Succeeds mFirst;
    Fails mFailing;
    NotHandled mSkipped;
    Silent mSilent;
    Succeeds mLast;
};
struct AllPass {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<AllPass> b(d);
        b.Member<&AllPass::mA>("mA");
        b.Member<&AllPass::mB>("mB");
    }
    Succeeds mA;
    NotHandled mB;
};

// Object state: a value that mixes itself into the running CRC.
struct Stamped {
    static MetaOpResult State(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
        auto* state = static_cast<Meta::ObjectState*>(userData);
        state->mCRC = state->mCRC * 31u + static_cast<std::uint32_t>(static_cast<Stamped*>(object)->mValue);
        return eMetaOp_Succeed;
    }
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<Stamped>(d).Operation<eMetaOpObjectState>(&State);
    }
    int mValue = 0;
};
struct Unstated {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<Unstated> b(d);
        b.Flags(kMetaClassNoObjectState);
        b.Member<&Unstated::mInner>("mInner");
    }
    Stamped mInner;
};
struct StampedPair {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<StampedPair> b(d);
        b.Member<&StampedPair::mA>("mA");
        b.Member<&StampedPair::mB>("mB");
    }
    Stamped mA;
    Stamped mB;
};
struct StateHolder {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<StateHolder> b(d);
        b.Member<&StateHolder::mCounted>("mCounted");
        b.Member<&StateHolder::mLeftOut>("mLeftOut", kMetaMemberNoObjectState);
        b.Member<&StateHolder::mUnstated>("mUnstated");
        b.Member<&StateHolder::mPair>("mPair");
    }
    Stamped mCounted;
    Stamped mLeftOut;
    Unstated mUnstated;
    StampedPair mPair;
};

// Collect and visit: a spy that counts the visits of its own operations.
struct Spy {
    static int sCollects;
    static int sVisits;
    static MetaOpResult Collect(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
        ++sCollects;
        return eMetaOp_Succeed;
    }
    static MetaOpResult Visit(void* object, MetaClassDescription*, MetaMemberDescription*, void*) {
        ++sVisits;
        static_cast<Spy*>(object)->mVisited = true;
        return eMetaOp_Succeed;
    }
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<Spy> b(d);
        b.Operation<eMetaOpCollectTyped>(&Collect);
        b.Operation<eMetaOpVisit>(&Visit);
    }
    bool mVisited = false;
};
int Spy::sCollects = 0;
int Spy::sVisits = 0;

struct Box {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<Box> b(d);
        b.Member<&Box::mSpy>("mSpy");
        b.Member<&Box::mPoint>("mPoint");
        b.Member<&Box::mCircle>("mCircle");
    }
    Spy mSpy;
    TestPoint mPoint;
    TestCircle mCircle;
};
struct Crate {
    static void RegisterMetaClass(MetaClassDescription* d) {
        MetaClassBuilder<Crate> b(d);
        b.Member<&Crate::mFirst>("mFirst");
        b.Member<&Crate::mSecond>("mSecond");
        b.Member<&Crate::mSpy>("mSpy");
    }
    Box mFirst;
    Box mSecond;
    Spy mSpy;
};

} // namespace

META_TYPE_NAME(Succeeds, "struct Succeeds");
META_TYPE_NAME(Fails, "struct Fails");
META_TYPE_NAME(NotHandled, "struct NotHandled");
META_TYPE_NAME(Silent, "struct Silent");
META_TYPE_NAME(Mixed, "struct Mixed");
META_TYPE_NAME(AllPass, "struct AllPass");
META_TYPE_NAME(Stamped, "struct Stamped");
META_TYPE_NAME(Unstated, "struct Unstated");
META_TYPE_NAME(StampedPair, "struct StampedPair");
META_TYPE_NAME(StateHolder, "struct StateHolder");
META_TYPE_NAME(Spy, "struct Spy");
META_TYPE_NAME(Box, "struct Box");
META_TYPE_NAME(Crate, "struct Crate");

namespace {

class MetaOperationTest : public ::testing::Test {
protected:
    void SetUp() override {
        MetaClassDescription::FreeAll();
        gCalls.clear();
    }
    void TearDown() override { MetaClassDescription::FreeAll(); }
};

MetaOpResult ReturnsSeven(void*, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    *static_cast<int*>(userData) = 7;
    return eMetaOp_Succeed;
}
MetaOpResult ReturnsEight(void*, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    *static_cast<int*>(userData) = 8;
    return eMetaOp_Succeed;
}

} // namespace

TEST_F(MetaOperationTest, ASecondRecordWithTheSameIdLeavesTheFirstInPlace) {
    MetaClassDescription* d = GetMetaClassDescription<Silent>();
    static MetaOperationDescription first;
    static MetaOperationDescription second;
    static MetaOperationDescription other;
    first = {eMetaOpToString, &ReturnsSeven, nullptr};
    second = {eMetaOpToString, &ReturnsEight, nullptr};
    other = {eMetaOpFromString, &ReturnsEight, nullptr};
    d->InstallOperation(&first);
    d->InstallOperation(&second);
    d->InstallOperation(&other);
    EXPECT_EQ(d->FindOperation(eMetaOpToString), &ReturnsSeven);
    EXPECT_EQ(d->FindOperation(eMetaOpFromString), &ReturnsEight);
    EXPECT_EQ(d->FindOperation(eMetaOpSerialize), nullptr);
    // The list runs newest first and holds one record per id.
    EXPECT_EQ(d->mMetaOperationsList, &other);
    EXPECT_EQ(other.mpNext, &first);
    EXPECT_EQ(first.mpNext, nullptr);
}

TEST_F(MetaOperationTest, ABuilderInstallingAnIdTwiceKeepsTheFirstFunction) {
    MetaClassDescription* d = GetMetaClassDescription<Silent>();
    MetaInstallOperation<Silent, eMetaOpGetObjectName>(&ReturnsSeven);
    MetaClassBuilder<Silent>(d).Operation<eMetaOpGetObjectName>(&ReturnsEight);
    EXPECT_EQ(d->FindOperation(eMetaOpGetObjectName), &ReturnsSeven);
    int out = 0;
    EXPECT_EQ(Meta::PerformOperation(nullptr, d, nullptr, eMetaOpGetObjectName, &out), eMetaOp_Succeed);
    EXPECT_EQ(out, 7);
}

TEST_F(MetaOperationTest, ARecordWithoutFunctionLeavesTheRequesterItsDefault) {
    MetaClassDescription* d = GetMetaClassDescription<Silent>();
    static MetaOperationDescription empty;
    empty = {eMetaOpGetObjectName, nullptr, nullptr};
    d->InstallOperation(&empty);
    EXPECT_EQ(d->FindOperation(eMetaOpGetObjectName), nullptr);
    String name;
    Meta::PerformOperation(nullptr, d, nullptr, eMetaOpGetObjectName, &name);
    EXPECT_EQ(std::string(name), "Z4 Object");
}

TEST_F(MetaOperationTest, DispatchFallsBackToEachIdsDefault) {
    MetaClassDescription* d = GetMetaClassDescription<Silent>();
    Silent object;
    struct Case {
        MetaOperationId id;
        MetaOpResult result;
    };
    const Case cases[] = {
        {eMetaOpAddToCache, eMetaOp_NotHandled},
        {eMetaOpLoadDependencies, eMetaOp_NotHandled},
        {eMetaOpScriptLock, eMetaOp_NotHandled},
        {eMetaOpScriptUnlock, eMetaOp_NotHandled},
        {eMetaOpSetObjectName, eMetaOp_NotHandled},
        {eMetaOpUnlock, eMetaOp_NotHandled},
        {eMetaOpLock, eMetaOp_NotHandled},
        {eMetaOpPlay, eMetaOp_Fail},
        {eMetaOpCreateAnimMixer, eMetaOp_Fail},
        {eMetaOpFromString, eMetaOp_Fail},
        {eMetaOpToString, eMetaOp_Fail},
        {eMetaOpLocate, eMetaOp_NotHandled},
        {eMetaOpReserved2, eMetaOp_NotHandled},
        {eMetaOpVisit, eMetaOp_Succeed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        String text("unchanged");
        EXPECT_EQ(Meta::PerformOperation(&object, d, nullptr, c.id, &text), c.result);
        EXPECT_EQ(std::string(text), "unchanged");
    }
    // A registered operation is called instead of the default.
    int out = 0;
    MetaInstallOperation<Silent, eMetaOpSerialize>(&ReturnsSeven);
    EXPECT_EQ(Meta::PerformOperation(&object, d, nullptr, eMetaOpSerialize, &out), eMetaOp_Succeed);
    EXPECT_EQ(out, 7);
}

TEST_F(MetaOperationTest, WalkMembersOverNoMembersSucceeds) {
    TestEmpty empty;
    EXPECT_EQ(Meta::WalkMembers(&empty, GetMetaClassDescription<TestEmpty>(), nullptr, kTestOp, &Record<eMetaOp_Fail>,
                                nullptr),
              eMetaOp_Succeed);
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(MetaOperationTest, WalkMembersFailsWhenOneMemberFailsYetVisitsEveryMember) {
    Mixed mixed;
    EXPECT_EQ(Meta::WalkMembers(&mixed, GetMetaClassDescription<Mixed>(), nullptr, kTestOp, nullptr, nullptr),
              eMetaOp_Fail);
    EXPECT_EQ(gCalls,
              (std::vector<std::string>{"Succeeds:mFirst", "Fails:mFailing", "NotHandled:mSkipped", "Succeeds:mLast"}));

    // The fallback serves the member type without the operation.
    gCalls.clear();
    EXPECT_EQ(Meta::WalkMembers(&mixed, GetMetaClassDescription<Mixed>(), nullptr, kTestOp, &Record<eMetaOp_NotHandled>,
                                nullptr),
              eMetaOp_Fail);
    EXPECT_EQ(gCalls.size(), 5u);
    EXPECT_EQ(gCalls[3], "Silent:mSilent");

    // "Not handled" is no failure.
    AllPass pass;
    EXPECT_EQ(Meta::WalkMembers(&pass, GetMetaClassDescription<AllPass>(), nullptr, kTestOp, nullptr, nullptr),
              eMetaOp_Succeed);
}

TEST_F(MetaOperationTest, DefaultEquivalenceComparesTheBytesAndReturnsFailure) {
    MetaClassDescription* d = GetMetaClassDescription<TestPoint>();
    TestPoint a{};
    TestPoint b{};
    a.x = b.x = 1.5f;
    Meta::Equivalence equivalence;
    equivalence.mpOther = &b;
    EXPECT_EQ(Meta::PerformOperation(&a, d, nullptr, eMetaOpEquivalence, &equivalence), eMetaOp_Fail);
    EXPECT_TRUE(equivalence.mbEqual);
    b.y = -0.0f; // equal as a number, not as bytes
    Meta::MetaOperation_Equivalence(&a, d, nullptr, &equivalence);
    EXPECT_FALSE(equivalence.mbEqual);
}

TEST_F(MetaOperationTest, ObjectStateWalkSkipsWhatIsLeftOutAndReportsWhenVerbose) {
    ConsoleRecorder console;
    StateHolder holder;
    holder.mCounted.mValue = 3;
    holder.mLeftOut.mValue = 100;
    holder.mUnstated.mInner.mValue = 200;
    holder.mPair.mA.mValue = 5;
    holder.mPair.mB.mValue = -1;

    Meta::ObjectState state;
    EXPECT_EQ(
        Meta::PerformOperation(&holder, GetMetaClassDescription<StateHolder>(), nullptr, eMetaOpObjectState, &state),
        eMetaOp_Succeed);
    const std::uint32_t expected = ((3u * 31u) + 5u) * 31u + 0xFFFFFFFFu;
    EXPECT_EQ(state.mCRC, expected);
    EXPECT_EQ(console.Echo(), "");

    Meta::ObjectState verbose;
    verbose.mbVerbose = true;
    Meta::MetaOperation_ObjectState(&holder, GetMetaClassDescription<StateHolder>(), nullptr, &verbose);
    EXPECT_EQ(verbose.mCRC, expected);
    EXPECT_EQ(console.Echo(),
              "State\nState\nState after - StampedPair:mPair - " + std::to_string(static_cast<std::int32_t>(expected)) +
                  "\nState after - StateHolder - " + std::to_string(static_cast<std::int32_t>(expected)) + "\n");
}

TEST_F(MetaOperationTest, ObjectStateOfATypeLeftOutIsSuccessWithTheCrcUnchanged) {
    ConsoleRecorder console;
    Unstated unstated;
    unstated.mInner.mValue = 9;
    Meta::ObjectState state;
    state.mCRC = 1234;
    state.mbVerbose = true;
    EXPECT_EQ(Meta::MetaOperation_ObjectState(&unstated, GetMetaClassDescription<Unstated>(), nullptr, &state),
              eMetaOp_Succeed);
    EXPECT_EQ(state.mCRC, 1234u);
    EXPECT_EQ(console.Echo(), "");
}

TEST_F(MetaOperationTest, CollectOfTheObjectsOwnTypeAddsItWithoutLookingInside) {
    Box box;
    Spy::sCollects = 0;
    TypedObjectCollection found(GetMetaClassDescription<Box>());
    Meta::CollectTyped request{&found, found.mpWanted, 0};
    EXPECT_EQ(Meta::MetaOperation_CollectTyped(&box, GetMetaClassDescription<Box>(), nullptr, &request),
              eMetaOp_Succeed);
    ASSERT_EQ(found.GetCount(), 1);
    EXPECT_EQ(found.GetItem(0), &box);
    EXPECT_EQ(Spy::sCollects, 0);
}

TEST_F(MetaOperationTest, CollectSearchesMembersOfMembers) {
    Crate crate;
    Spy::sCollects = 0;
    TypedObjectCollection points(GetMetaClassDescription<TestPoint>());
    Meta::CollectTyped request{&points, points.mpWanted, 0};
    EXPECT_EQ(Meta::PerformOperation(&crate, GetMetaClassDescription<Crate>(), nullptr, eMetaOpCollectTyped, &request),
              eMetaOp_Succeed);
    // Each box's point, then the centre of each box's circle, in member order.
    ASSERT_EQ(points.GetCount(), 4);
    EXPECT_EQ(points.GetItem(0), &crate.mFirst.mPoint);
    EXPECT_EQ(points.GetItem(1), &crate.mFirst.mCircle.mCentre);
    EXPECT_EQ(points.GetItem(2), &crate.mSecond.mPoint);
    EXPECT_EQ(points.GetItem(3), &crate.mSecond.mCircle.mCentre);
    // The spies' own operation eMetaOpCollectTyped answered for them.
    EXPECT_EQ(Spy::sCollects, 3);
}

TEST_F(MetaOperationTest, CollectOfABaseTypeGivesTheBaseSubObjects) {
    Box box;
    TypedObjectCollection labels(GetMetaClassDescription<TestLabel>());
    Meta::CollectTyped derived{&labels, labels.mpWanted, Meta::kCollectDerivedTypes};
    Meta::MetaOperation_CollectTyped(&box, GetMetaClassDescription<Box>(), nullptr, &derived);
    ASSERT_EQ(labels.GetCount(), 1);
    EXPECT_EQ(labels.GetItem(0), static_cast<TestLabel*>(&box.mCircle));

    // Asked for derived types, the circle is taken as a whole and its centre is not searched.
    TypedObjectCollection shapes(GetMetaClassDescription<TestShape>());
    Meta::CollectTyped shapesRequest{&shapes, shapes.mpWanted, Meta::kCollectDerivedTypes};
    Meta::MetaOperation_CollectTyped(&box.mCircle, GetMetaClassDescription<TestCircle>(), nullptr, &shapesRequest);
    ASSERT_EQ(shapes.GetCount(), 1);
    EXPECT_EQ(shapes.GetItem(0), static_cast<TestShape*>(&box.mCircle));
}

TEST_F(MetaOperationTest, TypedObjectCollectionGrowsAndKeepsItsItems) {
    TypedObjectCollection collection(nullptr);
    int values[20];
    for (int& v : values)
        ASSERT_TRUE(collection.Add(&v));
    EXPECT_EQ(collection.GetCount(), 20);
    EXPECT_EQ(collection.mCapacity, 32);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(collection.GetItem(i), &values[i]);
}

TEST_F(MetaOperationTest, VisitReachesEverySubObjectThroughTheDefaultWalk) {
    Crate crate;
    Spy::sVisits = 0;
    EXPECT_EQ(Meta::PerformOperation(&crate, GetMetaClassDescription<Crate>(), nullptr, eMetaOpVisit, nullptr),
              eMetaOp_Succeed);
    EXPECT_EQ(Spy::sVisits, 3);
    EXPECT_TRUE(crate.mFirst.mSpy.mVisited);
    EXPECT_TRUE(crate.mSecond.mSpy.mVisited);
    EXPECT_TRUE(crate.mSpy.mVisited);
}
