#include "propertyset/PropertySet.h"

#include "meta/Method1.h"
#include "testsupport/PropertySetTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const Symbol kKey("Key");
const Symbol kA("A");
const Symbol kB("B");

// Records the values its callbacks receive, in order.
struct Recorder {
    void TakeInt(int value) { mValues.push_back(value); }
    void TakeOther(int value) { mOthers.push_back(value); }
    std::vector<int> mValues;
    std::vector<int> mOthers;
};

FunctionBase* IntCallback(Recorder& recorder) {
    return new Method1<Recorder, int>(&recorder, &Recorder::TakeInt);
}

// Callbacks that change keys of gpSet / gpOtherSet when called.
PropertySet* gpSet = nullptr;
PropertySet* gpOtherSet = nullptr;
std::vector<char> gCalls;
int gCounter = 0;

void SetB(int) {
    gCalls.push_back('A');
    gpSet->SetKeyValue<int>(kB, ++gCounter, true);
}
void SetA(int) {
    gCalls.push_back('B');
    gpSet->SetKeyValue<int>(kA, ++gCounter, true);
}
void SetSameKey(int value) {
    gCalls.push_back('K');
    gpSet->SetKeyValue<int>(kKey, value + 1, true);
}
void SetOtherSetsKey(int) {
    gCalls.push_back('1');
    gpOtherSet->SetKeyValue<int>(kB, ++gCounter, true);
}
void SetFirstSetsKey(int) {
    gCalls.push_back('2');
    gpSet->SetKeyValue<int>(kA, ++gCounter, true);
}
void TakeString(const String&) {
    gCalls.push_back('S');
}

class PropertySetCallbacksTest : public PropertySetTest {
protected:
    PropertySetCallbacksTest() {
        gCalls.clear();
        gCounter = 0;
    }
    ~PropertySetCallbacksTest() override {
        gpSet = nullptr;
        gpOtherSet = nullptr;
    }
};

TEST_F(PropertySetCallbacksTest, AKeyChangedTwiceBeforeAPassCallsEachCallbackOnceWithTheLastValue) {
    PropertySet set;
    Recorder first;
    Recorder second;
    ASSERT_TRUE(set.AddKeyCallback(kKey, IntCallback(first)));
    ASSERT_TRUE(set.AddKeyCallback(kKey, IntCallback(second)));
    set.SetKeyValue<int>(kKey, 1, true);
    set.SetKeyValue<int>(kKey, 2, true);
    EXPECT_EQ(PropertySet::GetModifiedSetCount(), 1);
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(first.mValues, std::vector<int>{2});
    EXPECT_EQ(second.mValues, std::vector<int>{2});
    EXPECT_EQ(PropertySet::GetModifiedSetCount(), 0);
}

TEST_F(PropertySetCallbacksTest, ARemovedKeyThatAParentHoldsIsDeliveredWithTheParentsValue) {
    Handle<PropertySet> parent = MakeSet("parent.prop");
    Of(parent).SetKeyValue<int>(kKey, 10, true);
    PropertySet child;
    ASSERT_TRUE(child.AddParent(parent, false));
    child.SetKeyValue<int>(kKey, 1, true);
    Recorder recorder;
    child.AddKeyCallback(kKey, IntCallback(recorder));
    PropertySet::UpdateModifiedSets();

    ASSERT_TRUE(child.RemoveKey(kKey));
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(recorder.mValues, std::vector<int>{10});
    EXPECT_FALSE(child.ExistKey(kKey, false));
}

TEST_F(PropertySetCallbacksTest, AChildThatInheritsTheKeyIsToldOfItsParentsChangeAndOneHoldingItIsNot) {
    Handle<PropertySet> grandparent = MakeSet("grandparent.prop");
    Handle<PropertySet> parent = MakeSet("parent.prop");
    ASSERT_TRUE(Of(parent).AddParent(grandparent, false));
    Of(grandparent).SetKeyValue<int>(kKey, 1, true);
    PropertySet inheriting;
    PropertySet holding;
    ASSERT_TRUE(inheriting.AddParent(parent, false));
    ASSERT_TRUE(holding.AddParent(parent, false));
    holding.SetKeyValue<int>(kKey, 5, true);
    Recorder inheritingRecorder;
    Recorder holdingRecorder;
    inheriting.AddKeyCallback(kKey, IntCallback(inheritingRecorder));
    holding.AddKeyCallback(kKey, IntCallback(holdingRecorder));
    PropertySet::UpdateModifiedSets();

    // Two generations down.
    Of(grandparent).SetKeyValue<int>(kKey, 2, true);
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(inheritingRecorder.mValues, std::vector<int>{2});
    EXPECT_TRUE(holdingRecorder.mValues.empty());
}

TEST_F(PropertySetCallbacksTest, TwoKeysThatSetEachOtherRunTenSweepsAndLeaveTheFirstPending) {
    PropertySet set;
    gpSet = &set;
    set.AddKeyCallback<int>(kA, &SetB);
    set.AddKeyCallback<int>(kB, &SetA);
    set.SetKeyValue<int>(kA, 0, true);
    PropertySet::UpdateModifiedSets();

    std::vector<char> expected;
    for (int sweep = 0; sweep < PropertySet::kMaxSweeps; ++sweep) {
        expected.push_back('A');
        expected.push_back('B');
    }
    EXPECT_EQ(gCalls, expected);
    EXPECT_TRUE(set.FindKeyCallbacks(kA)->IsPending());
    EXPECT_FALSE(set.FindKeyCallbacks(kB)->IsPending());
    EXPECT_EQ(set.GetModifiedFlags() & PropertySet::kModifiedInList, 0u);

    // A change of A alone finds its record pending and starts nothing.
    gCalls.clear();
    set.SetKeyValue<int>(kA, 100, true);
    PropertySet::UpdateModifiedSets();
    EXPECT_TRUE(gCalls.empty());
    // Another change of the set starts a pass, which serves A again.
    set.MarkModified(0);
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(gCalls, expected);
}

TEST_F(PropertySetCallbacksTest, ACallbackSettingItsOwnKeyIsCalledOncePerPass) {
    PropertySet set;
    gpSet = &set;
    set.AddKeyCallback<int>(kKey, &SetSameKey);
    set.SetKeyValue<int>(kKey, 0, true);
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(gCalls, std::vector<char>{'K'});
    EXPECT_EQ(*set.GetKeyValuePtr<int>(kKey, false), 1);
    set.SetKeyValue<int>(kKey, 5, true);
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(gCalls, (std::vector<char>{'K', 'K'}));
}

TEST_F(PropertySetCallbacksTest, CallbacksThatChangeEachOthersSetsCannotHoldUpAnUpdate) {
    PropertySet first;
    PropertySet second;
    gpSet = &first;
    gpOtherSet = &second;
    first.AddKeyCallback<int>(kA, &SetOtherSetsKey);
    second.AddKeyCallback<int>(kB, &SetFirstSetsKey);
    first.SetKeyValue<int>(kA, 0, true);

    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(gCalls.size(), 2u * PropertySet::kMaxPassesPerUpdate);
    EXPECT_EQ(PropertySet::GetModifiedSetCount(), 1);
    const char* line = "PropertySet::UpdateModifiedSets: key callbacks keep changing 1 property set(s); they are left "
                       "for the next update.\n";
    EXPECT_TRUE(mConsole.HasLine(0, line));

    // The next update goes on from there and says nothing more.
    mConsole.Clear();
    gCalls.clear();
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(gCalls.size(), 2u * PropertySet::kMaxPassesPerUpdate);
    EXPECT_TRUE(mConsole.Lines().empty());

    ASSERT_TRUE(second.RemoveKeyCallback(kB, Function1<int>(&SetFirstSetsKey)));
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(PropertySet::GetModifiedSetCount(), 0);
}

TEST_F(PropertySetCallbacksTest, AKeyNoSetProvidesKeepsItsCallbacksPendingUntilItIsBack) {
    Handle<PropertySet> parent = MakeSet("parent.prop");
    Of(parent).SetKeyValue<int>(kKey, 1, true);
    PropertySet child;
    ASSERT_TRUE(child.AddParent(parent, false));
    Recorder recorder;
    child.AddKeyCallback(kKey, IntCallback(recorder));

    // The parent's pass frees the key before the child's pass looks for it.
    Of(parent).RemoveKey(kKey);
    Of(parent).ProcessModifications(false);
    PropertySet::UpdateModifiedSets();
    EXPECT_TRUE(recorder.mValues.empty());
    EXPECT_TRUE(child.FindKeyCallbacks(kKey)->IsPending());

    Of(parent).SetKeyValue<int>(kKey, 3, true);
    PropertySet::UpdateModifiedSets();
    EXPECT_TRUE(recorder.mValues.empty());
    child.MarkModified(0);
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(recorder.mValues, std::vector<int>{3});
}

TEST_F(PropertySetCallbacksTest, CallAllCallbacksCallsEveryCallbackAndCountsSweeps) {
    PropertySet empty;
    EXPECT_EQ(empty.CallAllCallbacks(), 1);

    PropertySet set;
    set.SetKeyValue<int>(kKey, 4, true);
    Recorder recorder;
    set.AddKeyCallback(kKey, IntCallback(recorder));
    set.AddKeyCallback(kA, IntCallback(recorder)); // a key nothing provides: not called
    EXPECT_EQ(set.CallAllCallbacks(), 2);
    EXPECT_EQ(recorder.mValues, std::vector<int>{4});
}

TEST_F(PropertySetCallbacksTest, CallbacksForOneOwnerLeaveTheOthersTheirChange) {
    PropertySet set;
    Recorder owner;
    Recorder other;
    set.AddKeyCallback(kKey, IntCallback(owner));
    set.AddKeyCallback(kKey, IntCallback(other));
    set.SetKeyValue<int>(kKey, 6, true);
    EXPECT_EQ(set.CallCallbacksForOwner(&owner), 2);
    EXPECT_EQ(owner.mValues, std::vector<int>{6});
    EXPECT_TRUE(other.mValues.empty());
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(other.mValues, std::vector<int>{6});
}

TEST_F(PropertySetCallbacksTest, RemovingCallbacksWhileTheyRunIsSafe) {
    struct SelfRemover {
        void Take(int value) {
            mValues.push_back(value);
            mpSet->RemoveCallbacksForOwner(this);
        }
        PropertySet* mpSet;
        std::vector<int> mValues;
    };
    PropertySet set;
    SelfRemover remover{&set, {}};
    Recorder after;
    set.AddKeyCallback(kKey, new Method1<SelfRemover, int>(&remover, &SelfRemover::Take));
    set.AddKeyCallback(kKey, IntCallback(after));
    set.SetKeyValue<int>(kKey, 1, true);
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(remover.mValues, std::vector<int>{1});
    EXPECT_EQ(after.mValues, std::vector<int>{1});
    EXPECT_TRUE(set.HasKeyCallback(kKey, nullptr));
    EXPECT_FALSE(set.RemoveKeyCallback(kKey, Method1<SelfRemover, int>(&remover, &SelfRemover::Take)));

    // The last callback of a record removing everything frees the record afterwards.
    struct ClearAll {
        void Take(int) { mpSet->ClearKeys(true); }
        PropertySet* mpSet;
    };
    ClearAll clear{&set};
    set.AddKeyCallback(kKey, new Method1<ClearAll, int>(&clear, &ClearAll::Take));
    set.SetKeyValue<int>(kKey, 2, true);
    PropertySet::UpdateModifiedSets();
    EXPECT_FALSE(set.HasKeyCallback(kKey, nullptr));
    EXPECT_FALSE(set.ExistKey(kKey, false));
}

TEST_F(PropertySetCallbacksTest, ACallbackTakingAnotherTypeThanTheKeyHoldsIsNotCalled) {
    PropertySet set;
    set.AddKeyCallback<String>(kKey, &TakeString);
    set.SetKeyValue<int>(kKey, 1, true);
    PropertySet::UpdateModifiedSets();
    EXPECT_TRUE(gCalls.empty());
    EXPECT_TRUE(mConsole.HasLineContaining("takes String, but the key holds int; it is not called."));
}

TEST_F(PropertySetCallbacksTest, CallbacksAreCheckedAndRemovedByPattern) {
    PropertySet set;
    Recorder recorder;
    FunctionBase* callback = IntCallback(recorder);
    set.AddKeyCallback(kKey, callback);
    EXPECT_TRUE(set.HasKeyCallback(kKey, callback));
    EXPECT_FALSE(set.HasKeyCallback(kA, nullptr));
    EXPECT_FALSE(set.RemoveKeyCallback(kKey, Method1<Recorder, int>(&recorder, &Recorder::TakeOther)));
    EXPECT_TRUE(set.RemoveKeyCallback(kKey, Method1<Recorder, int>(&recorder, &Recorder::TakeInt)));
    EXPECT_FALSE(set.HasKeyCallback(kKey, nullptr));
    EXPECT_FALSE(set.AddKeyCallback(kKey, nullptr));
}

// Each step orders the making and freeing of the key and its callback record differently; a
// write through the key's record (as an animated property writes) must then reach the
// callback exactly when the set holds a record of the key, with each value written.
TEST_F(PropertySetCallbacksTest, AWriteThroughTheKeysRecordCallsItsCallbacksWheneverTheSetHoldsThem) {
    struct Step {
        const char* mName;
        void (*mArrange)(PropertySet& set, Recorder& recorder);
        bool mCalled;
    };
    const Step steps[] = {
        {"key set after the callback",
         [](PropertySet& set, Recorder& r) {
             set.AddKeyCallback(kKey, IntCallback(r));
             set.SetKeyValue<int>(kKey, 0, true);
         },
         true},
        {"callback after the key",
         [](PropertySet& set, Recorder& r) {
             set.SetKeyValue<int>(kKey, 0, true);
             set.AddKeyCallback(kKey, IntCallback(r));
         },
         true},
        {"key added after the callback",
         [](PropertySet& set, Recorder& r) {
             set.AddKeyCallback(kKey, IntCallback(r));
             set.AddKey(kKey, GetMetaClassDescription<int>());
         },
         true},
        {"only another key watched",
         [](PropertySet& set, Recorder& r) {
             set.SetKeyValue<int>(kKey, 0, true);
             set.AddKeyCallback(kA, IntCallback(r));
         },
         false},
        {"callback removed by pattern",
         [](PropertySet& set, Recorder& r) {
             set.SetKeyValue<int>(kKey, 0, true);
             set.AddKeyCallback(kKey, IntCallback(r));
             set.RemoveKeyCallback(kKey, Method1<Recorder, int>(&r, &Recorder::TakeInt));
         },
         false},
        {"callback removed and added again",
         [](PropertySet& set, Recorder& r) {
             set.SetKeyValue<int>(kKey, 0, true);
             set.AddKeyCallback(kKey, IntCallback(r));
             set.RemoveCallbacksForOwner(&r);
             set.AddKeyCallback(kKey, IntCallback(r));
         },
         true},
        {"one of two callbacks removed",
         [](PropertySet& set, Recorder& r) {
             set.SetKeyValue<int>(kKey, 0, true);
             set.AddKeyCallback(kKey, IntCallback(r));
             set.AddKeyCallback(kKey, new Method1<Recorder, int>(&r, &Recorder::TakeOther));
             set.RemoveKeyCallback(kKey, Method1<Recorder, int>(&r, &Recorder::TakeOther));
         },
         true},
        {"key freed and made again",
         [](PropertySet& set, Recorder& r) {
             set.SetKeyValue<int>(kKey, 0, true);
             set.AddKeyCallback(kKey, IntCallback(r));
             set.RemoveKey(kKey);
             PropertySet::UpdateModifiedSets();
             set.SetKeyValue<int>(kKey, 0, true);
             // The record waited, pending, while no set provided the key; a pass delivers it.
             set.MarkModified(0);
         },
         true},
        {"keys cleared, callbacks kept",
         [](PropertySet& set, Recorder& r) {
             set.SetKeyValue<int>(kKey, 0, true);
             set.AddKeyCallback(kKey, IntCallback(r));
             set.ClearKeys(false);
             set.SetKeyValue<int>(kKey, 0, true);
         },
         true},
        {"keys and callbacks cleared",
         [](PropertySet& set, Recorder& r) {
             set.SetKeyValue<int>(kKey, 0, true);
             set.AddKeyCallback(kKey, IntCallback(r));
             set.ClearKeys(true);
             set.SetKeyValue<int>(kKey, 0, true);
         },
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.mName);
        PropertySet set;
        Recorder recorder;
        step.mArrange(set, recorder);
        PropertySet::UpdateModifiedSets();
        recorder.mValues.clear();
        PropertySet::KeySlot slot(kKey);
        std::vector<int> expected;
        for (int value : {3, 4, 5}) {
            PropertySet::KeyInfo* info = set.GetLocalKeyInfo(slot);
            ASSERT_NE(info, nullptr);
            ASSERT_TRUE(info->SetValue(&set, &value, GetMetaClassDescription<int>()));
            EXPECT_EQ(PropertySet::GetModifiedSetCount(), step.mCalled ? 1 : 0);
            PropertySet::UpdateModifiedSets();
            if (step.mCalled)
                expected.push_back(value);
        }
        EXPECT_EQ(recorder.mValues, expected);
        EXPECT_TRUE(recorder.mOthers.empty());
        EXPECT_EQ(*set.GetKeyValuePtr<int>(kKey, false), 5);
    }
}

// A set without callbacks of its own still passes a change to the children that inherit it.
TEST_F(PropertySetCallbacksTest, AnUnwatchedWriteStillReachesTheChildrenThatInheritTheKey) {
    Handle<PropertySet> parent = MakeSet("parent.prop");
    Of(parent).SetKeyValue<int>(kKey, 1, true);
    PropertySet child;
    ASSERT_TRUE(child.AddParent(parent, false));
    Recorder recorder;
    child.AddKeyCallback(kKey, IntCallback(recorder));
    PropertySet::UpdateModifiedSets();
    recorder.mValues.clear();

    const int value = 7;
    PropertySet::KeyInfo* info = Of(parent).GetKeyInfo(kKey, false, false);
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(info->SetValue(&Of(parent), &value, GetMetaClassDescription<int>()));
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(recorder.mValues, std::vector<int>{7});
}

} // namespace
