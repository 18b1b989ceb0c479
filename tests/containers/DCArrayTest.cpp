#include "containers/DCArray.h"

#include "ContainerTestTypes.h"
#include "containers/Ptr.h"
#include "meta/Meta.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

// Failing allocations return null instead of ending the test program, so the arrays' answer to
// an engine heap without a block can be seen.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QF_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(QF_TEST_ASAN)
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}
#endif

namespace {

// Four of these exceed any engine heap; none is ever constructed.
struct Huge {
    static void RegisterMetaClass(MetaClassDescription*) {}
    unsigned char mBytes[std::size_t{1} << 40];
};

// One mebibyte: two million of them exceed any engine heap.
struct Big {
    static void RegisterMetaClass(MetaClassDescription*) {}
    unsigned char mBytes[std::size_t{1} << 20] = {};
};

std::vector<std::string> Texts(const DCArray<Tracked>& array) {
    std::vector<std::string> texts;
    for (const Tracked& t : array)
        texts.emplace_back(t.mText);
    return texts;
}

DCArray<Tracked> MakeArray(std::initializer_list<const char*> texts) {
    DCArray<Tracked> array;
    for (const char* text : texts) {
        const Tracked value(text);
        array.AddElement(array.GetNumberOfElements(), nullptr, &value, nullptr);
    }
    return array;
}

class DCArrayTest : public ::testing::Test {
protected:
    void SetUp() override { Tracked::sLive = 0; }
    // Every element ever constructed was destroyed exactly once.
    void TearDown() override { EXPECT_EQ(Tracked::sLive, 0); }
};

using VeryBigArray = DCArray<Huge>;

} // namespace

META_TYPE_NAME(Huge, "struct Huge");
META_TYPE_NAME(Big, "struct Big");

TEST_F(DCArrayTest, AddElementGrowsByTheLargerOfCapacityAndFour) {
    // Capacity after each of 17 appends.
    const int kCapacities[] = {4, 4, 4, 4, 8, 8, 8, 8, 16, 16, 16, 16, 16, 16, 16, 16, 32};
    DCArray<int> array;
    for (int i = 0; i < 17; ++i) {
        SCOPED_TRACE(i);
        array.AddElement(i, nullptr, &i, nullptr);
        EXPECT_EQ(array.GetCapacity(), kCapacities[i]);
        EXPECT_EQ(array.GetSize(), i + 1);
    }
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(array[i], i);
}

TEST_F(DCArrayTest, AppendElementGrowsByTheLargerOfCapacityAndTen) {
    DCArray<Tracked> array;
    const Tracked value("appended value");
    ASSERT_TRUE(array.AppendElement(value));
    EXPECT_EQ(array.GetCapacity(), 10);
    for (int i = 1; i < 11; ++i)
        array.AppendElement(value);
    EXPECT_EQ(array.GetCapacity(), 20);
    EXPECT_EQ(array.GetSize(), 11);
}

TEST_F(DCArrayTest, AddNewElementAppendsADefaultElementByTheAddRule) {
    DCArray<Tracked> array = MakeArray({"first element"});
    Tracked* added = array.AddNewElement();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added, &array[1]);
    EXPECT_EQ(array.GetCapacity(), 4);
    EXPECT_EQ(Texts(array), (std::vector<std::string>{"first element", "default"}));
}

TEST_F(DCArrayTest, AddElementInsertsAtTheIndexAndMovesTheLaterElementsUp) {
    const Tracked v("inserted value v");
    struct Case {
        int index;
        const Tracked* value;
        std::vector<std::string> expected;
    };
    const Case kCases[] = {
        {0, &v, {"inserted value v", "element a", "element b"}},
        {0, nullptr, {"default", "element a", "element b"}},
        {1, &v, {"element a", "inserted value v", "element b"}},
        {2, &v, {"element a", "element b", "inserted value v"}}, // the size appends
        // Out of range: nothing happens.
        {3, &v, {"element a", "element b"}},
        {-1, &v, {"element a", "element b"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.index);
        DCArray<Tracked> array = MakeArray({"element a", "element b"});
        array.AddElement(c.index, nullptr, c.value, nullptr);
        EXPECT_EQ(Texts(array), c.expected);
        EXPECT_EQ(Tracked::sLive, static_cast<int>(c.expected.size()) + 1);
    }
}

TEST_F(DCArrayTest, AddElementOfOneOfItsOwnElementsCopiesTheValueItHadBefore) {
    // Full arrays, so that the add also moves the storage.
    struct Case {
        int index;
        int source;
        std::vector<std::string> expected;
    };
    const Case kCases[] = {
        {0, 3, {"element d", "element a", "element b", "element c", "element d"}},
        {4, 0, {"element a", "element b", "element c", "element d", "element a"}},
        {2, 1, {"element a", "element b", "element b", "element c", "element d"}},
        {1, 2, {"element a", "element c", "element b", "element c", "element d"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.index);
        DCArray<Tracked> array = MakeArray({"element a", "element b", "element c", "element d"});
        ASSERT_EQ(array.GetCapacity(), array.GetSize());
        array.AddElement(c.index, nullptr, &array[c.source], nullptr);
        EXPECT_EQ(Texts(array), c.expected);
    }
}

TEST_F(DCArrayTest, AppendElementOfOneOfItsOwnElementsWhenFull) {
    DCArray<Tracked> array;
    for (int i = 0; i < 10; ++i)
        array.AppendElement(Tracked(i == 0 ? "the first element" : "another element"));
    ASSERT_EQ(array.GetCapacity(), 10);
    ASSERT_TRUE(array.AppendElement(array[0]));
    EXPECT_EQ(std::string(array[10].mText), "the first element");
}

TEST_F(DCArrayTest, RemoveElementMovesTheLaterElementsDownAndDestroysTheLastSlot) {
    struct Case {
        int index;
        std::vector<std::string> expected;
    };
    const Case kCases[] = {
        {1, {"element a", "element c"}},
        {0, {"element b", "element c"}},
        {2, {"element a", "element b"}},
        // Out of range: nothing is removed.
        {3, {"element a", "element b", "element c"}},
        {7, {"element a", "element b", "element c"}},
        {-1, {"element a", "element b", "element c"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.index);
        DCArray<Tracked> array = MakeArray({"element a", "element b", "element c"});
        array.RemoveElement(c.index);
        EXPECT_EQ(Texts(array), c.expected);
        EXPECT_EQ(Tracked::sLive, static_cast<int>(c.expected.size()));
        EXPECT_EQ(array.GetCapacity(), 4);
    }
    DCArray<Tracked> empty;
    empty.RemoveElement(0);
    EXPECT_EQ(empty.GetSize(), 0);
}

TEST_F(DCArrayTest, SetElementAssignsInRangeAndIgnoresOtherIndices) {
    DCArray<Tracked> array = MakeArray({"element a", "element b"});
    const Tracked v("the new value v");
    array.SetElement(1, nullptr, &v, nullptr);
    array.SetElement(0, nullptr, nullptr, nullptr);
    array.SetElement(2, nullptr, &v, nullptr);
    array.SetElement(-1, nullptr, &v, nullptr);
    EXPECT_EQ(Texts(array), (std::vector<std::string>{"default", "the new value v"}));
    EXPECT_EQ(Tracked::sLive, 3);
}

TEST_F(DCArrayTest, GetElementAnswersNullOutOfRangeAndNamesAnyIndex) {
    DCArray<Tracked> array = MakeArray({"element a", "element b"});
    EXPECT_EQ(array.GetElement(1), &array[1]);
    EXPECT_EQ(array.GetElement(2), nullptr); // inside the capacity, but no element
    EXPECT_EQ(array.GetElement(-1), nullptr);
    EXPECT_EQ(array.GetElementName(12), "12");
    EXPECT_EQ(array.GetElementName(7), "7");
    EXPECT_EQ(array.GetElementName(-3), "-3");
}

TEST_F(DCArrayTest, ResizeGrowsTheCapacityByTheCountAndLeavesExactlyCountElements) {
    struct Case {
        int initialSize;
        int count;
        int expectedCapacity;
    };
    const Case kCases[] = {
        {0, 3, 3},  // empty: capacity 0 + 3
        {4, 2, 6},  // capacity 4 + 2; two elements dropped
        {3, 5, 9},  // capacity 4 + 5; two default elements added
        {3, 3, 7},  // same count, capacity still grows
        {3, 0, 4},  // 0 empties and keeps the storage
        {3, -1, 4}, // a negative count does nothing
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.count);
        DCArray<Tracked> array;
        for (int i = 0; i < c.initialSize; ++i)
            array.AddNewElement()->mText = "kept element " + std::to_string(i);
        array.Resize(c.count);
        const int expectedSize = c.count < 0 ? c.initialSize : c.count;
        EXPECT_EQ(array.GetCapacity(), c.expectedCapacity);
        ASSERT_EQ(array.GetSize(), expectedSize);
        EXPECT_EQ(Tracked::sLive, expectedSize);
        for (int i = 0; i < expectedSize; ++i)
            EXPECT_EQ(std::string(array[i].mText),
                      i < c.initialSize ? "kept element " + std::to_string(i) : std::string("default"));
    }
}

TEST_F(DCArrayTest, ClearElementsDestroysTheElementsAndKeepsTheStorage) {
    DCArray<Tracked> array = MakeArray({"element a", "element b", "element c", "element d", "element e"});
    Tracked* storage = array.begin();
    array.ClearElements();
    EXPECT_EQ(array.GetSize(), 0);
    EXPECT_EQ(array.GetCapacity(), 8);
    EXPECT_EQ(Tracked::sLive, 0);
    EXPECT_EQ(array.AddNewElement(), storage);
}

TEST_F(DCArrayTest, ACopyKeepsTheSourceCapacity) {
    DCArray<Tracked> source = MakeArray({"element a", "element b"});
    ASSERT_TRUE(source.Reallocate(8));
    ASSERT_EQ(source.GetSize(), 2);

    DCArray<Tracked> copy(source);
    EXPECT_EQ(copy.GetCapacity(), 8);
    EXPECT_EQ(Texts(copy), Texts(source));
    EXPECT_NE(copy.begin(), source.begin());
    copy[0].mText = "changed in the copy";
    EXPECT_EQ(std::string(source[0].mText), "element a");
}

TEST_F(DCArrayTest, AssignmentNeverShrinksTheCapacity) {
    const DCArray<Tracked> small = MakeArray({"small a"});                                             // capacity 4
    const DCArray<Tracked> large = MakeArray({"large a", "large b", "large c", "large d", "large e"}); // 8

    DCArray<Tracked> target = MakeArray({"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9"}); // 16
    Tracked* storage = target.begin();
    target = small;
    EXPECT_EQ(target.GetCapacity(), 16);
    EXPECT_EQ(target.begin(), storage);
    EXPECT_EQ(Texts(target), Texts(small));

    DCArray<Tracked> growing = MakeArray({"g1"});
    growing = large;
    EXPECT_EQ(growing.GetCapacity(), 8);
    EXPECT_EQ(Texts(growing), Texts(large));

    DCArray<Tracked>& alias = growing;
    growing = alias;
    EXPECT_EQ(Texts(growing), Texts(large));
    EXPECT_EQ(Tracked::sLive, 1 + 5 + 1 + 5);
}

TEST_F(DCArrayTest, EquivalenceComparesSizesThenElementsByTheirOperation) {
    MetaClassDescription* description = GetMetaClassDescription<DCArray<Labelled>>();
    auto equivalent = [&](DCArray<Labelled>& a, const DCArray<Labelled>& b) {
        Meta::Equivalence record{false, &b};
        EXPECT_EQ(Meta::PerformOperation(&a, description, nullptr, eMetaOpEquivalence, &record), eMetaOp_Succeed);
        return record.mbEqual;
    };
    auto make = [](std::initializer_list<Labelled> values, int extraCapacity) {
        DCArray<Labelled> array;
        for (const Labelled& value : values)
            array.AppendElement(value);
        array.Reallocate(array.GetCapacity() + extraCapacity);
        return array;
    };
    DCArray<Labelled> a = make({{1, 10}, {2, 20}}, 0);
    DCArray<Labelled> sameIdsOtherNotes = make({{1, 99}, {2, 98}}, 5);
    DCArray<Labelled> prefix = make({{1, 10}}, 0);
    DCArray<Labelled> otherId = make({{1, 10}, {3, 20}}, 0);
    DCArray<Labelled> emptyA;
    DCArray<Labelled> emptyB;
    ASSERT_NE(a.GetCapacity(), sameIdsOtherNotes.GetCapacity());

    EXPECT_TRUE(equivalent(a, sameIdsOtherNotes)); // the element operation, not the bytes
    EXPECT_FALSE(equivalent(a, prefix));
    EXPECT_FALSE(equivalent(prefix, a));
    EXPECT_FALSE(equivalent(a, otherId));
    EXPECT_TRUE(equivalent(emptyA, emptyB));
}

TEST_F(DCArrayTest, EquivalenceOfElementsWithoutAnOperationComparesTheirBytes) {
    MetaClassDescription* description = GetMetaClassDescription<DCArray<int>>();
    DCArray<int> a;
    DCArray<int> b;
    for (int v : {1, 2, 3}) {
        a.AppendElement(v);
        b.AppendElement(v);
    }
    Meta::Equivalence record{false, &b};
    Meta::PerformOperation(&a, description, nullptr, eMetaOpEquivalence, &record);
    EXPECT_TRUE(record.mbEqual);
    b[2] = 4;
    Meta::PerformOperation(&a, description, nullptr, eMetaOpEquivalence, &record);
    EXPECT_FALSE(record.mbEqual);
}

TEST_F(DCArrayTest, ObjectStateVisitsEveryElementInOrderAndFailsWhenOneFails) {
    MetaClassDescription* description = GetMetaClassDescription<DCArray<Labelled>>();
    DCArray<Labelled> array;
    for (int id : {4, 2, 7})
        array.AppendElement(Labelled{id, 0});
    Meta::ObjectState state;
    Labelled::sVisits.clear();
    EXPECT_EQ(Meta::PerformOperation(&array, description, nullptr, eMetaOpObjectState, &state), eMetaOp_Succeed);
    EXPECT_EQ(Labelled::sVisits, (std::vector<int>{4, 2, 7}));

    array[1].mId = -2;
    Labelled::sVisits.clear();
    EXPECT_EQ(Meta::PerformOperation(&array, description, nullptr, eMetaOpObjectState, &state), eMetaOp_Fail);
    EXPECT_EQ(Labelled::sVisits, (std::vector<int>{4, -2, 7}));
}

TEST_F(DCArrayTest, ArraysOfPointersShareThePtrBaseElementDescription) {
    DCArray<Ptr<Tracked>> tracked;
    DCArray<Ptr<Labelled>> labelled;
    MetaClassDescription* shared = GetMetaClassDescription<Ptr<PtrBase>>();
    EXPECT_EQ(tracked.GetContainerDataClassDescription(), shared);
    EXPECT_EQ(labelled.GetContainerDataClassDescription(), shared);
    EXPECT_EQ(std::string(shared->GetTypeName()), "Ptr<PtrBase>");
    EXPECT_NE(shared->mFlags & kMetaClassNotSerialized, 0u);
    EXPECT_EQ(shared->mClassSize, sizeof(void*));
    EXPECT_EQ(shared->mMetaOperationsList, nullptr);
    EXPECT_EQ(shared->mpFirstMember, nullptr);
}

TEST_F(DCArrayTest, NothingChangesWhenTheHeapGivesNoBlock) {
    VeryBigArray huge;
    EXPECT_EQ(huge.AddNewElement(), nullptr);
    huge.AddElement(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(huge.GetSize(), 0);
    EXPECT_EQ(huge.GetCapacity(), 0);
    EXPECT_FALSE(huge.Reallocate(2));
    EXPECT_EQ(huge.GetCapacity(), 0);

    DCArray<Big> big;
    ASSERT_NE(big.AddNewElement(), nullptr);
    big.Resize(1 << 21);
    EXPECT_EQ(big.GetSize(), 1);
    EXPECT_EQ(big.GetCapacity(), 4);
}
