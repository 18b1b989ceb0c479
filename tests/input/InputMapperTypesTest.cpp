#include "input/InputMapper.h"
#include "input/PlatformInputMapper.h"

#include "containers/DCArray.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(InputMapperRawEvent, DescriptionListsTheStoredMembersWithNamedKeyAndType) {
    EXPECT_EQ(MembersOf(GetMetaClassDescription<InputMapper::RawEvent>()),
              (std::vector<MemberInfo>{{"mKey", "int", 0x40},
                                       {"mType", "int", 0x40},
                                       {"mX", "float", 0},
                                       {"mY", "float", 0},
                                       {"mController", "int", 0},
                                       {"mIMAPFilter", "DArray<InputMapper*>", 0}}));
    EXPECT_EQ(MembersOf(GetMetaClassDescription<PlatformInputMapper::EventMapping>()),
              (std::vector<MemberInfo>{{"mPlatformInputCode", "int", 0}, {"mInputCode", "int", 0}}));
}

TEST(InputMapperRawEvent, ArrayCopiesCarryTheFieldsAndFilterAndNullSetClearsThem) {
    InputMapper* mapper = reinterpret_cast<InputMapper*>(0x1000);
    InputMapper::RawEvent event;
    event.mKey = 13;
    event.mType = 2;
    event.mX = 0.25f;
    event.mY = 0.75f;
    event.mController = 1;
    event.mIMAPFilter.Add(mapper);

    DCArray<InputMapper::RawEvent> events;
    events.AppendElement(event);
    DCArray<InputMapper::RawEvent> copy(events);
    ASSERT_EQ(copy.GetSize(), 1);
    EXPECT_EQ(copy[0].mKey, 13);
    EXPECT_EQ(copy[0].mY, 0.75f);
    EXPECT_EQ(copy[0].mController, 1);
    ASSERT_EQ(copy[0].mIMAPFilter.GetSize(), 1);
    EXPECT_EQ(copy[0].mIMAPFilter[0], mapper);

    copy.SetElement(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(copy[0].mKey, 0);
    EXPECT_EQ(copy[0].mX, 0.0f);
    EXPECT_EQ(copy[0].mIMAPFilter.GetSize(), 0);
    EXPECT_EQ(copy[0].mpAgent.GetSlot(), nullptr);
    EXPECT_EQ(events[0].mIMAPFilter.GetSize(), 1);
}

TEST(PlatformInputMapperEventMapping, ArrayStoresEachPairAsTwoInts) {
    DCArray<PlatformInputMapper::EventMapping> mappings;
    mappings.AppendElement({5, -7});
    mappings.AddElement(1, nullptr, nullptr, nullptr);
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(mappings);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    // The count, then each pair as two ints with no size blocks.
    EXPECT_EQ(written.mFile.mBody, LE32(2) + LE32(5) + LE32(0xFFFFFFF9) + LE32(0) + LE32(0));
    DCArray<PlatformInputMapper::EventMapping> read;
    ASSERT_EQ(streams.ReadBack(read, written).mResult, eMetaOp_Succeed);
    ASSERT_EQ(read.GetSize(), 2);
    EXPECT_EQ(read[0].mPlatformInputCode, 5);
    EXPECT_EQ(read[0].mInputCode, -7);
    EXPECT_EQ(read[1].mPlatformInputCode, 0);
    EXPECT_EQ(read[1].mInputCode, 0);
}

} // namespace
