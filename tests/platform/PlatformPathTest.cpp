#include "platform/PlatformPath.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_view_literals;

TEST(PlatformPath, ContainmentRefusesEveryWayOutOfTheFolder) {
    struct Case {
        std::string_view name;
        bool contained;
    };
    const Case cases[] = {
        {"", true},
        {"a", true},
        {"sub/File.txt", true},
        {"sub\\File.txt", true},
        {"./a", true},
        {"a/./b", true},
        {"...", true}, // an ordinary name on this system
        {"..a", true},
        {"a..", true},
        {"a/..b/c", true},
        {"ab:c", true}, // only a letter and a colon at the start make a drive
        {"..", false},
        {"../x", false},
        {"..\\x", false},
        {"a/../../x", false},
        {"a/../b", false}, // stays inside, but ".." is refused wherever it stands
        {"a\\..", false},
        {"/etc/passwd", false},
        {"\\x", false},
        {"\\\\server\\share", false},
        {"C:\\x", false},
        {"c:x", false},
        {"Z:", false},
        {"a\0b"sv, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(PlatformPath::IsContainedName(c.name), c.contained);
    }
}

TEST(PlatformPath, ComponentsSplitAtEitherSeparatorWithoutEmptyOrDotParts) {
    const std::vector<std::string_view> expected = {"a", "b", "c.txt"};
    EXPECT_EQ(PlatformPath::SplitComponents("a//b\\.\\c.txt/"), expected);
    EXPECT_TRUE(PlatformPath::SplitComponents("./").empty());
}

TEST(PlatformPath, FileAndFolderPartsSplitAtTheLastSeparatorOfEitherKind) {
    EXPECT_EQ(PlatformPath::FileNamePart("a/b\\c.txt"), "c.txt");
    EXPECT_EQ(PlatformPath::FolderPart("a/b\\c.txt"), "a/b\\");
    EXPECT_EQ(PlatformPath::FileNamePart("c.txt"), "c.txt");
    EXPECT_EQ(PlatformPath::FolderPart("c.txt"), "");
    EXPECT_EQ(PlatformPath::FileNamePart("a\\"), "");
}

TEST(PlatformPath, PathsCompareSeparatorAndCaseInsensitively) {
    EXPECT_TRUE(PlatformPath::SamePath("A\\b\\", "a/B"));
    EXPECT_TRUE(PlatformPath::SamePath("/Games/Data/", "\\games\\data"));
    EXPECT_FALSE(PlatformPath::SamePath("a/b", "a/bc"));
    EXPECT_FALSE(PlatformPath::SamePath("a/b", "a.b"));
    EXPECT_EQ(PlatformPath::ToDiskSeparators("a\\b/c\\"), "a/b/c/");
}

TEST(PlatformPath, StripRootAcceptsOnlyPathsInsideTheRoot) {
    struct Case {
        std::string_view root;
        std::string_view path;
        bool inside;
        std::string_view rest;
    };
    const Case cases[] = {
        {"/g/x", "/G\\X\\sub\\f.txt", true, "sub\\f.txt"},
        {"/g/x/", "/g/x", true, ""},
        {"/g/x\\", "/g/x//f", true, "f"},
        {"/g/x", "/g/xy/f", false, ""},
        {"/g/x", "/g", false, ""},
        {"/", "/etc", true, "etc"},
        {"", "f", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.root) + " | " + std::string(c.path));
        std::string_view rest = "untouched";
        EXPECT_EQ(PlatformPath::StripRoot(c.root, c.path, &rest), c.inside);
        if (c.inside) {
            EXPECT_EQ(rest, c.rest);
        }
    }
}

TEST(PlatformPath, PatternsMatchNamesAsTheOldFolderSearchesDid) {
    struct Case {
        std::string_view pattern;
        std::string_view name;
        bool match;
    };
    const Case cases[] = {
        {"*.*", "README", true},
        {"*.*", "a.b", true},
        {"*.*", ".hidden", true},
        {"*", "README", true},
        {"*", "", true},
        {"*.prop", "Data.PROP", true},
        {"*.PROP", "data.prop", true},
        {"*.prop", "Data.PROPX", false},
        {"*.prop", "prop", false},
        {"*.txt", "a.b.txt", true},
        {"*.krarch", "Game_Data.krarch", true},
        {"a?c", "abc", true},
        {"a?c", "a.c", false}, // '?' never stands for a dot
        {"a?c", "ac", false},  // nor for nothing
        {"a?c", "abbc", false},
        {"??", "ab", true},
        {"*.", "README", true}, // names without an extension
        {"*.", "a.b", false},
        {"readme.*", "README", true},
        {"readme.*", "readme.txt", true},
        {"readme.*", "readmeX", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"**", "", true},
        {"data.prop", "DATA.PROP", true},
        {"data.prop", "data.props", false},
        {"", "", true},
        {"", "a", false},
        {"sub/a.txt", "a.txt", false},
        {"sub\\a.txt", "sub\\a.txt", false},
        {"\xc4*", "\xe4x", false}, // only ASCII letters fold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + std::string(c.name));
        EXPECT_EQ(PlatformPath::MatchesPattern(c.pattern, c.name), c.match);
    }
}

TEST(PlatformPath, NormalizingAnAbsolutePathWorksOnTheTextAlone) {
    struct Case {
        std::string_view path;
        std::string_view normal;
    };
    const Case cases[] = {
        {"/games/demo", "/games/demo"},
        {"/games/demo/", "/games/demo"},
        {"//games///demo//", "/games/demo"},
        {"/games/./demo/.", "/games/demo"},
        {"/games/x/../demo", "/games/demo"},
        {"/games/demo/..", "/games"},
        {"/../../games", "/games"}, // never above the root
        {"/", "/"},
        {"/..", "/"},
        {"", "/"},
        {"\\games\\demo\\", "/games/demo"},
        {"games/demo", "/games/demo"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlatformPath::NormalizeAbsolute(c.path), c.normal) << c.path;
}

} // namespace
