// The language names by number, the platform's language codes and the known-language test.
#include "language/LanguageNames.h"

#include "app/Platform.h"

#include <gtest/gtest.h>

TEST(LanguageNamesTest, EveryNumberAndItsNameConvertBothWays) {
    const char* const names[] = {
        "english",    "german", "french",    "italian",        "japanese",
        "korean",     "polish", "russian",   "czech",          "spanish",
        "portuguese", "dutch",  "hungarian", "simple chinese", "traditional chinese",
    };
    int number = 1;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LanguageNameToNumber(name), number);
        EXPECT_EQ(LanguageNumberToName(number), name);
        EXPECT_TRUE(IsValidLanguage(name));
        ++number;
    }
    const struct {
        const char* mName;
        int mNumber;
        bool mValid;
    } others[] = {
        {"English", 0, true}, {"ENGLISH", 0, true}, {"english ", 0, false},
        {"e_N_D", 0, false},  {"\x07", 0, false},   {"", 0, false},
    };
    for (const auto& c : others) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(LanguageNameToNumber(c.mName), c.mNumber);
        EXPECT_EQ(IsValidLanguage(c.mName), c.mValid);
    }
    EXPECT_EQ(GetDefaultLanguage(), "english");
}

TEST(LanguageNamesTest, PlatformLanguageCodesNameNineLanguagesAndFallBackToEnglish) {
    const char* const expected[] = {"english",  "french", "italian",        "german", "spanish",
                                    "japanese", "dutch",  "simple chinese", "korean", "english"};
    for (int code = 0; code <= 9; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Platform::GetLanguageNameForIndex(code), expected[code]);
        // Every name the platform gives is one the language layer knows.
        EXPECT_NE(LanguageNameToNumber(Platform::GetLanguageNameForIndex(code)), 0);
    }
    EXPECT_EQ(Platform::GetLanguageNameForIndex(-1), "english");
}

TEST(LanguageNamesTest, KeywordTablesKeepTheirOrder) {
    EXPECT_EQ(LanguageNames::kDirectiveOpen, "{");
    EXPECT_EQ(LanguageNames::kDirectiveClose, "}");
    EXPECT_EQ(LanguageNames::kDialogKeywords[7], "\n\n");
    EXPECT_EQ(LanguageNames::kDialogKeywords.back(), "Text:");
    EXPECT_EQ(LanguageNames::kResourceKeywords[6], "prefix (");
    EXPECT_EQ(LanguageNames::kResourceKeywords.back(), ")");
}
