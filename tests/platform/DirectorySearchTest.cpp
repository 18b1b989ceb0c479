#include "platform/DirectorySearch.h"

#include "platform/PathResolver.h"
#include "platform/WindowsError.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

class DirectorySearchTest : public testing::Test {
protected:
    void SetUp() override {
        WindowsError::SetLast(0);
        for (const char* name : {"README", "a.b", "Data.PROP", "abc", "a.c", ".hidden"})
            mFolder.WriteFile(name, "x");
        std::filesystem::create_directory(mFolder / "Sub");
        mFolder.WriteFile("Sub/Inner.txt", "inner");
    }

    // The names a whole search gives, in order.
    std::vector<std::string> Names(const std::string& pattern) {
        std::vector<std::string> names;
        DirectoryEntry entry;
        for (bool more = mSearch.First(mFolder.Path(), pattern, &entry); more; more = mSearch.Next(&entry))
            names.push_back(entry.mName);
        return names;
    }

    TestTempFolder mFolder;
    DirectorySearch mSearch;
};

TEST_F(DirectorySearchTest, PatternsSelectNamesByTheOldRules) {
    using Names_ = std::vector<std::string>;
    EXPECT_EQ(Names("*.*"), (Names_{".hidden", "a.b", "a.c", "abc", "Data.PROP", "README", "Sub"}));
    EXPECT_EQ(Names("*.prop"), (Names_{"Data.PROP"}));
    EXPECT_EQ(Names("a?c"), (Names_{"abc"}));
    EXPECT_EQ(Names("*."), (Names_{"abc", "README", "Sub"}));
    EXPECT_EQ(Names("data.prop"), (Names_{"Data.PROP"}));
}

TEST_F(DirectorySearchTest, EntriesComeInTheOrderOfTheirUpperCasedNames) {
    TestTempFolder folder;
    for (const char* name : {"b", "_x", "A", "B1", "a2"})
        folder.WriteFile(name, "");
    std::vector<std::string> names;
    DirectoryEntry entry;
    for (bool more = mSearch.First(folder.Path(), "*", &entry); more; more = mSearch.Next(&entry))
        names.push_back(entry.mName);
    // By bytes it would be A, B1, _x, a2, b.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "a2", "b", "B1", "_x"}));
}

TEST_F(DirectorySearchTest, EntriesTellFoldersHiddenNamesAndSizes) {
    mFolder.WriteFile("five.bin", "12345");
    struct Case {
        const char* name;
        bool directory;
        bool hidden;
        uint64_t size;
    };
    const Case cases[] = {{"Sub", true, false, 0}, {".hidden", false, true, 1}, {"five.bin", false, false, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirectoryEntry entry;
        ASSERT_TRUE(mSearch.First(mFolder.Path(), c.name, &entry));
        EXPECT_EQ(entry.mName, c.name);
        EXPECT_EQ(entry.mbDirectory, c.directory);
        EXPECT_EQ(entry.mbHidden, c.hidden);
        EXPECT_EQ(entry.mSize, c.size);
    }
}

TEST_F(DirectorySearchTest, TheEndClosesTheSearchWithNoMoreFiles) {
    DirectoryEntry entry;
    ASSERT_TRUE(mSearch.First(mFolder.Path(), "*.prop", &entry));
    EXPECT_TRUE(mSearch.IsOpen());
    EXPECT_FALSE(mSearch.Next(&entry));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorNoMoreFiles);
    EXPECT_FALSE(mSearch.IsOpen());
    EXPECT_FALSE(mSearch.Next(&entry));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorInvalidHandle);
}

TEST_F(DirectorySearchTest, AFailedStartTellsAMissingFolderFromNoMatch) {
    DirectoryEntry entry;
    EXPECT_FALSE(mSearch.First(mFolder.Path(), "*.zip", &entry));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorFileNotFound);
    EXPECT_FALSE(mSearch.First(mFolder / "missing", "*", &entry));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorPathNotFound);
    EXPECT_FALSE(mSearch.First(mFolder / "README", "*", &entry));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorPathNotFound);
    EXPECT_FALSE(mSearch.IsOpen());
}

TEST_F(DirectorySearchTest, StartingAgainEndsTheRunningSearch) {
    DirectoryEntry entry;
    ASSERT_TRUE(mSearch.First(mFolder.Path(), "a*", &entry));
    EXPECT_EQ(entry.mName, "a.b");
    ASSERT_TRUE(mSearch.First(mFolder / "Sub", "*", &entry));
    EXPECT_EQ(entry.mName, "Inner.txt");
    EXPECT_FALSE(mSearch.Next(&entry));
}

TEST_F(DirectorySearchTest, AnEntryDeletedAfterTheListingIsSkipped) {
    DirectoryEntry entry;
    ASSERT_TRUE(mSearch.First(mFolder.Path(), "a*", &entry));
    EXPECT_EQ(entry.mName, "a.b");
    std::filesystem::remove(mFolder / "a.c");
    WindowsError::SetLast(0);
    ASSERT_TRUE(mSearch.Next(&entry));
    EXPECT_EQ(entry.mName, "abc");
    EXPECT_EQ(WindowsError::GetLast(), 0u);
}

TEST_F(DirectorySearchTest, ASearchNameFromDataResolvesItsFolderUnderTheRoot) {
    PathResolver resolver;
    DirectoryEntry entry;
    ASSERT_TRUE(mSearch.FirstUnder(resolver, mFolder.Path(), "SUB\\*.TXT", &entry));
    EXPECT_EQ(entry.mName, "Inner.txt");
    ASSERT_TRUE(mSearch.FirstUnder(resolver, mFolder.Path(), "*.prop", &entry));
    EXPECT_EQ(entry.mName, "Data.PROP");

    EXPECT_FALSE(mSearch.FirstUnder(resolver, mFolder / "Sub", "..\\*", &entry));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorFileNotFound);
    EXPECT_FALSE(mSearch.FirstUnder(resolver, mFolder.Path(), "/etc/*", &entry));
    EXPECT_FALSE(mSearch.FirstUnder(resolver, mFolder.Path(), "missing\\*", &entry));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorPathNotFound);
    EXPECT_FALSE(mSearch.FirstUnder(resolver, mFolder.Path(), "sub\\", &entry)); // an empty pattern
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorFileNotFound);
}

TEST(DirectoryEntry, UnixTimesBecomeTicksSince1601) {
    EXPECT_EQ(FileTimeFromUnixTime(0, 0), 116444736000000000u);
    EXPECT_EQ(FileTimeFromUnixTime(1000000000, 123456789), 126444736001234567u);
    EXPECT_EQ(FileTimeFromUnixTime(-kFileTimeEpochOffsetSeconds, 100), 1u);
    EXPECT_EQ(FileTimeFromUnixTime(-kFileTimeEpochOffsetSeconds - 1, 0), 0u);
}

TEST(DirectoryEntry, ALastWriteTimeSetOnDiskComesBackExactly) {
    TestTempFolder folder;
    folder.WriteFile("f.txt", "abc");
    const timespec times[2] = {{5, 0}, {1000000000, 123456700}};
    ASSERT_EQ(utimensat(AT_FDCWD, (folder / "f.txt").c_str(), times, 0), 0);
    DirectoryEntry entry;
    ASSERT_TRUE(QueryEntry(folder / "f.txt", &entry));
    EXPECT_EQ(entry.mName, "f.txt");
    EXPECT_EQ(entry.mLastWriteTime, 126444736001234567u);
    EXPECT_EQ(entry.mSize, 3u);
}

TEST(DirectoryEntry, TheCreationTimeIsWhenTheFileWasMade) {
    // Birth time or change time: both lie within the moments around the file's making.
    timespec before{};
    timespec after{};
    TestTempFolder folder;
    clock_gettime(CLOCK_REALTIME, &before);
    folder.WriteFile("new.txt", "");
    clock_gettime(CLOCK_REALTIME, &after);
    DirectoryEntry entry;
    ASSERT_TRUE(QueryEntry(folder / "new.txt", &entry));
    // File-system timestamps come from a coarse clock that may lag by a tick.
    EXPECT_GE(entry.mCreationTime, FileTimeFromUnixTime(before.tv_sec - 1, before.tv_nsec));
    EXPECT_LE(entry.mCreationTime, FileTimeFromUnixTime(after.tv_sec + 1, after.tv_nsec));
    SUCCEED() << (entry.mbCreationIsBirthTime ? "birth time" : "change time");
}

TEST(DirectoryEntry, AMissingPathTellsAMissingFileFromAMissingFolder) {
    TestTempFolder folder;
    DirectoryEntry entry;
    entry.mName = "kept";
    EXPECT_FALSE(QueryEntry(folder / "missing.txt", &entry));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorFileNotFound);
    EXPECT_FALSE(QueryEntry(folder / "missing/file.txt", &entry));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorPathNotFound);
    EXPECT_EQ(entry.mName, "kept");
}

} // namespace
