#include "input/InputMapper.h"
#include "input/PlatformInputMapper.h"

#include "containers/DCArray.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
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

namespace {

TEST(InputMapperFile, StoresTheNameThenEachMappingsCodeKindFunctionAndOverride) {
    InputMapper mapper;
    mapper.SetName("keys.imap");
    mapper.AddEvent(65, 0, "OnA", -1);
    mapper.AddEvent(0x300, 1, "Use<AGENT>", 2);
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(mapper);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    const std::string mappings = LE32(2) + LE32(65) + LE32(0) + Block(Text("OnA")) + LE32(0xFFFFFFFF) + LE32(0x300) +
                                 LE32(1) + Block(Text("Use<AGENT>")) + LE32(2);
    EXPECT_EQ(written.mFile.mBody, Block(Text("keys.imap")) + Block(mappings));

    InputMapper read;
    ASSERT_EQ(streams.ReadBack(read, written).mResult, eMetaOp_Succeed);
    EXPECT_EQ(std::string(read.GetName().c_str()), "keys.imap");
    ASSERT_EQ(read.GetEventCount(), 2);
    EXPECT_EQ(read.GetMappedEvents()[1].mInputCode, 0x300);
    EXPECT_EQ(read.GetMappedEvents()[1].mEvent, 1);
    EXPECT_EQ(std::string(read.GetMappedEvents()[1].mScriptFunction.c_str()), "Use<AGENT>");
    EXPECT_EQ(read.GetMappedEvents()[1].mControllerIndexOverride, 2);
    EXPECT_EQ(read.GetMappedEvents()[1].mScriptFunctionRef, 0);
    EXPECT_FALSE(read.IsActive());
}

TEST(InputMapperFile, ShortFileFailsAndMappingsReadSoFarAreNotInvented) {
    InputMapper mapper;
    mapper.AddEvent(65, 0, "OnA", -1);
    ObjectStreams streams;
    ObjectStreams::Written written = streams.Write(mapper);
    written.mFile.mBody.resize(written.mFile.mBody.size() - 6);
    InputMapper read;
    const ObjectStreams::Read result = streams.ReadBack(read, written);
    EXPECT_TRUE(result.mResult != eMetaOp_Succeed || result.mErrorFlags != 0);
    EXPECT_LE(read.GetEventCount(), 1);
}

TEST(InputMapperMappings, EditsOutsideTheArrayAreRefusedAndCallbackNamesLoseTheirArguments) {
    InputMapper mapper;
    mapper.AddEvent(1, 0, "A", -1);
    EXPECT_FALSE(mapper.SetInput(1, 5));
    EXPECT_FALSE(mapper.SetEvent(-1, 1));
    EXPECT_FALSE(mapper.DeleteEvent(3));
    EXPECT_FALSE(mapper.SetCallback(1, "B"));
    EXPECT_FALSE(mapper.AddEventCallback(4, nullptr));
    const std::vector<std::pair<std::string, std::string>> names = {
        {"Foo(1, 2)", "Foo"}, {"Foo", "Foo"}, {"Foo(a)(b)", "Foo(a)"}, {"(x)", ""}};
    for (const auto& [given, stored] : names) {
        ASSERT_TRUE(mapper.SetCallback(0, given.c_str()));
        EXPECT_EQ(std::string(mapper.GetMappedEvents()[0].mScriptFunction.c_str()), stored) << given;
    }
}

} // namespace
