#include "core/UID.h"

#include "testsupport/ConsoleRecorder.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kWrapMessage = "Wrapping unique ID generator around to beginning...\n";

TEST(UIDGenerator, IssuesOneTwoThreeAndPeeksWithoutAdvancing) {
    UID::Generator generator;
    EXPECT_EQ(generator.GetNextUniqueID(false), 1);
    EXPECT_EQ(generator.GetNextUniqueID(false), 1);
    EXPECT_EQ(generator.GetNextUniqueID(true), 1);
    EXPECT_EQ(generator.GetNextUniqueID(true), 2);
    EXPECT_EQ(generator.GetNextUniqueID(true), 3);
}

TEST(UIDGenerator, WrapsToOneWithAConsoleLineInsteadOfIssuing0x7FFFFFFF) {
    ConsoleRecorder console;
    UID::Generator generator;
    generator.miNextUniqueID = 0x7FFFFFFE;
    EXPECT_EQ(generator.GetNextUniqueID(true), 0x7FFFFFFE);
    EXPECT_EQ(console.Echo(), "");
    EXPECT_EQ(generator.GetNextUniqueID(true), 1);
    EXPECT_EQ(console.Echo(), kWrapMessage);
    EXPECT_EQ(generator.GetNextUniqueID(true), 2);
}

TEST(UIDGenerator, ACounterThatIsNotPositiveRestartsAtOne) {
    for (int corrupt : {0, -1, -2147483647 - 1}) {
        SCOPED_TRACE(corrupt);
        ConsoleRecorder console;
        UID::Generator generator;
        generator.miNextUniqueID = corrupt;
        EXPECT_EQ(generator.GetNextUniqueID(true), 1);
        EXPECT_EQ(console.Echo(), kWrapMessage);
    }
}

TEST(UIDGenerator, ValidIdsAreThoseIssuedSinceTheLastReset) {
    UID::Generator generator;
    EXPECT_FALSE(generator.IsValidID(0));
    EXPECT_FALSE(generator.IsValidID(1));
    generator.GetNextUniqueID(true);
    generator.GetNextUniqueID(true);
    EXPECT_FALSE(generator.IsValidID(0));
    EXPECT_FALSE(generator.IsValidID(-1));
    EXPECT_TRUE(generator.IsValidID(1));
    EXPECT_TRUE(generator.IsValidID(2));
    EXPECT_FALSE(generator.IsValidID(3));
    generator.Reset();
    EXPECT_FALSE(generator.IsValidID(1));
    EXPECT_FALSE(generator.IsValidID(2));
    EXPECT_EQ(generator.GetNextUniqueID(false), 1);
}

TEST(UIDOwner, HasNoIdByDefaultAndTakesTheGeneratorsNextOtherwise) {
    UID::Owner none;
    EXPECT_EQ(none.miUniqueID, -1);
    EXPECT_EQ(ReturnMinusOne(), -1);

    ConsoleRecorder console;
    UID::Generator generator;
    UID::Owner first(generator);
    UID::Owner second(generator);
    EXPECT_EQ(first.miUniqueID, 1);
    EXPECT_EQ(second.miUniqueID, 2);
    generator.miNextUniqueID = 0x7FFFFFFF;
    UID::Owner wrapped(generator);
    EXPECT_EQ(wrapped.miUniqueID, 1);
    EXPECT_EQ(console.Echo(), kWrapMessage);

    UID::Owner copy(second); // a copy keeps the id
    EXPECT_EQ(copy.miUniqueID, 2);
}

} // namespace
