// The per-element state arrays of running sequence and parallel nodes.
#include "DlgTestSupport.h"
#include "dlg/runtime/DlgNodeInstanceParallel.h"
#include "dlg/runtime/DlgNodeInstanceSequence.h"
#include "meta/Meta.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

using SequenceData = DlgNodeInstanceSequence::ElemInstanceData;
using ParallelData = DlgNodeInstanceParallel::ElemInstanceData;

TEST(DlgElemInstanceData, ANewRecordHoldsTheNullId) {
    MetaClassDescription* types[] = {GetMetaClassDescription<SequenceData>(), GetMetaClassDescription<ParallelData>()};
    for (MetaClassDescription* type : types) {
        void* record = type->New();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(static_cast<DlgObjID*>(record)->mID, DlgObjID::kNullID.mID);
        type->Delete(record);
    }
}

TEST(DlgElemInstanceData, ReadingAnArrayOfTwoAppendsTheStoredRecords) {
    ObjectStreams streams;
    DCArray<SequenceData> array;
    array.AddNewElement()->miCurNumUsesRemaining = 9;
    const std::vector<StreamClass> classes = {CurrentClass(GetMetaClassDescription<SequenceData>()),
                                              CurrentClass(GetMetaClassDescription<DlgObjID>())};
    // Count, then each record: the id in a size block (a DlgObjID is a record; its Symbol with
    // the empty debug text this file holds), the int bare.
    const std::string body = LE32(2) + Block(LE64(0xAB) + Text("")) + LE32(3) +
                             Block(LE64(0x80000000'00000001ull) + Text("")) + LE32(0xFFFFFFFF);
    const ObjectStreams::Read reading = streams.ReadInto(array, body, classes);
    ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(reading.mErrorFlags, 0u);
    ASSERT_EQ(array.GetSize(), 3);
    EXPECT_EQ(array[0].miCurNumUsesRemaining, 9);
    EXPECT_EQ(array[1].mElemID.mID.GetCRC(), 0xABu);
    EXPECT_EQ(array[1].miCurNumUsesRemaining, 3);
    EXPECT_EQ(array[2].mElemID.mID.GetCRC(), 0x80000000'00000001ull);
    EXPECT_EQ(array[2].miCurNumUsesRemaining, -1);
}

TEST(DlgElemInstanceData, SequenceRecordsCompareByTheirMembersNotTheirPadding) {
    alignas(SequenceData) unsigned char a[sizeof(SequenceData)];
    alignas(SequenceData) unsigned char b[sizeof(SequenceData)];
    std::memset(a, 0x11, sizeof a);
    std::memset(b, 0x22, sizeof b);
    auto* first = ::new (a) SequenceData();
    auto* second = ::new (b) SequenceData();
    first->miCurNumUsesRemaining = second->miCurNumUsesRemaining = 4;
    Meta::Equivalence equivalence{false, second};
    Meta::PerformOperation(first, GetMetaClassDescription<SequenceData>(), nullptr, eMetaOpEquivalence, &equivalence);
    EXPECT_TRUE(equivalence.mbEqual);
    second->miCurNumUsesRemaining = 5;
    equivalence = {true, second};
    Meta::PerformOperation(first, GetMetaClassDescription<SequenceData>(), nullptr, eMetaOpEquivalence, &equivalence);
    EXPECT_FALSE(equivalence.mbEqual);
}
