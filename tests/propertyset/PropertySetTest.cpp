#include "propertyset/PropertySet.h"

#include "containers/DCArray.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "meta/MathTypes.h"
#include "meta/PropertyKeyFunction.h"
#include "testsupport/HandleArrayChecks.h"
#include "testsupport/PropertySetTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

const Symbol kKey("Key");
const Symbol kOther("Other");

int gVectorCalls = 0;
void OnVector(const Vector3&) {
    ++gVectorCalls;
}

// Two parents holding the key, and a child of both, parents in the order given.
struct Family {
    Handle<PropertySet> mFirst;
    Handle<PropertySet> mSecond;
    Handle<PropertySet> mChild;
};

class PropertySetKeysTest : public PropertySetTest {
protected:
    Family MakeFamily() {
        Family family{MakeSet("first.prop"), MakeSet("second.prop"), MakeSet("child.prop")};
        Of(family.mFirst).SetKeyValue<int>(kKey, 1, true);
        Of(family.mSecond).SetKeyValue<int>(kKey, 2, true);
        EXPECT_TRUE(Of(family.mChild).AddParent(family.mFirst, false));
        EXPECT_TRUE(Of(family.mChild).AddParent(family.mSecond, false));
        return family;
    }
};

TEST_F(PropertySetKeysTest, AKeyOfTwoParentsIsReadFromTheFirstAndALocalKeyHidesBoth) {
    Family family = MakeFamily();
    PropertySet& child = Of(family.mChild);
    int value = 0;
    ASSERT_TRUE(child.GetKeyValue<int>(kKey, value, true));
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(child.GetKeyValue<int>(kKey, value, false));
    EXPECT_TRUE(child.GetKeyHolderHandle(kKey).EqualTo(family.mFirst));

    child.SetKeyValue<int>(kKey, 3, true);
    ASSERT_TRUE(child.GetKeyValue<int>(kKey, value, true));
    EXPECT_EQ(value, 3);
    EXPECT_EQ(*static_cast<int*>(child.GetKeyValuePtr(kKey, true)), 3);
    EXPECT_TRUE(child.GetKeyHolderHandle(kKey).EqualTo(family.mChild));
}

TEST_F(PropertySetKeysTest, ATypedReadOfALocalKeyOfAnotherTypeFailsWhateverTheParentsHold) {
    Handle<PropertySet> parent = MakeSet("parent.prop");
    Of(parent).SetKeyValue<float>(kKey, 2.5f, true);
    Of(parent).SetKeyValue<Vector3>(kOther, Vector3(1.0f, 2.0f, 3.0f), true);
    PropertySet child;
    ASSERT_TRUE(child.AddParent(parent, false));
    child.SetKeyValue<int>(kKey, 7, true);
    child.SetKeyValue<int>(kOther, 8, true);

    float value = 0.0f;
    EXPECT_FALSE(child.GetKeyValue<float>(kKey, value, true));
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(child.GetKeyValuePtr<Vector3>(kOther, true), nullptr);
    // Without the local key the parent's value is found.
    PropertySet sibling;
    ASSERT_TRUE(sibling.AddParent(parent, false));
    ASSERT_NE(sibling.GetKeyValuePtr<Vector3>(kOther, true), nullptr);
    EXPECT_EQ(sibling.GetKeyValuePtr<Vector3>(kOther, true)->z, 3.0f);
}

TEST_F(PropertySetKeysTest, AGrandparentsKeyIsFoundOnlyWhenParentsAreSearched) {
    Handle<PropertySet> grandparent = MakeSet("grandparent.prop");
    Handle<PropertySet> parent = MakeSet("parent.prop");
    Of(grandparent).SetKeyValue<String>(kKey, String("deep"), true);
    ASSERT_TRUE(Of(parent).AddParent(grandparent, false));
    PropertySet child;
    ASSERT_TRUE(child.AddParent(parent, false));

    ASSERT_NE(child.GetKeyValuePtr<String>(kKey, true), nullptr);
    EXPECT_EQ(*child.GetKeyValuePtr<String>(kKey, true), "deep");
    EXPECT_EQ(child.GetKeyValuePtr<String>(kKey, false), nullptr);
    EXPECT_EQ(child.GetKeyType(kKey), GetMetaClassDescription<String>());
    EXPECT_TRUE(child.ExistKeyInParents(kKey));
    EXPECT_TRUE(child.GetKeyOriginHandle(kKey).EqualTo(grandparent));
}

TEST_F(PropertySetKeysTest, AParentThatFailedToLoadIsSkipped) {
    mData.AddFile("broken.prop", "not a stream");
    Handle<PropertySet> broken("broken.prop");
    Handle<PropertySet> good = MakeSet("good.prop");
    Of(good).SetKeyValue<int>(kKey, 5, true);
    PropertySet child;
    ASSERT_TRUE(child.AddParent(broken, false));
    EXPECT_TRUE(broken.HasLoadFailed());
    ASSERT_TRUE(child.AddParent(good, false));
    ASSERT_NE(child.GetKeyValuePtr<int>(kKey, true), nullptr);
    EXPECT_EQ(*child.GetKeyValuePtr<int>(kKey, true), 5);
}

TEST_F(PropertySetKeysTest, WritingThroughTheValuePointerChangesTheValueWithoutANotice) {
    PropertySet set;
    set.SetKeyValue<Vector3>(kKey, Vector3(1.0f, 1.0f, 1.0f), true);
    ASSERT_TRUE(set.AddKeyCallback<Vector3>(kKey, &OnVector));
    gVectorCalls = 0;
    set.GetKeyValuePtr<Vector3>(kKey, false)->x = 9.0f;
    EXPECT_FALSE(set.FindKeyCallbacks(kKey)->IsPending());
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(gVectorCalls, 0);
    Vector3 value;
    ASSERT_TRUE(set.GetKeyValue<Vector3>(kKey, value, false));
    EXPECT_EQ(value.x, 9.0f);
}

TEST_F(PropertySetKeysTest, ReadingAStringSetReplacesTheTargetsElements) {
    PropertySet set;
    Set<String> stored;
    stored.insert(String("b"));
    set.SetKeyValue<Set<String>>(kKey, stored, true);
    Set<String> target;
    target.insert(String("a"));
    ASSERT_TRUE(set.GetKeyValue<Set<String>>(kKey, target, false));
    EXPECT_EQ(target, stored);
    Set<String>* held = set.GetKeyValuePtr<Set<String>>(kKey, false);
    ASSERT_TRUE(set.GetKeyValue<Set<String>>(kKey, *held, false));
    EXPECT_EQ(*held, stored);
}

TEST_F(PropertySetKeysTest, SettingWithoutOverwriteLeavesAKeyAParentHolds) {
    Handle<PropertySet> parent = MakeSet("parent.prop");
    Of(parent).SetKeyValue<String>(kKey, String("parent"), true);
    PropertySet child;
    ASSERT_TRUE(child.AddParent(parent, false));
    child.SetKeyValue<String>(kKey, String("child"), false);
    EXPECT_FALSE(child.ExistKey(kKey, false));
    child.SetKeyValue<String>(kOther, String("new"), false);
    EXPECT_TRUE(child.ExistKey(kOther, false));
}

TEST_F(PropertySetKeysTest, ARemovedKeyIsFoundUntilTheNextPassAndRestoringKeepsIt) {
    PropertySet set;
    set.SetKeyValue<int>(kKey, 1, true);
    set.SetKeyValue<int>(kOther, 2, true);
    EXPECT_FALSE(set.RemoveKey(Symbol("absent")));
    ASSERT_TRUE(set.RemoveKey(kKey));
    ASSERT_TRUE(set.RemoveKey(kOther));
    EXPECT_TRUE(set.ExistKey(kKey, false));
    EXPECT_NE(set.GetKeyValuePtr<int>(kKey, false), nullptr);
    ASSERT_TRUE(set.RestoreKey(kOther));

    PropertySet::UpdateModifiedSets();
    EXPECT_FALSE(set.ExistKey(kKey, false));
    EXPECT_TRUE(set.ExistKey(kOther, false));
}

TEST_F(PropertySetKeysTest, AKeySetAgainAfterItsRemovalKeepsItsNewValue) {
    PropertySet set;
    set.SetKeyValue<int>(kKey, 1, true);
    set.SetKeyValue<int>(kOther, 1, true);
    ASSERT_TRUE(set.RemoveKey(kKey));
    ASSERT_TRUE(set.RemoveKey(kOther));
    set.SetKeyValue<int>(kKey, 2, true);
    set.AddKey(kOther, GetMetaClassDescription<int>());
    PropertySet::UpdateModifiedSets();
    ASSERT_NE(set.GetKeyValuePtr<int>(kKey, false), nullptr);
    EXPECT_EQ(*set.GetKeyValuePtr<int>(kKey, false), 2);
    EXPECT_TRUE(set.ExistKey(kOther, false));
}

TEST_F(PropertySetKeysTest, AKeySlotFollowsItsKeyWhenTheRecordDiesComesBackOrTheSetChanges) {
    Family family = MakeFamily();
    PropertySet& child = Of(family.mChild);
    PropertySet::KeySlot slot(kKey);
    // Not local: the parents answer, and the slot holds no record.
    ASSERT_NE(child.GetKeyValuePtr(slot, true), nullptr);
    EXPECT_EQ(*static_cast<int*>(child.GetKeyValuePtr(slot, true)), 1);
    EXPECT_EQ(child.GetKeyValuePtr(slot, false), nullptr);
    EXPECT_EQ(child.GetLocalKeyInfo(slot), nullptr);

    child.SetKeyValue<int>(kKey, 3, true);
    EXPECT_EQ(*static_cast<int*>(child.GetKeyValuePtr(slot, true)), 3);
    // Keys added around it keep the record where it is.
    const std::uint64_t generation = child.GetKeyGeneration();
    for (int i = 0; i < 64; ++i)
        child.SetKeyValue<int>(Symbol(("more" + std::to_string(i)).c_str()), i, true);
    EXPECT_EQ(child.GetKeyGeneration(), generation);
    EXPECT_EQ(child.GetLocalKeyInfo(slot), child.GetKeyInfo(kKey, false, false));

    // The record is freed by the pass after its removal: the slot finds the parent's value again,
    // then the record made when the key is set once more.
    ASSERT_TRUE(child.RemoveKey(kKey));
    EXPECT_EQ(*static_cast<int*>(child.GetKeyValuePtr(slot, true)), 3);
    PropertySet::UpdateModifiedSets();
    EXPECT_NE(child.GetKeyGeneration(), generation);
    EXPECT_EQ(*static_cast<int*>(child.GetKeyValuePtr(slot, true)), 1);
    child.SetKeyValue<int>(kKey, 4, true);
    EXPECT_EQ(*static_cast<int*>(child.GetKeyValuePtr(slot, true)), 4);
    child.ClearKeys(false);
    EXPECT_EQ(child.GetLocalKeyInfo(slot), nullptr);

    // Another set, even one made where a freed set was, is looked up afresh.
    auto* first = new PropertySet();
    first->SetKeyValue<int>(kKey, 5, true);
    EXPECT_EQ(*static_cast<int*>(first->GetKeyValuePtr(slot, false)), 5);
    delete first;
    auto* second = new PropertySet();
    second->SetKeyValue<int>(kKey, 6, true);
    EXPECT_EQ(*static_cast<int*>(second->GetKeyValuePtr(slot, false)), 6);
    delete second;
}

TEST_F(PropertySetKeysTest, AddingAKeyKeepsAValueAlreadyThere) {
    PropertySet set;
    set.AddKey(kKey, GetMetaClassDescription<float>());
    ASSERT_EQ(set.GetKeyType(kKey), GetMetaClassDescription<float>());
    *set.GetKeyValuePtr<float>(kKey, false) = 4.0f;
    set.AddKey(kKey, GetMetaClassDescription<int>());
    EXPECT_EQ(set.GetKeyType(kKey), GetMetaClassDescription<float>());
    EXPECT_EQ(*set.GetKeyValuePtr<float>(kKey, false), 4.0f);
    EXPECT_NE(set.GetModifiedFlags() & PropertySet::kModifiedKeyAdded, 0u);
}

TEST_F(PropertySetKeysTest, MakingAKeyLocalCopiesTheNearestParentsValue) {
    Family family = MakeFamily();
    PropertySet& child = Of(family.mChild);
    child.MakeKeyLocal(kKey);
    ASSERT_TRUE(child.ExistKey(kKey, false));
    Of(family.mFirst).SetKeyValue<int>(kKey, 10, true);
    EXPECT_EQ(*child.GetKeyValuePtr<int>(kKey, true), 1);
}

TEST_F(PropertySetKeysTest, AModifiedCachedSetIsMadePersistentWithAConsoleLine) {
    Handle<PropertySet> handle = MakeSet("Level.prop");
    HandleObjectInfo* record = handle.GetObjectInfo();
    ASSERT_FALSE(record->TestFlags(HandleObjectInfo::kFlagPersistent));
    Of(handle).SetKeyValue<int>(kKey, 1, true);
    EXPECT_TRUE(record->TestFlags(HandleObjectInfo::kFlagPersistent));
    EXPECT_TRUE(mConsole.HasLine(2, "\"level.prop\" has been modified, marking it a non-purgable.\n"));

    // A set outside the cache says nothing.
    mConsole.Clear();
    PropertySet loose;
    loose.SetKeyValue<int>(kKey, 1, true);
    EXPECT_TRUE(mConsole.Lines().empty());
}

float gForwarded = 0.0f;
void OnForwarded(float value) {
    gForwarded = value;
}

TEST_F(PropertySetKeysTest, AKeyForwarderStoresItsValueInTheKeyWhoseCallbacksHearOfIt) {
    PropertySet target;
    target.AddKeyCallback<float>(kKey, &OnForwarded);
    PropertySet source;
    source.AddKeyCallback(kOther, new PropertyKeyFunction(&target, kKey));
    source.SetKeyValue<float>(kOther, 0.25f, true);
    gForwarded = 0.0f;
    PropertySet::UpdateModifiedSets();
    ASSERT_NE(target.GetKeyValuePtr<float>(kKey, false), nullptr);
    EXPECT_EQ(*target.GetKeyValuePtr<float>(kKey, false), 0.25f);
    EXPECT_EQ(gForwarded, 0.25f);
}

class PropertySetParentsTest : public PropertySetKeysTest {};

TEST_F(PropertySetParentsTest, AddingItselfAnAncestorOrADescendantAsParentIsRefused) {
    Handle<PropertySet> grandparent = MakeSet("grandparent.prop");
    Handle<PropertySet> parent = MakeSet("parent.prop");
    Handle<PropertySet> child = MakeSet("child.prop");
    ASSERT_TRUE(Of(parent).AddParent(grandparent, false));
    ASSERT_TRUE(Of(child).AddParent(parent, false));

    EXPECT_FALSE(Of(parent).AddParent(parent, false));
    EXPECT_FALSE(Of(child).AddParent(grandparent, false));
    EXPECT_FALSE(Of(grandparent).AddParent(child, false));
    EXPECT_FALSE(Of(grandparent).AddParent(parent, false));
    EXPECT_EQ(Of(parent).GetParentList().size(), 1u);
    EXPECT_EQ(Of(grandparent).GetParentList().size(), 0u);
    EXPECT_EQ(Of(child).GetParentList().size(), 1u);
}

TEST_F(PropertySetParentsTest, AnUnusableParentIsIgnored) {
    PropertySet set;
    EXPECT_TRUE(set.AddParent(Handle<PropertySet>(), false));
    EXPECT_TRUE(set.AddParent(Handle<PropertySet>("missing.prop"), false));
    EXPECT_TRUE(set.GetParentList().empty());
}

TEST_F(PropertySetParentsTest, AParentWithChildrenHoldsALockOnItsRecord) {
    Handle<PropertySet> parent = MakeSet("parent.prop");
    HandleObjectInfo* record = parent.GetObjectInfo();
    {
        PropertySet first;
        PropertySet second;
        ASSERT_TRUE(first.AddParent(parent, false));
        ASSERT_TRUE(second.AddParent(parent, false));
        EXPECT_EQ(record->GetLockCount(), 1);
        EXPECT_EQ(Of(parent).GetChildCount(), 2);
        first.RemoveParent(parent, 0);
        EXPECT_EQ(record->GetLockCount(), 1);
        EXPECT_TRUE(first.GetParentList().empty());
    }
    EXPECT_EQ(Of(parent).GetChildCount(), 0);
    EXPECT_EQ(record->GetLockCount(), 0);
}

TEST_F(PropertySetParentsTest, RemovingAParentInMode1RemovesTheKeysItGave) {
    Handle<PropertySet> parent = MakeSet("parent.prop");
    Handle<PropertySet> other = MakeSet("other.prop");
    Of(parent).SetKeyValue<int>(kKey, 1, true);
    Of(other).SetKeyValue<int>(kOther, 2, true);
    PropertySet child;
    ASSERT_TRUE(child.AddParent(parent, false));
    ASSERT_TRUE(child.AddParent(other, false));
    child.MakeKeyLocal(kKey);
    child.MakeKeyLocal(kOther);
    child.RemoveParent(parent, 1);
    EXPECT_EQ(child.GetParentList().size(), 1u);
    EXPECT_NE(child.GetModifiedFlags() & PropertySet::kModifiedParentRemoved, 0u);
    PropertySet::UpdateModifiedSets();
    EXPECT_FALSE(child.ExistKey(kKey, true));
    EXPECT_TRUE(child.ExistKey(kOther, false));
}

TEST_F(PropertySetParentsTest, ACopyHasTheKeysAndParentsOfItsSource) {
    Handle<PropertySet> parent = MakeSet("parent.prop");
    Of(parent).SetKeyValue<int>(kOther, 2, true);
    PropertySet source;
    ASSERT_TRUE(source.AddParent(parent, false));
    source.SetKeyValue<String>(kKey, String("copied"), true);
    source.mPropVersion = 3;

    PropertySet copy(source);
    EXPECT_EQ(copy.mPropVersion, 3);
    ASSERT_NE(copy.GetKeyValuePtr<String>(kKey, false), nullptr);
    EXPECT_EQ(*copy.GetKeyValuePtr<String>(kKey, false), "copied");
    EXPECT_NE(copy.GetKeyValuePtr<String>(kKey, false), source.GetKeyValuePtr<String>(kKey, false));
    EXPECT_EQ(*copy.GetKeyValuePtr<int>(kOther, true), 2);
    EXPECT_EQ(Of(parent).GetChildCount(), 2);

    PropertySet assigned;
    assigned.SetKeyValue<int>(Symbol("gone"), 1, true);
    assigned = source;
    EXPECT_FALSE(assigned.ExistKey(Symbol("gone"), false));
    EXPECT_TRUE(assigned.ExistKey(kKey, false));
    EXPECT_EQ(assigned.GetParentList().size(), 1u);
}

TEST_F(PropertySetParentsTest, ImportCopiesTheKeysTheFilterHasAndItsParent) {
    Handle<PropertySet> base = MakeSet("base.prop");
    Of(base).SetKeyValue<int>(kKey, 1, true);
    Handle<PropertySet> filter = MakeSet("filter.prop");
    Of(filter).SetKeyValue<int>(kKey, 0, true);
    PropertySet source;
    ASSERT_TRUE(source.AddParent(base, false));
    ASSERT_TRUE(source.AddParent(filter, false));
    source.SetKeyValue<int>(kOther, 2, true);

    PropertySet all;
    all.ImportKeyValues(&source, true, true, Handle<PropertySet>());
    EXPECT_EQ(*all.GetKeyValuePtr<int>(kKey, false), 1);
    EXPECT_EQ(*all.GetKeyValuePtr<int>(kOther, false), 2);
    EXPECT_EQ(all.GetParentList().size(), 2u);

    PropertySet filtered;
    filtered.ImportKeyValues(&source, true, true, filter);
    EXPECT_TRUE(filtered.ExistKey(kKey, false));
    EXPECT_FALSE(filtered.ExistKey(kOther, false));
    ASSERT_EQ(filtered.GetParentList().size(), 1u);
    EXPECT_TRUE(filtered.GetParentList().front().EqualTo(filter));
}

TEST_F(PropertySetParentsTest, PruningRemovesOnlyKeysEqualToWhatTheyWouldInherit) {
    Family family = MakeFamily(); // first gives 1, second 2
    PropertySet& child = Of(family.mChild);
    Of(family.mSecond).SetKeyValue<float>(kOther, 1.5f, true);
    const Symbol kept("Kept");
    const Symbol typed("Typed");
    Of(family.mFirst).SetKeyValue<int>(kept, 5, true);
    Of(family.mFirst).SetKeyValue<int>(typed, 6, true);

    child.SetKeyValue<int>(kKey, 2, true);        // equals only the second parent's: kept
    child.SetKeyValue<float>(kOther, 1.5f, true); // equals what it inherits: pruned
    child.SetKeyValue<int>(kept, 5, true);        // equal, but flagged to stay
    child.GetKeyInfo(kept, false, false)->mFlags |= PropertySet::KeyInfo::kFlagKeepOnPrune;
    child.SetKeyValue<float>(typed, 6.0f, true); // another type than the parent's: kept
    child.PruneKeysEqualToParents();
    PropertySet::UpdateModifiedSets();

    EXPECT_EQ(*child.GetKeyValuePtr<int>(kKey, true), 2);
    EXPECT_FALSE(child.ExistKey(kOther, false));
    EXPECT_TRUE(child.ExistKey(kept, false));
    EXPECT_TRUE(child.ExistKey(typed, false));
}

TEST_F(PropertySetParentsTest, HasAllKeysOfAsksForEveryLocalKeyOfTheOther) {
    Family family = MakeFamily();
    PropertySet other;
    other.SetKeyValue<int>(kKey, 0, true);
    EXPECT_TRUE(Of(family.mChild).HasAllKeysOf(&other));
    other.SetKeyValue<int>(kOther, 0, true);
    EXPECT_FALSE(Of(family.mChild).HasAllKeysOf(&other));
}

TEST_F(PropertySetParentsTest, KeysAndParentsAreCollectedThroughTheAncestors) {
    Family family = MakeFamily();
    Handle<PropertySet> grandparent = MakeSet("grandparent.prop");
    Of(grandparent).SetKeyValue<int>(kOther, 0, true);
    ASSERT_TRUE(Of(family.mSecond).AddParent(grandparent, false));
    Of(family.mChild).SetKeyValue<int>(Symbol("own"), 0, true);

    Set<Symbol> local;
    Of(family.mChild).GetKeys(local, false);
    EXPECT_EQ(local.size(), 1u);
    Set<Symbol> all;
    Of(family.mChild).GetKeys(all, true);
    EXPECT_EQ(all.size(), 3u);

    Set<Handle<PropertySet>> direct;
    Of(family.mChild).GetParents(direct, false);
    EXPECT_EQ(direct.size(), 2u);
    Set<Handle<PropertySet>> ancestors;
    Of(family.mChild).GetParents(ancestors, true);
    EXPECT_EQ(ancestors.size(), 3u);
    EXPECT_TRUE(Of(family.mChild).IsParent(grandparent, true));
    EXPECT_FALSE(Of(family.mChild).IsParent(grandparent, false));
}

TEST_F(PropertySetParentsTest, AHandleOfALooseSetNamesNoFileAndDiesWithTheSet) {
    HandleObjectInfo* record = nullptr;
    Handle<PropertySet> handle;
    {
        PropertySet loose;
        handle = loose.GetHandle();
        record = handle.GetObjectInfo();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(handle.GetObject(), &loose);
        EXPECT_TRUE(handle.GetObjectName().empty());
        EXPECT_EQ(loose.GetHandle().GetObjectInfo(), record);
        PropertySet child;
        EXPECT_TRUE(child.AddParent(handle, false));
        EXPECT_EQ(loose.GetChildCount(), 1);
    }
    // The record outlives the set without pointing at it.
    EXPECT_EQ(handle.GetObject(), nullptr);
    handle.Clear();
    EXPECT_GE(HandleObjectInfo::DeleteDeadRecords(), 1);
}

} // namespace

TEST_F(PropertySetTest, ArraysOfSetHandlesStoreEachResourceName) {
    ExpectHandleArrayOf<PropertySet>("PropertySet", "module_a.prop", "module_b.prop");
}

TEST_F(PropertySetTest, GrowingRemovingAndClearingAnArrayOfSetHandlesReleaseExactlyOneReferencePerElement) {
    Handle<PropertySet> held("shared.prop");
    HandleObjectInfo* record = held.GetObjectInfo();
    ASSERT_NE(record, nullptr);
    const int base = record->GetHandleCount();

    DCArray<Handle<PropertySet>> array;
    for (int i = 0; i < 4; ++i)
        *array.AddNewElement() = held;
    ASSERT_EQ(array.GetCapacity(), 4);
    EXPECT_EQ(record->GetHandleCount(), base + 4);

    array.AddNewElement(); // grows to 8
    EXPECT_EQ(array.GetCapacity(), 8);
    EXPECT_EQ(record->GetHandleCount(), base + 4);

    array.RemoveElement(0);
    EXPECT_EQ(record->GetHandleCount(), base + 3);
    static_cast<ContainerInterface&>(array).SetElement(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(record->GetHandleCount(), base + 2);
    EXPECT_TRUE(array[0].IsEmpty());
    {
        DCArray<Handle<PropertySet>> copy(array);
        EXPECT_EQ(record->GetHandleCount(), base + 4);
    }
    EXPECT_EQ(record->GetHandleCount(), base + 2);
    array.ClearElements();
    EXPECT_EQ(record->GetHandleCount(), base);
    EXPECT_EQ(array.GetSize(), 0);
}
