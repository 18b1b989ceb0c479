#include "core/String.h"

#include "core/Crc.h"
#include "testsupport/PrintString.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

struct EditCase {
    const char* name;
    const char* input;
    std::function<void(String&)> edit;
    const char* expected;
};

bool IsInline(const String& s) {
    const auto* object = reinterpret_cast<const char*>(&s);
    return s.data() >= object && s.data() < object + sizeof s;
}

// Switches LC_NUMERIC to a locale whose decimal point is ','. When none is installed, one is
// built from the system's locale sources into a private folder (left in folder, to remove).
bool SwitchToDecimalCommaLocale(std::string& folder) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr)
            return std::localeconv()->decimal_point[0] == ',';
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "quillfen-locale-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return false;
    folder = pattern;
    const std::string command = "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return false;
    setenv("LOCPATH", folder.c_str(), 1);
    const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    unsetenv("LOCPATH");
    return switched && std::localeconv()->decimal_point[0] == ',';
}

} // namespace

TEST(String, InPlaceHelpersGiveTheDocumentedResults) {
    const std::vector<EditCase> cases = {
        {"ToLower leaves bytes above 127", "\xC4XyZ\xC9", [](String& s) { s.ToLower(); }, "\xC4xyz\xC9"},
        {"ToUpper leaves bytes above 127", "\xE4xYz", [](String& s) { s.ToUpper(); }, "\xE4XYZ"},
        {"ToBackslashes", "a/b\\c/", [](String& s) { s.ToBackslashes(); }, "a\\b\\c\\"},
        {"ToForwardSlashes", "a\\b/c\\", [](String& s) { s.ToForwardSlashes(); }, "a/b/c/"},
        {"ReplaceSpacesWithUnderscores", " a b ", [](String& s) { s.ReplaceSpacesWithUnderscores(); }, "_a_b_"},
        {"MakeSafeFileName", "a:b\"c<d>e f*g?h|i", [](String& s) { s.MakeSafeFileName(); }, "a_b_c_d_e_f_g_h|i"},
        {"Trim both ends", " \t\r\nx y\r\n\t ", [](String& s) { s.Trim(); }, "x y"},
        {"Trim of blanks only", " \t\r\n", [](String& s) { s.Trim(); }, ""},
        {"TrimTrailingNewlines any mix", "ab\r\n\n\r", [](String& s) { s.TrimTrailingNewlines(); }, "ab"},
        {"TrimTrailingNewlines keeps inner ones", "\na\nb", [](String& s) { s.TrimTrailingNewlines(); }, "\na\nb"},
        {"TrimTrailingNewlines of newlines only", "\r\n", [](String& s) { s.TrimTrailingNewlines(); }, ""},
        {"RemoveSpaces", " a b  c ", [](String& s) { s.RemoveSpaces(); }, "abc"},
        {"RemoveChars keeps order", "a1b2c3", [](String& s) { s.RemoveChars("123"); }, "abc"},
        {"StripQualifiers colon then bar", "ns::Type|sub|Name", [](String& s) { s.StripQualifiers(); }, "Name"},
        {"StripQualifiers bar before colon", "a|b:c", [](String& s) { s.StripQualifiers(); }, "c"},
        {"ReplaceAll does not recurse", "aaa", [](String& s) { s.ReplaceAll("a", "aa"); }, "aaaaaa"},
        {"ReplaceAll longer to shorter", "x--y--z", [](String& s) { s.ReplaceAll("--", "+"); }, "x+y+z"},
        {"ReplaceAll with empty old text", "abc", [](String& s) { s.ReplaceAll("", "x"); }, "abc"},
        {"EncodeSpaces", "a b ", [](String& s) { s.EncodeSpaces(); }, "a%20b%20"},
        {"EscapeBackslashes", "a\\b\\\\", [](String& s) { s.EscapeBackslashes(); }, "a\\\\b\\\\\\\\"},
        {"EscapeQuotes", "say \"hi\"", [](String& s) { s.EscapeQuotes(); }, "say \\\"hi\\\""},
        {"RemoveDelimited fixes spaces between words", "Hello [smiles] world",
         [](String& s) { s.RemoveDelimited("[", "]", true); }, "Hello world"},
        {"RemoveDelimited keeps two spaces after a full stop", "End. [nods] Next",
         [](String& s) { s.RemoveDelimited("[", "]", true); }, "End.  Next"},
        {"RemoveDelimited squeezes runs of spaces", "a   [x]   b", [](String& s) { s.RemoveDelimited("[", "]", true); },
         "a b"},
        {"RemoveDelimited without fixing spaces", "Hello [smiles] world",
         [](String& s) { s.RemoveDelimited("[", "]", false); }, "Hello  world"},
        {"RemoveDelimited removes every span", "{a}x{b}y{c}", [](String& s) { s.RemoveDelimited("{", "}", false); },
         "xy"},
        {"RemoveDelimited stops at a close before the open", "a] [b]",
         [](String& s) { s.RemoveDelimited("[", "]", false); }, "a] [b]"},
        {"RemoveDelimited removes a whole two-character close marker", "a <<x>> b",
         [](String& s) { s.RemoveDelimited("<<", ">>", true); }, "a b"},
        {"RemoveDelimited leaves an unclosed span", "a [b", [](String& s) { s.RemoveDelimited("[", "]", true); },
         "a [b"},
        {"RemoveExtension", "dir.v/a.b.c", [](String& s) { s.RemoveExtension(); }, "dir.v/a.b"},
        {"RemoveExtension without a dot", "abc", [](String& s) { s.RemoveExtension(); }, "abc"},
        {"RemoveSecondExtension", "a.b.c.d", [](String& s) { s.RemoveSecondExtension(); }, "a.b"},
        {"RemoveSecondExtension with one dot", "a.b", [](String& s) { s.RemoveSecondExtension(); }, "a.b"},
        {"SetExtension appends", "walk", [](String& s) { s.SetExtension("anm"); }, "walk.anm"},
        {"SetExtension replaces", "walk.chore", [](String& s) { s.SetExtension("anm"); }, "walk.anm"},
        {"SetExtension replaces the last only", "a.b.c", [](String& s) { s.SetExtension("anm"); }, "a.b.anm"},
        {"SetExtension with a null ext", "walk", [](String& s) { s.SetExtension(nullptr); }, "walk."},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        String s(c.input);
        c.edit(s);
        EXPECT_EQ(s, c.expected);
    }
}

TEST(String, PathAndExtensionQueriesSplitWhereDocumented) {
    struct Case {
        const char* input;
        const char* fileName;
        const char* filePath;
        const char* extension;
    };
    const Case cases[] = {
        {"dir\\sub/file.ext", "sub/file.ext", "dir\\", "ext"}, // a backslash wins over any slash
        {"a/b\\c/d", "c/d", "a/b\\", ""},
        {"dir.v/file", "file", "dir.v/", "v/file"}, // the last dot, even inside a folder name
        {"a/b/c.txt", "c.txt", "a/b/", "txt"},
        {"file", "file", "", ""},
        {"dir/", "", "dir/", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        String s(c.input);
        EXPECT_EQ(s.FileName(), c.fileName);
        EXPECT_EQ(s.FilePath(), c.filePath);
        EXPECT_EQ(s.Extension(), c.extension);
    }
}

TEST(String, ComparisonQueriesFoldAsciiOnly) {
    EXPECT_TRUE(String("Floor.D3DTX").EqualsNoCase("floor.d3dtx"));
    EXPECT_FALSE(String("\xC4").EqualsNoCase("\xE4"));
    EXPECT_FALSE(String("ab").EqualsNoCase("abc"));
    EXPECT_TRUE(String("SomeAgentName").ContainsNoCase("AGENT"));
    EXPECT_FALSE(String("SomeAgentName").Contains("agent"));
    EXPECT_TRUE(String("SomeAgentName").Contains("Agent"));
    EXPECT_TRUE(String("abc").StartsWith(""));
    EXPECT_TRUE(String("abc").StartsWith("ab"));
    EXPECT_FALSE(String("abc").StartsWith("bc"));
    EXPECT_FALSE(String("ab").StartsWith("abc"));
    EXPECT_TRUE(String("abc").EndsWith("bc"));
    EXPECT_TRUE(String("abc").EndsWith(""));
    EXPECT_FALSE(String("").EndsWith(""));
    EXPECT_FALSE(String("bc").EndsWith("abc"));
    EXPECT_TRUE(String("a\\b").HasPathSeparator());
    EXPECT_TRUE(String("a/b").HasPathSeparator());
    EXPECT_FALSE(String("ab").HasPathSeparator());
}

// Every byte value at every place of texts around the eight-byte steps: only 'A'..'Z' change,
// the bytes around them ('@', '[', '`', '{') and those of 0x80 and above ("\xC1" reads 'A' in
// its low seven bits) stay, copied or in place.
TEST(String, CopyLowerCaseLowersAsciiLettersOnlyAtEveryPlace) {
    for (const std::size_t length : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 23u}) {
        for (int value = 0; value < 256; ++value) {
            SCOPED_TRACE(testing::Message() << "length " << length << " byte " << value);
            for (std::size_t at = 0; at < length; ++at) {
                std::string text(length, 'Q');
                text[at] = static_cast<char>(value);
                std::string expected(length, 'q');
                expected[at] = value >= 'A' && value <= 'Z' ? static_cast<char>(value + 32) : static_cast<char>(value);
                std::string copy(length, '\0');
                CopyLowerCase(text.data(), length, copy.data());
                ASSERT_EQ(copy, expected) << at;
                CopyLowerCase(text.data(), length, text.data());
                ASSERT_EQ(text, expected) << at;
            }
        }
    }
    String path("Scenes/Town/AGENT_12.Prop");
    EXPECT_EQ(path.ToLower(), "scenes/town/agent_12.prop");
}

TEST(String, WildcardMatchFollowsPatternRules) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"*.d3dtx", "Floor.D3DTX", true},
        {"a?c", "a.c", false}, // '?' never matches '.'
        {"a?c", "abc", true},
        {"**", "", true},
        {"*", "anything", true},
        {"", "", true},
        {"", "a", false},
        {"a", "", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*c", "ab", false},
        {"*ab", "aab", true},     // needs backtracking into the '*'
        {"*a*b", "xaybzb", true}, // the last '*' absorbs the middle
        {"a**?", "ab", true},
        {"*?", ".", false},
        {"ab*", "AB", true},
        {"\xC4*", "\xE4x", false}, // bytes above 127 do not fold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " vs " + c.text);
        EXPECT_EQ(String(c.pattern).WildcardMatch(c.text), c.match);
        EXPECT_EQ(String(c.pattern).WildcardMatch(String(c.text)), c.match);
        EXPECT_EQ(String(c.pattern).WildcardMismatch(c.text), !c.match);
    }
    EXPECT_TRUE(String("*").WildcardMatch(static_cast<const char*>(nullptr)));
}

TEST(String, NumberConstructorsPrintDecimalText) {
    EXPECT_EQ(String(UINT64_MAX), "18446744073709551615");
    EXPECT_EQ(String(uint64_t{0}), "0");
    EXPECT_EQ(String(INT32_MIN), "-2147483648");
    EXPECT_EQ(String(42), "42");
    EXPECT_EQ(String(4294967295u), "4294967295");
    EXPECT_EQ(String(1.5f), "1.500000");
    EXPECT_EQ(String(-0.1f), "-0.100000"); // the float's own value, widened, to six decimals
    EXPECT_EQ(String(3.0e9f), "3000000000.000000");
    EXPECT_EQ(String(static_cast<const char*>(nullptr)), "");
}

TEST(String, NumberParsingFollowsTheCLibraryRules) {
    EXPECT_EQ(String::ParseInt("  -42abc"), -42);
    EXPECT_EQ(String::ParseInt("+7"), 7);
    EXPECT_EQ(String::ParseInt("x12"), 0);
    EXPECT_EQ(String::ParseInt(nullptr), 0);
    EXPECT_EQ(String::ParseInt("99999999999"), INT32_MAX);
    EXPECT_EQ(String::ParseInt("-2147483648"), INT32_MIN);
    EXPECT_EQ(String::ParseInt("-99999999999"), INT32_MIN);
    EXPECT_EQ(String::ParseUnsignedLong("4294967295"), 4294967295u);
    EXPECT_EQ(String::ParseUnsignedLong("4294967296"), 4294967295u);
    EXPECT_EQ(String::ParseUnsignedLong("-1"), 4294967295u);
    EXPECT_EQ(String::ParseUnsignedLong("\t12z"), 12u);
    EXPECT_EQ(String::ParseFloat("  3.25xyz"), 3.25);
    EXPECT_EQ(String::ParseFloat("-1e3,5"), -1000.0);
    EXPECT_EQ(String::ParseFloat("abc"), 0.0);
    EXPECT_EQ(String::ParseFloat(nullptr), 0.0);
}

TEST(String, NumberParsingIgnoresADecimalCommaLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    std::string generated;
    const bool switched = SwitchToDecimalCommaLocale(generated);
    const double parsed = String::ParseFloat("2.5");
    const String printed(2.5f);
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!generated.empty())
        std::filesystem::remove_all(generated);
    if (!switched)
        GTEST_SKIP() << "no locale with a decimal comma is installed or can be built";
    EXPECT_EQ(parsed, 2.5);
    EXPECT_EQ(printed, "2.500000");
}

TEST(String, FifteenCharactersStayInlineAndTheSixteenthMovesToTheHeap) {
    String s(15, 'x');
    EXPECT_TRUE(IsInline(s));
    EXPECT_EQ(s.capacity(), 15u);
    s.push_back('y');
    EXPECT_FALSE(IsInline(s));
    EXPECT_GE(s.capacity(), 16u);
    EXPECT_EQ(s, "xxxxxxxxxxxxxxxy");
    EXPECT_TRUE(IsInline(String()));
}

TEST(String, MovingHandsTheHeapBufferOverAndEmptiesTheSource) {
    String source(40, 'a');
    const char* buffer = source.data();
    String target(std::move(source));
    EXPECT_EQ(target.data(), buffer);
    EXPECT_TRUE(source.empty()); // NOLINT(bugprone-use-after-move): the moved-from state is the point

    String self(40, 'b');
    String& alias = self;
    self = std::move(alias);
    EXPECT_EQ(self, String(40, 'b'));
}

TEST(String, ConcatenationJoinsAndReusesATemporaryOperand) {
    String ab("ab");
    EXPECT_EQ(ab + String("cd"), "abcd");
    EXPECT_EQ(ab + "cd", "abcd");
    EXPECT_EQ("cd" + ab, "cdab");
    EXPECT_EQ(ab + 'c', "abc");
    EXPECT_EQ(ab + static_cast<const char*>(nullptr), "ab");

    String temporary(20, 'x');
    temporary.reserve(100);
    const char* storage = temporary.data();
    String joined = std::move(temporary) + "tail";
    EXPECT_EQ(joined.data(), storage);
    EXPECT_EQ(joined, String(20, 'x') + "tail");
}

TEST(String, EmptyStringIsOneSharedEmptyText) {
    EXPECT_EQ(&String::EmptyString(), &String::EmptyString());
    EXPECT_TRUE(String::EmptyString().empty());
}

TEST(String, Crc32FoldsOnlyWhenCaseInsensitive) {
    EXPECT_EQ(String("123456789").CRC32(true), 0xCBF43926u);
    EXPECT_EQ(String("ABC").CRC32(false), CRC32(0, "abc", 3));
    EXPECT_EQ(String("ABC").CRC32(true), CRC32(0, "ABC", 3));
    EXPECT_NE(String("ABC").CRC32(true), String("ABC").CRC32(false));
    EXPECT_EQ(String("\xC4").CRC32(false), CRC32(0, "\xC4", 1));
    EXPECT_EQ(String().CRC32(true), 0u);
    // Longer than the folding block, so the pieces are chained.
    String upper(1000, 'Q');
    String lower(1000, 'q');
    EXPECT_EQ(upper.CRC32(false), lower.CRC32(true));
}
