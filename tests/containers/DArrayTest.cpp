#include "containers/DArray.h"

#include "ContainerTestTypes.h"
#include "meta/Meta.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> Values(const DArray<int>& array) {
    return std::vector<int>(array.begin(), array.end());
}

} // namespace

TEST(DArray, GrowsToEightThenDoubles) {
    // Capacity after each of 17 appends.
    DArray<int> array;
    for (int i = 0; i < 17; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(array.Add(i));
        EXPECT_EQ(array.GetCapacity(), i < 8 ? 8 : i < 16 ? 16 : 32);
    }
    EXPECT_EQ(array.GetSize(), 17);
    EXPECT_EQ(array[16], 16);
}

TEST(DArray, AddOfOneOfItsOwnElementsWhenFull) {
    DArray<int> array;
    for (int i = 0; i < 8; ++i)
        array.Add(100 + i);
    ASSERT_TRUE(array.Add(array[3]));
    EXPECT_EQ(array[8], 103);
}

TEST(DArray, ACopyKeepsTheSourceCapacity) {
    DArray<int> source;
    for (int v : {1, 2, 3})
        source.Add(v);
    DArray<int> copy(source);
    EXPECT_EQ(copy.GetCapacity(), 8);
    EXPECT_EQ(Values(copy), (std::vector<int>{1, 2, 3}));
    copy[0] = 9;
    EXPECT_EQ(source[0], 1);
}

TEST(DArray, CopiesOfAnEmptyArrayWithCapacityCanBeFilled) {
    DArray<int> source;
    source.Add(1);
    source.Clear();
    ASSERT_EQ(source.GetCapacity(), 8);

    DArray<int> copy(source);
    DArray<int> assigned;
    assigned = source;
    for (DArray<int>* array : {&copy, &assigned}) {
        EXPECT_EQ(array->GetCapacity(), 8);
        for (int i = 0; i < 9; ++i)
            ASSERT_TRUE(array->Add(i));
        EXPECT_EQ(array->GetSize(), 9);
        EXPECT_EQ((*array)[8], 8);
    }
}

TEST(DArray, AssignmentNeverShrinksTheCapacity) {
    DArray<int> large;
    for (int i = 0; i < 9; ++i)
        large.Add(i);
    DArray<int> small;
    small.Add(42);

    DArray<int> target = large;
    const int* storage = target.begin();
    target = small;
    EXPECT_EQ(target.GetCapacity(), 16);
    EXPECT_EQ(target.begin(), storage);
    EXPECT_EQ(Values(target), (std::vector<int>{42}));

    target = large;
    DArray<int>& alias = target;
    target = alias;
    EXPECT_EQ(Values(target), Values(large));
}

TEST(DArray, RemoveElementMovesTheLaterElementsDown) {
    DArray<int> array;
    for (int v : {1, 2, 3})
        array.Add(v);
    array.RemoveElement(3);
    array.RemoveElement(-1);
    EXPECT_EQ(Values(array), (std::vector<int>{1, 2, 3}));
    array.RemoveElement(0);
    EXPECT_EQ(Values(array), (std::vector<int>{2, 3}));
    array.RemoveElement(1);
    EXPECT_EQ(Values(array), (std::vector<int>{2}));
}

TEST(DArray, ObjectStateVisitsEveryElementInOrder) {
    DArray<Labelled> array;
    for (int id : {3, -1, 2})
        array.Add(Labelled{id, 0});
    Meta::ObjectState state;
    Labelled::sVisits.clear();
    EXPECT_EQ(Meta::PerformOperation(&array, GetMetaClassDescription<DArray<Labelled>>(), nullptr, eMetaOpObjectState,
                                     &state),
              eMetaOp_Fail);
    EXPECT_EQ(Labelled::sVisits, (std::vector<int>{3, -1, 2}));
}
