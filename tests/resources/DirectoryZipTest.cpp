// Zip files as directories: the entry table, FileZip reads through the handle pool, damaged
// zips, and zips mounted from folders on disk.
#include "resources/DirectoryZip.h"

#include "StringComparison.h"
#include "core/ByteOrder.h"
#include "files/FileInterface.h"
#include "platform/PlatformPath.h"
#include "resources/DirectoryWin32.h"
#include "resources/FileSysBase.h"
#include "resources/FileZip.h"
#include "resources/KRArchive.h"
#include "resources/ResourcesHooks.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/KRArchiveWriter.h"
#include "testsupport/MemoryDirectory.h"
#include "testsupport/TestTempFolder.h"
#include "testsupport/ZipBuilder.h"

#include <gtest/gtest.h>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Bytes that do not repeat, so a read from the wrong place shows.
std::string ZipPattern(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 23);
    }
    return bytes;
}

std::string ReadAll(FileInterface* file, uint32_t piece = 1u << 20) {
    std::string bytes;
    std::string buffer(piece, '\0');
    for (;;) {
        const uint32_t got = file->Read(buffer.data(), piece);
        if (got == 0)
            break;
        bytes.append(buffer.data(), got);
    }
    return bytes;
}

std::vector<String> Keys(const DirectoryZip& zip) {
    std::vector<String> keys;
    for (const auto& [key, info] : zip.GetEntries())
        keys.push_back(key);
    return keys;
}

// A game data folder in memory that zips are put into and opened from.
class DirectoryZipTest : public testing::Test {
protected:
    static constexpr const char* kDataPath = "/game/data/";

    void SetUp() override {
        mFileSystem.SetDirectory(FileSysBase::kRootGameData, &mFolder);
        mFileSystem.AddDirectory(&mFolder, true);
        mConsole.Clear();
    }

    // Puts the bytes into the folder and opens them as a zip by the name given (bare or path).
    std::unique_ptr<DirectoryZip> Open(const std::string& fileName, const std::string& bytes,
                                       const std::string& openAs = "") {
        mFolder.AddFile(fileName, bytes);
        auto zip = std::make_unique<DirectoryZip>();
        zip->OpenZip(String(openAs.empty() ? std::string(kDataPath) + fileName : openAs));
        return zip;
    }

    std::string ReadEntry(DirectoryZip& zip, const std::string& name, uint32_t piece = 1u << 20) {
        FileInterface* file = zip.OpenFile(String(name), FileInterface::kModeRead);
        if (file == nullptr)
            return "<null>";
        std::string bytes = ReadAll(file, piece);
        EXPECT_TRUE(zip.CloseFile(file));
        return bytes;
    }

    ConsoleRecorder mConsole;
    FileSysBase mFileSystem;
    MemoryDirectory mFolder{kDataPath};
};

TEST_F(DirectoryZipTest, KeysAreTheLowerCasedFileNamesAndFoldersTheEntriesFolders) {
    ZipBuilder builder;
    builder.Add("Data/Textures/Wood.D3DTX", "wood texture");
    builder.Add("ReadMe.txt", "read me first");
    // Opened by its bare name: its path is that name and a separator.
    auto zip = Open("wood.zip", builder.Build(), "wood.zip");

    EXPECT_EQ(Keys(*zip), (std::vector<String>{"readme.txt", "wood.d3dtx"}));
    EXPECT_EQ(zip->GetFolders(), (Set<String>{"", "data/textures/"}));
    EXPECT_EQ(zip->GetPath(), "wood.zip\\");
    EXPECT_EQ(zip->FindDirectory("Data\\Textures"), zip.get());
    EXPECT_EQ(zip->FindDirectory(""), nullptr);

    FileInterface* file = zip->OpenFile("README.TXT", FileInterface::kModeRead);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetName(), "README.TXT");
    EXPECT_EQ(file->GetSize(), 13u);
    EXPECT_TRUE(file->IsInZip());
    EXPECT_TRUE(file->IsOpenForRead());
    EXPECT_EQ(ReadAll(file), "read me first");
    EXPECT_TRUE(zip->CloseFile(file));
    EXPECT_EQ(ReadEntry(*zip, "Wood.d3dtx"), "wood texture");
    EXPECT_TRUE(mConsole.Lines().empty());
}

TEST_F(DirectoryZipTest, EntriesInFoldersDeflatedOrWithLocalExtrasReadByteForByte) {
    struct Case {
        const char* name;
        std::size_t size;
        bool deflate;
        const char* extra;
    };
    const Case cases[] = {
        {"a/b/c/Stored.bin", 3000, false, ""},
        {"Deflated.txt", 70000, true, ""},
        {"deep/folder/name/Inflate.dat", 200000, true, ""},
        {"sub/Extra.bin", 500, false, "\x55\x54\x05\x00\x01\x02\x03\x04\x05"},
        {"sub/ExtraDeflated.bin", 9000, true, "\x0a\x00\x04\x00\xaa\xbb\xcc\xdd"},
        {"sub/Empty.bin", 0, false, ""},
    };
    ZipBuilder builder;
    for (unsigned i = 0; i < std::size(cases); ++i) {
        // Half of each entry repeats, so deflate has something to do.
        std::string bytes = ZipPattern(cases[i].size / 2, i) + std::string(cases[i].size - cases[i].size / 2, 'x');
        builder.Add(cases[i].name, bytes, cases[i].deflate).mLocalExtra = cases[i].extra;
    }
    auto zip = Open("mixed.zip", builder.Build());

    for (unsigned i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string& expected = builder.mEntries[i].mBytes;
        const std::string key(PlatformPath::FileNamePart(cases[i].name));
        EXPECT_EQ(ReadEntry(*zip, PlatformPath::ToLowerAscii(key)), expected);
        EXPECT_EQ(ReadEntry(*zip, key, 7), expected);
    }
    // Relative to the zip, whatever path it was opened by.
    EXPECT_EQ(zip->GetFolders(), (Set<String>{"", "a/b/c/", "deep/folder/name/", "sub/"}));
}

TEST_F(DirectoryZipTest, OfEntriesWithOneFileNameTheOneListedLastWins) {
    ZipBuilder builder;
    builder.Add("a/x.txt", "from a");
    builder.Add("b/x.txt", "from b");
    auto zip = Open("twice.zip", builder.Build());
    EXPECT_EQ(Keys(*zip), (std::vector<String>{"x.txt"}));
    EXPECT_EQ(ReadEntry(*zip, "x.txt"), "from b");
}

// Names as tools store them: absolute, with a drive, climbing out with "..". The folders are
// made relative and the zip answers only for those; one line tells how many names were made so.
TEST_F(DirectoryZipTest, EntryNamesAreMadeRelativeWithOneLine) {
    struct Case {
        const char* stored;
        const char* folder;
        const char* key; // "" for a folder's own entry
    };
    const Case cases[] = {
        {"/game/data/Saves/Abs.sav", "game/data/saves/", "abs.sav"},
        {"\\\\server\\share\\Unc.txt", "server/share/", "unc.txt"},
        {"C:\\Games\\Drive.txt", "games/", "drive.txt"},
        {"c:Relative.txt", "", "relative.txt"},
        {"a/../../Up.txt", "a/", "up.txt"},
        {"../..", "", ""},
        {"/", "", ""},
        // Made plain, but nothing dropped.
        {"./b//./Plain.txt", "b/", "plain.txt"},
        {"Kept/Name.txt", "kept/", "name.txt"},
    };
    ZipBuilder builder;
    for (const Case& test : cases)
        builder.Add(test.stored, std::string("bytes of ") + test.stored);
    auto zip = Open("names.zip", builder.Build());

    Set<String> folders;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.stored);
        folders.insert(test.folder);
        if (*test.key != '\0') {
            EXPECT_EQ(ReadEntry(*zip, test.key), std::string("bytes of ") + test.stored);
        }
        if (*test.folder != '\0') {
            EXPECT_EQ(zip->FindDirectory(test.folder), zip.get());
        }
    }
    EXPECT_EQ(zip->GetFolders(), folders);
    // Never a folder of the disk, whatever the entries named.
    for (const char* outside : {"/game/data/Saves/", "/game/data/saves", "C:\\Games\\", "../a/", "/"}) {
        SCOPED_TRACE(outside);
        EXPECT_EQ(zip->FindDirectory(outside), nullptr);
    }
    EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{
                                    {0, "FileSystem",
                                     "DirectoryZip::OpenZip: \"/game/data/names.zip\": entry names made relative: 7 "
                                     "(the first: \"/game/data/Saves/Abs.sav\")"},
                                }));
}

TEST_F(DirectoryZipTest, OnlyReadingOpensAndHasFileIsFalseWhileLookupsFindTheEntry) {
    ZipBuilder builder;
    builder.Add("held.txt", "held");
    auto zip = Open("one.zip", builder.Build());
    EXPECT_EQ(zip->OpenFile("held.txt", FileInterface::kModeWrite), nullptr);
    EXPECT_EQ(zip->OpenFile("held.txt", FileInterface::kModeAppend), nullptr);
    EXPECT_EQ(zip->OpenFile("missing.txt", FileInterface::kModeRead), nullptr);
    EXPECT_FALSE(zip->HasFile("held.txt"));
    EXPECT_EQ(zip->FindDirectoryForFile("HELD.txt"), zip.get());
    EXPECT_EQ(zip->FindDirectoryForFile("missing.txt"), nullptr);
    EXPECT_EQ(zip->GetFileAccess("anything"), FileSys_Directory::kAccessReadable);
    EXPECT_FALSE(zip->DeleteFile("held.txt"));
    EXPECT_EQ(ReadEntry(*zip, "held.txt"), "held");
}

TEST_F(DirectoryZipTest, FindsWalkTheKeysInByteOrder) {
    ZipBuilder builder;
    builder.Add("b.txt", "b");
    builder.Add("folder/", "");
    builder.Add("a.txt", "a");
    builder.Add("c.dat", "c");
    auto zip = Open("find.zip", builder.Build());

    // The folder's own entry adds its folder and no key, which would end every find at once.
    EXPECT_EQ(Keys(*zip), (std::vector<String>{"a.txt", "b.txt", "c.dat"}));
    EXPECT_EQ(zip->FindFirstFile("*.TXT"), "a.txt");
    EXPECT_EQ(zip->FindNextFile("*.TXT"), "b.txt");
    EXPECT_EQ(zip->FindNextFile("*.TXT"), "");
    EXPECT_EQ(zip->FindNextFile("*"), "");
    EXPECT_EQ(zip->FindFirstFile("*"), "a.txt");
    Set<String> names;
    zip->CollectFileNames(names, "*.dat");
    EXPECT_EQ(names, (Set<String>{"c.dat"}));
}

TEST_F(DirectoryZipTest, ADisabledZipFindsAndOpensNothing) {
    ZipBuilder builder;
    builder.Add("a.txt", "a");
    auto zip = Open("off.zip", builder.Build());
    zip->SetDisabled(true, true, String());
    EXPECT_EQ(zip->OpenFile("a.txt", FileInterface::kModeRead), nullptr);
    EXPECT_EQ(zip->FindDirectoryForFile("a.txt"), nullptr);
    EXPECT_EQ(zip->FindFirstFile("*"), "");
    zip->SetDisabled(false, true, String());
    EXPECT_EQ(ReadEntry(*zip, "a.txt"), "a");
}

TEST_F(DirectoryZipTest, SeeksAnswerThePositionWithoutMoving) {
    ZipBuilder builder;
    const std::string bytes = ZipPattern(300, 3);
    builder.Add("seek.bin", bytes, true);
    auto zip = Open("seek.zip", builder.Build());
    FileInterface* file = zip->OpenFile("seek.bin", FileInterface::kModeRead);
    ASSERT_NE(file, nullptr);
    std::string head(100, '\0');
    ASSERT_EQ(file->Read(head.data(), 100), 100u);
    EXPECT_EQ(file->Seek(0, FileInterface::kSeekBegin), 100u);
    EXPECT_EQ(file->Seek(-50, FileInterface::kSeekEnd), 100u);
    EXPECT_EQ(file->Tell(), 100u);
    std::string next(10, '\0');
    ASSERT_EQ(file->Read(next.data(), 10), 10u);
    EXPECT_EQ(next, bytes.substr(100, 10));
    EXPECT_EQ(file->GetDataPointer(), nullptr);
    EXPECT_EQ(file->Write("x", 1), 0u);
    zip->CloseFile(file);
}

TEST_F(DirectoryZipTest, EightEntriesOpenAtOnceAndANinthReadsNothingUntilOneCloses) {
    ZipBuilder builder;
    for (int i = 0; i < 10; ++i)
        builder.Add("f" + std::to_string(i) + ".txt", "file " + std::to_string(i));
    auto zip = Open("pool.zip", builder.Build());

    std::vector<FileInterface*> open;
    for (int i = 0; i < DirectoryZip::kPoolSize; ++i) {
        open.push_back(zip->OpenFile(String("f" + std::to_string(i) + ".txt"), FileInterface::kModeRead));
        ASSERT_NE(open.back(), nullptr);
    }
    EXPECT_EQ(zip->GetHandlesInUse(), DirectoryZip::kPoolSize);
    mConsole.Clear();
    FileInterface* ninth = zip->OpenFile("f8.txt", FileInterface::kModeRead);
    ASSERT_NE(ninth, nullptr);
    EXPECT_EQ(ninth->GetSize(), 6u);
    char byte = 0;
    EXPECT_EQ(ninth->Read(&byte, 1), 0u);
    EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{
                                    {0, "FileSystem",
                                     "DirectoryZip::OpenFile: all 8 handles of \"/game/data/pool.zip\" are in use; "
                                     "\"f8.txt\" reads nothing"},
                                }));
    zip->CloseFile(ninth);

    // Each open file reads its own entry through its own handle, interleaved.
    for (int i = DirectoryZip::kPoolSize - 1; i >= 0; --i) {
        char first[2] = {};
        ASSERT_EQ(open[i]->Read(first, 2), 2u);
        EXPECT_EQ(std::string(first, 2), "fi");
    }
    zip->CloseFile(open[3]);
    EXPECT_EQ(zip->GetHandlesInUse(), DirectoryZip::kPoolSize - 1);
    EXPECT_EQ(ReadEntry(*zip, "f9.txt"), "file 9");
    for (int i = 0; i < DirectoryZip::kPoolSize; ++i) {
        if (i != 3)
            zip->CloseFile(open[i]);
    }
    EXPECT_EQ(zip->GetHandlesInUse(), 0);
}

TEST_F(DirectoryZipTest, AReadNeverPassesTheEntrysUncompressedSize) {
    ZipBuilder builder;
    // The headers claim 10 bytes (and their CRC-32) of an entry whose data inflates to 30.
    ZipBuilder::Entry& claimed = builder.Add("short.txt", "0123456789abcdefghijklmnopqrst", true);
    claimed.mClaimedSize = 10;
    claimed.mClaimedCrc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>("0123456789"), 10));
    builder.Add("after.txt", "after");
    auto zip = Open("claims.zip", builder.Build());

    FileInterface* file = zip->OpenFile("short.txt", FileInterface::kModeRead);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetSize(), 10u);
    std::string bytes(64, '#');
    EXPECT_EQ(file->Read(bytes.data(), 64), 10u);
    EXPECT_EQ(bytes.substr(0, 11), "0123456789#");
    EXPECT_EQ(file->Read(bytes.data(), 64), 0u);
    zip->CloseFile(file);
    EXPECT_EQ(ReadEntry(*zip, "after.txt"), "after");
}

TEST_F(DirectoryZipTest, DamagedDataReadsNothingWithOneLine) {
    ZipBuilder builder;
    ZipBuilder::Entry& damaged = builder.Add("damaged.bin", std::string(100, 'd'), true);
    damaged.mStoredData = std::string("\xff\xff\xff\xff\xff\xff\xff\xff", 8);
    auto zip = Open("damaged.zip", builder.Build());

    FileInterface* file = zip->OpenFile("damaged.bin", FileInterface::kModeRead);
    ASSERT_NE(file, nullptr);
    std::string bytes(100, '\0');
    EXPECT_EQ(file->Read(bytes.data(), 100), 0u);
    EXPECT_EQ(file->Read(bytes.data(), 100), 0u);
    EXPECT_EQ(file->Tell(), 0u);
    zip->CloseFile(file);
    ASSERT_EQ(mConsole.Lines().size(), 1u);
    EXPECT_EQ(mConsole.Lines()[0].channel, "FileSystem");
    EXPECT_EQ(mConsole.Lines()[0].text.rfind(
                  "FileZip::Read: \"damaged.bin\" of \"/game/data/damaged.zip\" is damaged at byte 0", 0),
              0u);
}

// Entries whose data is sound for the library but not what was stored: a flipped byte of a
// stored entry, and a deflated stream of other bytes. Every read before the end delivers; the
// read that reaches the end fails with one line.
TEST_F(DirectoryZipTest, AnEntryFailingItsCrcFailsTheReadThatReachesItsEndWithOneLine) {
    const std::string bytes = ZipPattern(5000, 11);
    std::string flipped = bytes;
    flipped[4321] ^= 0x20;
    ZipBuilder builder;
    builder.Add("stored.bin", bytes).mStoredData = flipped;
    builder.Add("deflated.bin", bytes, true).mStoredData = ZipBuilder::Deflate(flipped);
    builder.Add("sound.bin", bytes, true);
    auto zip = Open("crc.zip", builder.Build());
    const uint32_t crc =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    const uint32_t flippedCrc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(flipped.data()), static_cast<uInt>(flipped.size())));
    char expected[160];
    for (const char* name : {"stored.bin", "deflated.bin"}) {
        SCOPED_TRACE(name);
        mConsole.Clear();
        FileInterface* file = zip->OpenFile(name, FileInterface::kModeRead);
        ASSERT_NE(file, nullptr);
        std::string head(4000, '\0');
        ASSERT_EQ(file->Read(head.data(), 4000), 4000u);
        EXPECT_EQ(head, bytes.substr(0, 4000));
        std::string rest(2000, '\0');
        EXPECT_EQ(file->Read(rest.data(), 2000), 0u);
        EXPECT_EQ(file->Read(rest.data(), 2000), 0u);
        zip->CloseFile(file);
        std::snprintf(expected, sizeof expected,
                      "FileZip::Read: \"%s\" of \"/game/data/crc.zip\" is damaged: its CRC-32 is 0x%08x, not 0x%08x",
                      name, flippedCrc, crc);
        EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{{0, "FileSystem", expected}}));
        // Read whole at once, the one read fails.
        file = zip->OpenFile(name, FileInterface::kModeRead);
        ASSERT_NE(file, nullptr);
        std::string whole(5000, '\0');
        EXPECT_EQ(file->Read(whole.data(), 5000), 0u);
        zip->CloseFile(file);
    }
    mConsole.Clear();
    EXPECT_EQ(ReadEntry(*zip, "sound.bin"), bytes);
    EXPECT_EQ(ReadEntry(*zip, "sound.bin", 7), bytes);
    EXPECT_TRUE(mConsole.Lines().empty());
}

// The refusal says which field of the local header disagrees with the central directory.
TEST_F(DirectoryZipTest, AnEntryWhoseLocalHeaderDisagreesDoesNotOpenAndTheLineSaysWhy) {
    ZipBuilder builder;
    builder.Add("good.txt", "good");
    builder.Add("odd.txt", "odd");
    const std::string whole = builder.Build();
    // The second local header follows the first entry's 30 + 8 + 4 bytes.
    constexpr std::size_t kOdd = 42;
    const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>("odd"), 3));
    char crcText[11];
    std::snprintf(crcText, sizeof crcText, "0x%08x", crc);
    struct Case {
        std::size_t mField;
        uint32_t mValue;
        int mWidth;
        std::string mWhy;
    };
    const Case cases[] = {
        {0, 0x58585858, 4, "there is no local header at offset 42"},
        {8, 8, 2, "its local header names compression method 8, the central directory 0"},
        {14, 0x12345678, 4,
         "its local header states the CRC-32 0x12345678, the central directory " + std::string(crcText)},
        // A stream longer than the directory states.
        {18, 40, 4, "its local header states 40 bytes of data, the central directory 3"},
        {22, 99, 4, "its local header states an uncompressed size of 99 bytes, the central directory 3"},
        {26, 9, 2, "its local header holds a name of 9 bytes, the central directory one of 7"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mWhy);
        std::string bytes = whole;
        auto* field = reinterpret_cast<uint8_t*>(bytes.data() + kOdd + test.mField);
        if (test.mWidth == 4)
            StoreLE32(field, test.mValue);
        else
            StoreLE16(field, static_cast<uint16_t>(test.mValue));
        auto zip = Open("odd.zip", bytes);
        mConsole.Clear();
        EXPECT_EQ(zip->OpenFile("odd.txt", FileInterface::kModeRead), nullptr);
        EXPECT_EQ(mConsole.Lines(),
                  (std::vector<ConsoleLine>{{0, "FileSystem",
                                             "DirectoryZip::OpenFile: \"odd.txt\" of \"/game/data/odd.zip\" cannot be "
                                             "opened: " +
                                                 test.mWhy}}));
        EXPECT_EQ(zip->GetHandlesInUse(), 0);
        EXPECT_EQ(ReadEntry(*zip, "good.txt"), "good");
    }
}

TEST_F(DirectoryZipTest, AFileThatIsNoZipMountsEmptyWithOneLine) {
    ZipBuilder builder;
    builder.Add("a.txt", std::string(200, 'a'));
    builder.Add("b.txt", std::string(200, 'b'));
    const std::string whole = builder.Build();
    const std::string unreadable = "\" is not a readable zip";
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
        std::size_t entries;
    };
    const Case cases[] = {
        {"text.zip", "this is not a zip file at all", unreadable, 0},
        {"empty.zip", "", unreadable, 0},
        // The end record cut short is no end record.
        {"cut.zip", whole.substr(0, whole.size() - 10), unreadable + ": it has no end record", 0},
        // The second central record's signature spoilt: the first entry stays.
        {"half.zip", std::string(whole).replace(whole.size() - 22 - 51, 4, "XXXX"),
         "\": central directory damaged at entry 2", 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        mConsole.Clear();
        auto zip = Open(test.name, test.bytes);
        EXPECT_EQ(zip->GetEntries().size(), test.entries);
        ASSERT_EQ(mConsole.Lines().size(), 1u);
        EXPECT_EQ(mConsole.Lines()[0].channel, "FileSystem");
        const std::string& text = mConsole.Lines()[0].text;
        EXPECT_EQ(text.rfind("DirectoryZip::OpenZip: ", 0), 0u) << text;
        EXPECT_NE(text.find("/game/data/" + std::string(test.name) + test.message), std::string::npos) << text;
    }
}

TEST_F(DirectoryZipTest, ZipsOfOneNameInTwoFoldersEachReadTheirOwn) {
    MemoryDirectory other("/game/other/");
    mFileSystem.AddDirectory(&other, true);
    ZipBuilder first, second;
    first.Add("inside.txt", "first zip");
    second.Add("inside.txt", "second zip, longer");
    mFolder.AddFile("pack.zip", first.Build());
    other.AddFile("pack.zip", second.Build());

    DirectoryZip a, b;
    a.OpenZip("/game/data/pack.zip");
    b.OpenZip("/game/other/pack.zip");
    EXPECT_EQ(ReadEntry(a, "inside.txt"), "first zip");
    EXPECT_EQ(ReadEntry(b, "inside.txt"), "second zip, longer");
    EXPECT_EQ(ReadEntry(a, "inside.txt"), "first zip");
}

TEST_F(DirectoryZipTest, AFileOutlivingItsZipReadsNothing) {
    ZipBuilder builder;
    builder.Add("kept.txt", "kept open");
    auto zip = Open("gone.zip", builder.Build());
    FileInterface* file = zip->OpenFile("kept.txt", FileInterface::kModeRead);
    ASSERT_NE(file, nullptr);
    file->SetDirectory(zip.get());
    zip.reset();
    char byte = 0;
    EXPECT_EQ(file->Read(&byte, 1), 0u);
    EXPECT_EQ(file->GetDirectory(), nullptr);
    EXPECT_TRUE(FileSysBase::CloseFileGlobal(file));
}

TEST(DirectoryZipEntryMap, SetElementWithoutAValueStoresZerosAndFindWantsTheWholeKey) {
    DirectoryZip::EntryMap map;
    const String key = "wood.d3dtx";
    const DirectoryZip::zipFileInfo info{7, 8, 9};
    map.SetElement(0, &key, &info, nullptr);
    map.SetElement(0, &key, nullptr, nullptr);
    ASSERT_NE(map.Find(key), nullptr);
    EXPECT_EQ(map.Find(key)->mDirectoryOffset, 0u);
    EXPECT_EQ(map.Find(key)->mEntryNumber, 0u);
    EXPECT_EQ(map.Find(key)->mSize, 0u);
    EXPECT_EQ(map.Find("wood"), nullptr);
    EXPECT_EQ(map.GetElementName(0), key);
}

// Why the zip layer reads the Zip64 extra field itself: Debian's unzip library leaves it unread
// on this platform, with its own stdio file functions too, so it opens no entry whose header
// offset lies there and takes Zip64 sizes as 0xFFFFFFFF. Should this fail, the library reads
// the field, and the zip layer's own reading of it can go.
TEST(UnzipLibrary, LeavesTheZip64FieldUnreadWithItsOwnFileFunctions) {
    TestTempFolder folder;
    ZipBuilder builder;
    builder.Add("offset.txt", "header offset in the field").mbZip64Offset = true;
    builder.Add("sizes.txt", "sizes in the field").mZip64Size = 18;
    folder.WriteFile("probe.zip", builder.Build());
    unzFile zip = unzOpen64((folder / "probe.zip").c_str());
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(unzGoToFirstFile(zip), UNZ_OK);
    EXPECT_EQ(unzOpenCurrentFile(zip), UNZ_BADZIPFILE);
    ASSERT_EQ(unzGoToNextFile(zip), UNZ_OK);
    unz_file_info64 info{};
    ASSERT_EQ(unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
    EXPECT_EQ(info.uncompressed_size, 0xFFFFFFFFu);
    EXPECT_EQ(info.compressed_size, 0xFFFFFFFFu);
    unzClose(zip);
}

// Zips written by the unzip library's own writer, in folders on disk mounted as start-up
// mounts them.
class DirectoryZipMount : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(mFolder / "data/sub");
        InstallResourcesHooks();
    }
    void TearDown() override { SetResourcesHooks(mPreviousHooks); }
    const ResourcesHooks mPreviousHooks = GetResourcesHooks();

    void WriteZip(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
        zipFile zip = zipOpen((mFolder / name).c_str(), APPEND_STATUS_CREATE);
        ASSERT_NE(zip, nullptr);
        for (const auto& [entry, bytes] : files) {
            // A local extra field, as some writers leave: the reader must step over it.
            static const char extra[] = "\x55\x54\x05\x00\x03\x00\x00\x00\x00";
            ASSERT_EQ(zipOpenNewFileInZip(zip, entry.c_str(), nullptr, extra, 9, nullptr, 0, nullptr,
                                          bytes.size() > 16 ? Z_DEFLATED : 0, Z_DEFAULT_COMPRESSION),
                      ZIP_OK);
            ASSERT_EQ(zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())), ZIP_OK);
            ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
        }
        ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
    }
    std::string ReadThrough(const String& name) {
        FileInterface* file = mFileSystem.OpenFile(name, FileInterface::kModeRead);
        if (file == nullptr)
            return "<null>";
        std::string bytes = ReadAll(file);
        EXPECT_TRUE(FileSysBase::CloseFileGlobal(file));
        return bytes;
    }

    // Mounts the data folder (after the files are written) as start-up mounts it.
    void MountData() {
        mData = std::make_unique<DirectoryWin32>(String(mFolder / "data/"), true);
        mFileSystem.SetDirectory(FileSysBase::kRootGameData, mData.get());
        mFileSystem.AddDirectory(mData.get(), true);
        mConsole.Clear();
        mData->MountArchives();
    }

    TestTempFolder mFolder;
    ConsoleRecorder mConsole;
    FileSysBase mFileSystem;
    std::unique_ptr<DirectoryWin32> mData;
};

TEST_F(DirectoryZipMount, ZipsInMountedFoldersMountOnceAndOpenThroughTheFileSystem) {
    const std::string large = ZipPattern(100000, 9) + std::string(100000, 'z');
    WriteZip("data/Pack.zip", {{"Scripts/Boot.lua", "-- boot"}, {"Textures/Large.bin", large}});
    WriteZip("data/sub/more.zip", {{"voice/line.txt", "from the sub-folder zip"}});
    DirectoryWin32 data(String(mFolder / "data/"), true);
    mFileSystem.SetDirectory(FileSysBase::kRootGameData, &data);
    mFileSystem.AddDirectory(&data, true);
    data.MountArchives();
    data.MountArchives();

    ASSERT_EQ(data.GetChildCount(), 2);
    auto* pack = dynamic_cast<DirectoryZip*>(data.GetChild(0));
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->GetPath(), mFolder / "data/Pack.zip\\");
    EXPECT_EQ(data.GetChild(1)->GetChildCount(), 1);
    EXPECT_EQ(ReadThrough("BOOT.lua"), "-- boot");
    EXPECT_EQ(ReadThrough("large.bin"), large);
    EXPECT_EQ(ReadThrough("line.txt"), "from the sub-folder zip");
    EXPECT_EQ(ReadThrough("scripts/boot.lua"), "<null>");
    EXPECT_EQ(mFileSystem.FindDirectory(String(mFolder / "data/pack.zip")), pack);
}

// A zip whose entries mirror the data layout sorts before the real folder it mirrors: it must
// neither answer for that folder's path nor be where the folder's own zips are read from.
TEST_F(DirectoryZipMount, AZipMirroringTheDataLayoutLeavesTheRealFolderItsZipsAndWrites) {
    std::filesystem::create_directories(mFolder / "data/textures");
    WriteZip("data/pack.zip", {{"Textures/Wood.txt", "wood from the pack"}, {"ReadMe.txt", "read me"}});
    WriteZip("data/textures/more.zip", {{"more.txt", "from the folder's own zip"}});
    mFolder.WriteFile("data/textures/loose.txt", "loose");
    MountData();

    auto* pack = dynamic_cast<DirectoryZip*>(mData->GetChild(0));
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->GetFolders(), (Set<String>{"", "textures/"}));
    FileSys_Directory* textures = mFileSystem.FindDirectory(String(mFolder / "data/textures/"));
    ASSERT_NE(textures, nullptr);
    EXPECT_NE(dynamic_cast<DirectoryWin32*>(textures), nullptr);
    EXPECT_EQ(ReadThrough("more.txt"), "from the folder's own zip");
    EXPECT_EQ(ReadThrough("wood.txt"), "wood from the pack");
    EXPECT_EQ(ReadThrough("loose.txt"), "loose");

    FileInterface* written = mFileSystem.OpenFile(String(mFolder / "data/textures/new.txt"), FileInterface::kModeWrite);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->Write("new", 3), 3u);
    EXPECT_TRUE(FileSysBase::CloseFileGlobal(written));
    EXPECT_EQ(mFolder.ReadFile("data/textures/new.txt"), "new");
    EXPECT_TRUE(mConsole.Lines().empty());
}

// An archive's folder set names folders of the data root; a zip lying in one of them is still
// read from the folder on disk.
TEST_F(DirectoryZipMount, AZipInAFolderAnArchiveListsIsReadFromThatFolder) {
    std::filesystem::create_directories(mFolder / "data/textures");
    KRArchiveWriter writer;
    writer.mFolders = {"textures"};
    writer.AddFile("packed.txt", "from the archive");
    mFolder.WriteFile("data/a.krarch", writer.Build());
    WriteZip("data/textures/more.zip", {{"more.txt", "from the folder's zip"}});
    MountData();

    ASSERT_EQ(mFileSystem.FindDirectory(String(mFolder / "data/textures/")), mData->GetChild(0));
    EXPECT_EQ(ReadThrough("packed.txt"), "from the archive");
    EXPECT_EQ(ReadThrough("more.txt"), "from the folder's zip");
}

// Zips as 7-Zip (-spf), bsdtar (-P) and Python write them from absolute paths, naming the data
// folder's own "Saves/": the folder stays the disk's, so saves are written there.
TEST_F(DirectoryZipMount, AZipOfAbsoluteNamesLeavesTheDataFoldersSavesToTheDisk) {
    std::filesystem::create_directories(mFolder / "data/Saves");
    const std::string saves = std::string(mFolder / "data/Saves/");
    ZipBuilder builder;
    builder.Add(saves + "Old.sav", "an old save");
    builder.Add(saves, "");
    builder.Add("../Saves/Up.sav", "from above");
    mFolder.WriteFile("data/pack.zip", builder.Build());
    MountData();

    auto* pack = dynamic_cast<DirectoryZip*>(mData->GetChild(0));
    ASSERT_NE(pack, nullptr);
    FileSys_Directory* savesFolder = mFileSystem.FindDirectory(String(saves));
    ASSERT_NE(savesFolder, nullptr);
    EXPECT_NE(dynamic_cast<DirectoryWin32*>(savesFolder), nullptr);
    FileInterface* written = mFileSystem.OpenFile(String(saves + "new.sav"), FileInterface::kModeWrite);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->Write("saved", 5), 5u);
    EXPECT_TRUE(FileSysBase::CloseFileGlobal(written));
    EXPECT_EQ(mFolder.ReadFile("data/Saves/new.sav"), "saved");
    EXPECT_EQ(ReadThrough("old.sav"), "an old save");
    EXPECT_EQ(ReadThrough("up.sav"), "from above");
    ASSERT_EQ(mConsole.Lines().size(), 1u);
    EXPECT_EQ(mConsole.Lines()[0].text, "DirectoryZip::OpenZip: \"" + std::string(mFolder / "data/pack.zip") +
                                            "\": entry names made relative: 3 (the first: \"" + saves + "Old.sav\")");
}

// Files of 4 GiB - 1 bytes and more cannot be opened as files at all: the file object says so,
// and the zip adds no line of its own.
TEST_F(DirectoryZipMount, AZipOf4GiBOrMoreGetsOneLine) {
    for (const char* name : {"data/limit.zip", "data/huge.zip"}) {
        std::ofstream(mFolder / name).put('\0');
        std::filesystem::resize_file(mFolder / name,
                                     std::string(name) == "data/limit.zip" ? 0xFFFFFFFFull : 5ull << 30);
    }
    MountData();
    EXPECT_EQ(mConsole.Lines(),
              (std::vector<ConsoleLine>{
                  {0, "FileSystem",
                   "FileWin32::Open: \"" + std::string(mFolder / "data/huge.zip") +
                       "\" is not opened: it is 4 GB or larger, beyond the 32-bit sizes of the engine's files"},
                  {0, "FileSystem",
                   "FileWin32::Open: \"" + std::string(mFolder / "data/limit.zip") +
                       "\" is not opened: it is 4 GB or larger, beyond the 32-bit sizes of the engine's files"},
              }));
    for (const char* name : {"data/limit.zip\\", "data/huge.zip\\"}) {
        SCOPED_TRACE(name);
        auto* zip = dynamic_cast<DirectoryZip*>(mFileSystem.FindDirectory(String(mFolder / name)));
        ASSERT_NE(zip, nullptr);
        EXPECT_FALSE(zip->IsOpen());
        EXPECT_TRUE(zip->GetEntries().empty());
    }
}

TEST_F(DirectoryZipMount, ZipsOfOneNameInTwoFoldersEachReadTheirOwn) {
    WriteZip("data/pack.zip", {{"top.txt", "from the top zip"}});
    WriteZip("data/sub/pack.zip", {{"sub.txt", "from the sub-folder zip"}});
    MountData();
    EXPECT_EQ(ReadThrough("top.txt"), "from the top zip");
    EXPECT_EQ(ReadThrough("sub.txt"), "from the sub-folder zip");
}

} // namespace
