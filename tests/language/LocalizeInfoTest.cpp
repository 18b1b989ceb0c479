// Localisation info: matching a local against a request, names to flags and back through a
// localisation registry, and registries read from files.
#include "language/LocalizeInfo.h"
#include "language/LanguageNames.h"
#include "language/LocalizationRegistry.h"

#include "testsupport/ConsoleRecorder.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kInfoEnglish = 1;
constexpr std::uint32_t kInfoGerman = 2;

std::uint32_t Flag(int index) {
    return std::uint32_t{1} << (8 + index);
}

DCArray<String> Names(std::vector<const char*> names) {
    DCArray<String> array;
    for (const char* name : names)
        array.AppendElement(String(name));
    return array;
}

std::vector<std::string> Strings(const DCArray<String>& names) {
    return std::vector<std::string>(names.begin(), names.end());
}

} // namespace

TEST(LocalizeInfoTest, MatchScoreCountsTheLocalsFlagsWhenTheyAreASubsetOfTheRequest) {
    struct Case {
        std::uint32_t mLocal;
        std::uint32_t mRequest;
        int mScore;
    };
    const Case cases[] = {
        {kInfoGerman, kInfoGerman | Flag(0) | Flag(3), 1},
        {kInfoGerman | Flag(0), kInfoGerman | Flag(0) | Flag(3), 2},
        {kInfoGerman | Flag(0) | Flag(3), kInfoGerman | Flag(0) | Flag(3), 3},
        {kInfoGerman | Flag(5), kInfoGerman | Flag(0) | Flag(3), 0},
        {kInfoEnglish, kInfoGerman, 0},
        {kInfoEnglish | Flag(23), kInfoEnglish | Flag(23), 2},
        {0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mLocal << " against " << c.mRequest);
        EXPECT_EQ(LocalizeInfo(c.mLocal).MatchScore(LocalizeInfo(c.mRequest)), c.mScore);
    }
}

TEST(LocalizeInfoTest, LanguageTablesAreExactAndLowerCase) {
    EXPECT_EQ(LanguageNameToNumber("english"), 1);
    EXPECT_EQ(LanguageNameToNumber("traditional chinese"), 15);
    EXPECT_EQ(LanguageNameToNumber("English"), 0);
    EXPECT_EQ(LanguageNameToNumber("klingon"), 0);
    EXPECT_EQ(LanguageNumberToName(14), "simple chinese");
    EXPECT_EQ(LanguageNumberToName(0), "");
    EXPECT_EQ(LanguageNumberToName(16), "");
    EXPECT_EQ(LanguageNumberToName(-1), "");
}

// Flags past index 23 have no bit: setting one must not spill into other bits or wrap.
TEST(LocalizeInfoTest, FlagIndicesOutsideTheTwentyFourBitsAreIgnored) {
    LocalizeInfo info(kInfoEnglish);
    for (int index : {-1, 24, 31, 40}) {
        SCOPED_TRACE(index);
        info.SetFlag(index, true);
        EXPECT_FALSE(info.TestFlag(index));
        EXPECT_EQ(info.mFlags.mFlags, kInfoEnglish);
    }
    info.SetFlag(23, true);
    EXPECT_EQ(info.mFlags.mFlags, kInfoEnglish | Flag(23));
}

TEST(LocalizeInfoTest, NamesBecomeLanguageAndFlagsAndBack) {
    LocalizationRegistry registry;
    LocalizeInfo info;
    EXPECT_TRUE(LocalizeInfo::FromNames(registry, Names({"german", "censored", "regional"}), info, true));
    EXPECT_EQ(info.mFlags.mFlags, kInfoGerman | Flag(0) | Flag(1));
    DCArray<String> names;
    info.ToNames(registry, names);
    EXPECT_EQ(Strings(names), (std::vector<std::string>{"german", "censored", "regional"}));

    // Without registering, an unknown name fails and leaves the value.
    LocalizeInfo other(kInfoEnglish);
    EXPECT_FALSE(other.AddName(registry, "uncut", false));
    EXPECT_EQ(other.mFlags.mFlags, kInfoEnglish);
    EXPECT_FALSE(LocalizeInfo::AreNamesKnown(registry, Names({"english", "uncut"})));
    EXPECT_TRUE(LocalizeInfo::AreNamesKnown(registry, Names({"english", "regional"})));
    EXPECT_EQ(registry.GetFlagIndex("uncut"), -1);

    // An empty list changes nothing and succeeds.
    LocalizeInfo kept(kInfoGerman | Flag(4));
    EXPECT_TRUE(LocalizeInfo::FromNames(registry, DCArray<String>(), kept, true));
    EXPECT_EQ(kept.mFlags.mFlags, kInfoGerman | Flag(4));
}

TEST(LocalizeInfoTest, ARegistryHoldsTwentyFourNamesAtTheLowestFreeIndices) {
    LocalizationRegistry registry;
    for (int i = 0; i < LocalizationRegistry::kMaxLocalizations; ++i)
        ASSERT_EQ(registry.AddFlag(String("loc" + std::to_string(i))), i);
    EXPECT_EQ(registry.AddFlag("one too many"), -1);
    EXPECT_EQ(registry.AddFlag("loc7"), 7);
    LocalizeInfo info;
    EXPECT_FALSE(info.AddName(registry, "one too many", true));
    EXPECT_EQ(info.mFlags.mFlags, 0u);
    EXPECT_EQ(registry.GetFlagName(23), "loc23");
    EXPECT_EQ(registry.GetFlagName(24), "");
}

TEST(LocalizeInfoTest, ToStringPutsTheLanguageFirstEvenWhenEmpty) {
    LocalizationRegistry registry;
    registry.AddFlag("alpha");
    registry.AddFlag("beta");
    String text;
    LocalizeInfo(Flag(0) | Flag(1)).ToString(registry, text, ',');
    EXPECT_EQ(text, ", alpha, beta");
    String german;
    LocalizeInfo(kInfoGerman | Flag(1)).ToString(registry, german, ';');
    EXPECT_EQ(german, "german; beta");
}

// Every non-empty piece counts, the last one and one-letter names included.
TEST(LocalizeInfoTest, SetFromStringReadsEveryPieceOrChangesNothing) {
    LocalizationRegistry registry;
    registry.AddFlag("censored"); // 0
    registry.AddFlag("x");        // 1
    struct Case {
        const char* mText;
        char mSeparator;
        bool mResult;
        std::uint32_t mValue;
    };
    const std::uint32_t before = kInfoEnglish | Flag(5);
    const Case cases[] = {
        {"english, censored", ',', true, kInfoEnglish | Flag(5) | Flag(0)},
        {" German ;\tCENSORED\r\n", ';', true, kInfoGerman | Flag(5) | Flag(0)},
        {"x", ',', true, before | Flag(1)},
        {"german,,x,", ',', true, kInfoGerman | Flag(5) | Flag(1)},
        {"", ',', true, before},
        {"german, uncut", ',', false, before},
        {"german, censored", ';', false, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mText);
        LocalizeInfo info(before);
        EXPECT_EQ(info.SetFromString(registry, c.mText, c.mSeparator), c.mResult);
        EXPECT_EQ(info.mFlags.mFlags, c.mValue);
    }
}

TEST(LocalizeInfoTest, RemapMovesFlagsToTheOtherRegistrysIndices) {
    LocalizationRegistry from;
    from.AddFlag("censored"); // 0
    from.AddFlag("regional"); // 1
    LocalizationRegistry to;
    to.AddFlag("other");    // 0
    to.AddFlag("regional"); // 1
    to.AddFlag("censored"); // 2

    LocalizeInfo info(kInfoGerman | Flag(0) | Flag(1));
    EXPECT_TRUE(info.Remap(from, to, false));
    EXPECT_EQ(info.mFlags.mFlags, kInfoGerman | Flag(2) | Flag(1));

    LocalizationRegistry empty;
    LocalizeInfo dropped(kInfoGerman | Flag(0) | Flag(1));
    EXPECT_FALSE(dropped.Remap(from, empty, false));
    EXPECT_EQ(dropped.mFlags.mFlags, kInfoGerman);
    LocalizeInfo registered(kInfoGerman | Flag(1));
    EXPECT_TRUE(registered.Remap(from, empty, true));
    EXPECT_EQ(registered.mFlags.mFlags, kInfoGerman | Flag(0));
    EXPECT_EQ(empty.GetFlagName(0), "regional");
}

TEST(LocalizeInfoTest, DebugPrintListsLanguageAndIndices) {
    ConsoleRecorder console;
    LocalizeInfo(kInfoGerman | Flag(0) | Flag(3)).DebugPrint();
    EXPECT_NE(console.Echo().find("LocalizeInfo debug output\n------------------------\nLanguage: german\nActive "
                                  "localization indices:\n0, 3\n"),
              std::string::npos)
        << console.Echo();
}

// Indices outside 0..23 from a file would shift past the flag bits: such entries are dropped.
TEST(LocalizeInfoTest, ARegistryReadFromAFileDropsIndicesThatNoFlagCanHold) {
    ObjectStreams streams;
    LocalizationRegistry stored;
    stored.mFlagIndexMap["censored"] = 0;
    stored.mFlagIndexMap["far"] = 24;
    stored.mFlagIndexMap["negative"] = -3;
    stored.mFlagIndexMapReverse[0] = "censored";
    stored.mFlagIndexMapReverse[31] = "far";
    const ObjectStreams::Written written = streams.Write(stored);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);

    ConsoleRecorder console;
    LocalizationRegistry read;
    const ObjectStreams::Read result = streams.ReadBack(read, written);
    EXPECT_EQ(result.mErrorFlags, 0u);
    EXPECT_EQ(read.GetFlagIndex("censored"), 0);
    EXPECT_EQ(read.GetFlagIndex("far"), -1);
    EXPECT_EQ(read.GetFlagIndex("negative"), -1);
    EXPECT_EQ(read.GetFlagName(0), "censored");
    EXPECT_EQ(read.GetFlagName(31), "");
    EXPECT_TRUE(console.HasLine(0, "Warning, dropping localization \"far\" with the flag index 24 (0 to 23 allowed)"));
    EXPECT_TRUE(
        console.HasLine(0, "Warning, dropping localization \"negative\" with the flag index -3 (0 to 23 allowed)"));
    EXPECT_TRUE(console.HasLine(0, "Warning, dropping localization \"far\" with the flag index 31 (0 to 23 allowed)"));
    // The next registration still takes the lowest free index.
    EXPECT_EQ(read.AddFlag("new"), 1);
}
