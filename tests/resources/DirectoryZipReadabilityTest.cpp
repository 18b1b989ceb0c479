// Zips as real tools make them, mounted from a data folder and read through the file system:
// entries that cannot be read are skipped and leave their names to the next holder, Zip64
// sizes and header offsets, empty zips and long comments, entries that end early, zips of
// 2 GiB and more, entry counts past 65,535, self-extracting, split and damaged zips.
#include "resources/DirectoryZip.h"
#include "resources/ResourcesHooks.h"

#include "core/ByteOrder.h"
#include "files/FileInterface.h"
#include "resources/FileSysBase.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/MemoryDirectory.h"
#include "testsupport/ZipBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A file of any size up to what a file object reports that holds the pieces' bytes and zeros
// elsewhere, so a zip of several GiB costs only its headers and entries.
class SparseFile : public FileInterface {
public:
    SparseFile(std::vector<ZipBuilder::Piece> pieces, uint32_t size) : mPieces(std::move(pieces)), mSize(size) {}

    bool Open(const String&, int, uint32_t) override { return false; }
    bool Close() override { return true; }
    uint32_t Seek(int32_t offset, int origin) override {
        const int64_t base = origin == kSeekCurrent ? int64_t{mPosition} : origin == kSeekEnd ? int64_t{mSize} : 0;
        const int64_t target = base + offset;
        if (target < 0 || target >= int64_t{kInvalidPosition})
            return kInvalidPosition;
        mPosition = static_cast<uint32_t>(target);
        return mPosition;
    }
    uint32_t Tell() override { return mPosition; }
    uint32_t GetSize() override { return mSize; }
    uint32_t Read(void* buffer, uint32_t count) override {
        if (mPosition >= mSize)
            return 0;
        const uint32_t length = std::min(count, mSize - mPosition);
        auto* out = static_cast<char*>(buffer);
        std::memset(out, 0, length);
        const uint64_t start = mPosition;
        const uint64_t end = start + length;
        for (const ZipBuilder::Piece& piece : mPieces) {
            const uint64_t from = std::max(start, piece.mOffset);
            const uint64_t to = std::min(end, piece.mOffset + piece.mBytes.size());
            if (from < to)
                std::memcpy(out + (from - start), piece.mBytes.data() + (from - piece.mOffset), to - from);
        }
        mPosition += length;
        return length;
    }
    uint32_t Write(const void*, uint32_t) override { return 0; }
    bool ShouldRetryAfterError() override { return false; }

private:
    std::vector<ZipBuilder::Piece> mPieces;
    uint32_t mSize;
    uint32_t mPosition = 0;
};

// The game data folder: files in memory, and sparse files served by name.
class DataFolder : public MemoryDirectory {
public:
    DataFolder() : MemoryDirectory("/game/data/") {}

    void AddSparseFile(const std::string& name, std::vector<ZipBuilder::Piece> pieces, uint32_t size) {
        AddFile(name, "");
        mSparse[PlatformPath::ToLowerAscii(name)] = {std::move(pieces), size};
    }
    FileInterface* OpenFile(const String& name, int mode) override {
        auto it = mSparse.find(PlatformPath::ToLowerAscii(std::string(name)));
        if (it == mSparse.end() || mode != FileInterface::kModeRead)
            return MemoryDirectory::OpenFile(name, mode);
        auto* file = new SparseFile(it->second.first, it->second.second);
        file->SetDirectory(this);
        return file;
    }

private:
    std::map<std::string, std::pair<std::vector<ZipBuilder::Piece>, uint32_t>> mSparse;
};

class DirectoryZipReadability : public testing::Test {
protected:
    void SetUp() override {
        InstallResourcesHooks();
        mFileSystem.SetDirectory(FileSysBase::kRootGameData, &mData);
        mFileSystem.AddDirectory(&mData, true);
        mConsole.Clear();
    }
    void TearDown() override { SetResourcesHooks(mPreviousHooks); }
    const ResourcesHooks mPreviousHooks = GetResourcesHooks();

    // The bytes of the file the file system finds under the name, read in pieces until a read
    // comes back short; "<null>" when none opens.
    std::string ReadThrough(const std::string& name, uint32_t piece = 4096) {
        FileInterface* file = mFileSystem.OpenFile(String(name), FileInterface::kModeRead);
        if (file == nullptr)
            return "<null>";
        std::string bytes;
        std::string buffer(piece, '\0');
        for (;;) {
            const uint32_t got = file->Read(buffer.data(), piece);
            bytes.append(buffer.data(), got);
            if (got < piece)
                break;
        }
        EXPECT_TRUE(FileSysBase::CloseFileGlobal(file));
        return bytes;
    }
    std::vector<std::string> Visible() {
        Set<String> names;
        mFileSystem.CollectFileNames(names, "*");
        return std::vector<std::string>(names.begin(), names.end());
    }
    static ConsoleLine Line(const std::string& text) { return {0, "FileSystem", text}; }
    static std::string Skipped(const std::string& entry, const std::string& zip, const std::string& reason) {
        return "DirectoryZip::OpenZip: \"" + entry + "\" of \"/game/data/" + zip + "\" is skipped: " + reason;
    }

    ConsoleRecorder mConsole;
    FileSysBase mFileSystem;
    DataFolder mData;
};

TEST_F(DirectoryZipReadability, EntriesOfOtherMethodsOrEncryptedAreSkippedWithOneLineEach) {
    struct Case {
        const char* name;
        uint16_t method;
        uint16_t flags;
        const char* reason;
    };
    const Case cases[] = {
        {"bzip2.txt", 12, 0, "it is compressed with method 12 (bzip2), which cannot be read"},
        {"lzma.txt", 14, 0, "it is compressed with method 14 (LZMA), which cannot be read"},
        {"ppmd.txt", 98, 0, "it is compressed with method 98 (PPMd), which cannot be read"},
        {"deflate64.txt", 9, 0, "it is compressed with method 9 (Deflate64), which cannot be read"},
        {"stored-secret.txt", 0, 1, "it is encrypted"},
        {"deflated-secret.txt", 8, 1, "it is encrypted"},
        // Strong encryption marks the method too.
        {"aes-secret.txt", 99, 1, "it is encrypted"},
    };
    ZipBuilder builder;
    builder.Add("Good.txt", "readable");
    std::vector<ConsoleLine> expected;
    for (const Case& test : cases) {
        ZipBuilder::Entry& entry = builder.Add(std::string("sub/") + test.name, "the entry's own bytes", true);
        entry.mClaimedMethod = test.method;
        entry.mFlags = test.flags;
        expected.push_back(Line(Skipped(std::string("sub/") + test.name, "mods.zip", test.reason)));
    }
    builder.Add("After.txt", "after the skipped ones");
    mData.AddFile("mods.zip", builder.Build());
    mData.MountArchives();

    EXPECT_EQ(mConsole.Lines(), expected);
    EXPECT_EQ(Visible(), (std::vector<std::string>{"after.txt", "good.txt", "mods.zip"}));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_FALSE(mFileSystem.FileExists(test.name));
        EXPECT_EQ(ReadThrough(test.name), "<null>");
    }
    EXPECT_EQ(ReadThrough("good.txt"), "readable");
    EXPECT_EQ(ReadThrough("after.txt"), "after the skipped ones");
    // Skipped entries claim no folder either.
    auto* zip = dynamic_cast<DirectoryZip*>(mData.GetChild(0));
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(zip->GetFolders(), (Set<String>{""}));
}

// A loose file beats every zip of its folder; among the zips the first in path order that holds
// the name wins, and an entry skipped there leaves the name to the next.
TEST_F(DirectoryZipReadability, ASkippedEntryLeavesItsNameToTheNextHolderInLookupOrder) {
    ZipBuilder a, b, c;
    a.Add("boot.lua", "-- encrypted in a").mFlags = 1;
    a.Add("shared.txt", "shared from a");
    a.Add("loose.txt", "loose from a");
    a.Add("kept.txt", "kept from a");
    a.Add("later/kept.txt", "later copy in a, encrypted").mFlags = 1;
    b.Add("boot.lua", "-- boot from b");
    b.Add("shared.txt", "shared from b");
    c.Add("boot.lua", "-- boot from c");
    // Added out of order: mounting orders them by path.
    mData.AddFile("c.zip", c.Build());
    mData.AddFile("a.zip", a.Build());
    mData.AddFile("b.zip", b.Build());
    mData.AddFile("loose.txt", "the loose file");
    mData.MountArchives();

    EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{
                                    Line(Skipped("boot.lua", "a.zip", "it is encrypted")),
                                    Line(Skipped("later/kept.txt", "a.zip", "it is encrypted")),
                                }));
    EXPECT_EQ(ReadThrough("BOOT.lua"), "-- boot from b");
    EXPECT_EQ(ReadThrough("shared.txt"), "shared from a");
    EXPECT_EQ(ReadThrough("loose.txt"), "the loose file");
    EXPECT_EQ(ReadThrough("kept.txt"), "kept from a");
}

TEST_F(DirectoryZipReadability, Zip64SizesAreReadFromTheZip64Field) {
    const std::string small = "a small stored entry whose sizes are in its Zip64 field";
    std::string large;
    for (int i = 0; large.size() < 300000; ++i)
        large += "line " + std::to_string(i * 7919 % 100003) + "\n";
    ZipBuilder builder;
    builder.Add("small.txt", small).mZip64Size = small.size();
    builder.Add("large.txt", large, true).mZip64Size = large.size();
    // Another extra field after the Zip64 one, as some writers leave (a time stamp).
    const std::string stamped = small + " and a stamp";
    builder.Add("stamped.txt", stamped).mZip64Size = stamped.size();
    builder.mEntries.back().mCentralExtra = std::string("\x55\x54\x05\x00\x03\x00\x00\x00\x00", 9);
    // The largest size a file object reports, and one past it.
    builder.Add("limit.bin", "", true).mZip64Size = 0xFFFFFFFEull;
    builder.Add("past.bin", "", true).mZip64Size = 0xFFFFFFFFull;
    builder.Add("huge.bin", "", true).mZip64Size = 5ull << 30;
    // Marked as Zip64 without the field.
    builder.Add("unmarked.bin", "x").mClaimedSize = 0xFFFFFFFF;
    mData.AddFile("zip64.zip", builder.Build());
    mData.MountArchives();

    EXPECT_EQ(mConsole.Lines(),
              (std::vector<ConsoleLine>{
                  Line(Skipped("past.bin", "zip64.zip",
                               "it is too large (4294967295 bytes; files are read up to 4294967294 bytes)")),
                  Line(Skipped("huge.bin", "zip64.zip",
                               "it is too large (5368709120 bytes; files are read up to 4294967294 bytes)")),
                  Line(Skipped("unmarked.bin", "zip64.zip",
                               "its sizes are marked as Zip64 but its Zip64 field does not hold them")),
              }));
    // Read in pieces larger than the entries and in small ones.
    EXPECT_EQ(ReadThrough("small.txt"), small);
    EXPECT_EQ(ReadThrough("small.txt", 5), small);
    EXPECT_EQ(ReadThrough("large.txt"), large);
    EXPECT_EQ(ReadThrough("large.txt", 1u << 20), large);
    EXPECT_EQ(ReadThrough("stamped.txt"), stamped);
    FileInterface* limit = mFileSystem.OpenFile("limit.bin", FileInterface::kModeRead);
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->GetSize(), 0xFFFFFFFEu);
    FileSysBase::CloseFileGlobal(limit);
    EXPECT_FALSE(mFileSystem.FileExists("past.bin"));
    EXPECT_FALSE(mFileSystem.FileExists("huge.bin"));
    EXPECT_FALSE(mFileSystem.FileExists("unmarked.bin"));
}

TEST_F(DirectoryZipReadability, EmptyZipsAndZipsWithTheLongestCommentMount) {
    struct Case {
        const char* name;
        std::size_t commentLength;
        bool withEntry;
    };
    const Case cases[] = {
        {"empty.zip", 0, false},
        {"empty-commented.zip", 300, false},
        {"comment-65513.zip", 65513, true},
        {"comment-65514.zip", 65514, true},
        {"comment-65535.zip", 65535, true},
        {"empty-comment-65535.zip", 65535, false},
    };
    for (const Case& test : cases) {
        ZipBuilder builder;
        if (test.withEntry)
            builder.Add(std::string("in-") + test.name + ".txt", std::string("inside ") + test.name, true);
        // A comment that looks like the start of an end record, to be passed over.
        if (test.commentLength >= 4)
            builder.mComment = std::string("PK\x05\x06", 4) + std::string(test.commentLength - 4, 'c');
        mData.AddFile(test.name, builder.Build());
    }
    mData.MountArchives();

    EXPECT_TRUE(mConsole.Lines().empty()) << testing::PrintToString(mConsole.Lines());
    ASSERT_EQ(mData.GetChildCount(), static_cast<int>(std::size(cases)));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto* zip = dynamic_cast<DirectoryZip*>(mFileSystem.FindDirectory(String("/game/data/") + test.name + "\\"));
        ASSERT_NE(zip, nullptr);
        EXPECT_EQ(zip->GetEntries().size(), test.withEntry ? 1u : 0u);
        if (test.withEntry) {
            EXPECT_EQ(ReadThrough(std::string("in-") + test.name + ".txt"), std::string("inside ") + test.name);
        }
    }
}

// The data of an entry ends before the size its headers claim (its CRC-32 is that of the bytes
// there are): a deflated stream that ends, or stored bytes that do. The read comes back short,
// with one line.
TEST_F(DirectoryZipReadability, AnEntryWhoseDataEndsEarlyReadsShortWithOneLine) {
    ZipBuilder builder;
    builder.Add("short.txt", "thirty bytes of deflated data", true).mClaimedSize = 40;
    builder.Add("stored.txt", "twenty-five stored bytes.").mClaimedSize = 40;
    mData.AddFile("short.zip", builder.Build());
    mData.MountArchives();
    mConsole.Clear();

    EXPECT_EQ(ReadThrough("short.txt", 64), "thirty bytes of deflated data");
    EXPECT_EQ(ReadThrough("stored.txt", 64), "twenty-five stored bytes.");
    EXPECT_EQ(mConsole.Lines(),
              (std::vector<ConsoleLine>{
                  Line("FileZip::Read: \"short.txt\" of \"/game/data/short.zip\" ends at byte 29 of 40"),
                  Line("FileZip::Read: \"stored.txt\" of \"/game/data/short.zip\" ends at byte 25 of 40"),
              }));
}

// Zips served from a few bytes with gaps of zeros: entries and the central directory beyond
// 2 GiB, a zip ending at the last position a file object reports, and one a byte larger.
TEST_F(DirectoryZipReadability, ZipsOf2GiBAndMoreReadUpToTheLastPositionAndLargerOnesAreRefused) {
    constexpr uint64_t kGiB = 1ull << 30;
    std::string far;
    for (int i = 0; far.size() < 100000; ++i)
        far += "far away " + std::to_string(i) + "\n";

    ZipBuilder twoGiB;
    twoGiB.Add("near.txt", "at the start");
    ZipBuilder::Entry& farEntry = twoGiB.Add("far.txt", far, true);
    farEntry.mGapBefore = 2 * kGiB + 12345;
    twoGiB.mGapBeforeCentral = 100 * 1024 * 1024;
    uint64_t twoGiBSize = 0;
    std::vector<ZipBuilder::Piece> twoGiBPieces = twoGiB.BuildPieces(&twoGiBSize);
    ASSERT_GT(twoGiBSize, 2 * kGiB);
    mData.AddSparseFile("two.zip", twoGiBPieces, static_cast<uint32_t>(twoGiBSize));

    // Built once to learn its size without the gap, then with the gap that makes it end at the
    // last position.
    ZipBuilder limit;
    limit.Add("first.txt", "first");
    limit.Add("last.txt", "the last entry, stored", false);
    limit.mComment = "limit";
    uint64_t compactSize = 0;
    limit.BuildPieces(&compactSize);
    limit.mEntries[1].mGapBefore = 0xFFFFFFFEull - compactSize;
    uint64_t limitSize = 0;
    std::vector<ZipBuilder::Piece> limitPieces = limit.BuildPieces(&limitSize);
    ASSERT_EQ(limitSize, 0xFFFFFFFEull);
    mData.AddSparseFile("limit.zip", limitPieces, static_cast<uint32_t>(limitSize));
    mData.AddSparseFile("past.zip", limitPieces, 0xFFFFFFFFu);
    mData.MountArchives();

    EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{
                                    Line("DirectoryZip::OpenZip: \"/game/data/past.zip\" is too large: zips are "
                                         "read up to 4294967294 bytes"),
                                }));
    EXPECT_EQ(ReadThrough("near.txt"), "at the start");
    EXPECT_EQ(ReadThrough("far.txt"), far);
    EXPECT_EQ(ReadThrough("far.txt", 7), far);
    EXPECT_EQ(ReadThrough("first.txt"), "first");
    EXPECT_EQ(ReadThrough("last.txt"), "the last entry, stored");
    auto* past = dynamic_cast<DirectoryZip*>(mFileSystem.FindDirectory("/game/data/past.zip\\"));
    ASSERT_NE(past, nullptr);
    EXPECT_TRUE(past->GetEntries().empty());
}

// Writers before Zip64 kept the count modulo 65,536; the directory's size and offset still
// hold every entry. A count that disagrees gets one line, either way.
TEST_F(DirectoryZipReadability, TheDirectoryIsWalkedByItsSizeAndACountThatDisagreesGetsOneLine) {
    struct Case {
        const char* name;
        int entries;
        std::optional<uint16_t> claimed;
        uint64_t counted;
    };
    const Case cases[] = {
        {"wrapped.zip", 66000, std::nullopt, 66000 % 65536},
        {"more.zip", 3, 5, 5},
        {"fewer.zip", 3, 1, 1},
    };
    for (const Case& test : cases) {
        ZipBuilder builder;
        for (int i = 0; i < test.entries; ++i)
            builder.Add("dir" + std::to_string(i / 1000) + "/e" + std::to_string(i) + ".txt", std::to_string(i));
        builder.mClaimedCount = test.claimed;
        mData.AddFile(test.name, builder.Build());
    }
    mData.MountArchives();

    std::vector<ConsoleLine> expected;
    for (const Case& test : cases) {
        expected.push_back(Line("DirectoryZip::OpenZip: \"/game/data/" + std::string(test.name) +
                                "\": the end record counts " + std::to_string(test.counted) +
                                " entries, the central directory holds " + std::to_string(test.entries)));
    }
    std::sort(expected.begin(), expected.end(),
              [](const ConsoleLine& a, const ConsoleLine& b) { return a.text < b.text; });
    std::vector<ConsoleLine> lines = mConsole.Lines();
    std::sort(lines.begin(), lines.end(), [](const ConsoleLine& a, const ConsoleLine& b) { return a.text < b.text; });
    EXPECT_EQ(lines, expected);
    auto* wrapped = dynamic_cast<DirectoryZip*>(mFileSystem.FindDirectory("/game/data/wrapped.zip\\"));
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->GetEntries().size(), 66000u);
    EXPECT_EQ(wrapped->GetFolders().size(), 66u);
    for (int i : {0, 463, 464, 65535, 65536, 65999}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ReadThrough("e" + std::to_string(i) + ".txt"), std::to_string(i));
    }
}

// Python writes the local header's offset of every entry past 2 GiB into the Zip64 field, the
// header holding 0xFFFFFFFF; others put the sizes and the disk there too. Entries whose Zip64
// values are missing or point outside the zip are skipped and leave the name to a later zip.
TEST_F(DirectoryZipReadability, HeaderOffsetsAndDisksAreReadFromTheZip64Field) {
    constexpr uint64_t kGiB = 1ull << 30;
    std::string far;
    for (int i = 0; far.size() < 50000; ++i)
        far += "beyond 2 GiB " + std::to_string(i) + "\n";
    ZipBuilder large;
    large.Add("near.txt", "before the gap", true).mbZip64Offset = true;
    ZipBuilder::Entry& farEntry = large.Add("far.txt", far, true);
    farEntry.mGapBefore = 2 * kGiB + 777;
    farEntry.mbZip64Offset = true;
    ZipBuilder::Entry& everything = large.Add("sizes-offset-disk.txt", "all four values in the field");
    everything.mZip64Size = 28;
    everything.mbZip64Offset = true;
    everything.mZip64Disk = 0;
    // Another field after the Zip64 one, in the directory's last record.
    everything.mCentralExtra = std::string("\x55\x54\x05\x00\x03\x00\x00\x00\x00", 9);
    large.mbZip64End = true;
    uint64_t largeSize = 0;
    std::vector<ZipBuilder::Piece> pieces = large.BuildPieces(&largeSize);
    mData.AddSparseFile("a-large.zip", pieces, static_cast<uint32_t>(largeSize));

    ZipBuilder odd;
    odd.Add("no-field.txt", "offset marked, no field").mClaimedOffset = 0xFFFFFFFF;
    ZipBuilder::Entry& shortField = odd.Add("short-field.txt", "sizes in the field, not the offset");
    shortField.mZip64Size = 34;
    shortField.mClaimedOffset = 0xFFFFFFFF;
    odd.Add("other-disk.txt", "on disk 1").mZip64Disk = 1;
    odd.Add("outside.txt", "offset past the data").mClaimedOffset = 2 * kGiB;
    mData.AddFile("b-odd.zip", odd.Build());

    ZipBuilder later;
    for (const char* name : {"far.txt", "no-field.txt", "short-field.txt", "other-disk.txt", "outside.txt"})
        later.Add(name, std::string("later copy of ") + name);
    mData.AddFile("c-later.zip", later.Build());
    mData.MountArchives();

    const std::string place = "its header offset or disk is marked as Zip64 but its Zip64 field does not hold it";
    EXPECT_EQ(mConsole.Lines(),
              (std::vector<ConsoleLine>{
                  Line(Skipped("no-field.txt", "b-odd.zip", place)),
                  Line(Skipped("short-field.txt", "b-odd.zip", place)),
                  Line(Skipped("other-disk.txt", "b-odd.zip", "it lies on disk 1, not on this one")),
                  Line(Skipped("outside.txt", "b-odd.zip", "its header offset 2147483648 lies outside the zip's data")),
              }));
    EXPECT_EQ(ReadThrough("near.txt"), "before the gap");
    EXPECT_EQ(ReadThrough("far.txt"), far);
    EXPECT_EQ(ReadThrough("far.txt", 5), far);
    EXPECT_EQ(ReadThrough("sizes-offset-disk.txt"), "all four values in the field");
    for (const char* name : {"no-field.txt", "short-field.txt", "other-disk.txt", "outside.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadThrough(name), std::string("later copy of ") + name);
    }
}

// A stub before the zip (a self-extracting program) whose size the offsets leave out is read
// as unzip reads it, and so is one whose offsets count it; with a Zip64 end record too.
TEST_F(DirectoryZipReadability, SelfExtractingZipsReadAsUnzipReadsThem) {
    std::string stub = "MZ";
    for (int i = 0; stub.size() < 20000; ++i)
        stub += static_cast<char>(i * 7);
    // Bytes of records inside the stub must not be taken for the zip's.
    stub += std::string("PK\x01\x02PK\x05\x06", 8);
    struct Case {
        const char* name;
        bool adjusted;
        bool zip64End;
        bool zip64Offsets;
    };
    const Case cases[] = {
        {"sfx-unadjusted.zip", false, false, false},
        {"sfx-adjusted.zip", true, false, false},
        {"sfx-zip64.zip", false, true, false},
        {"sfx-zip64-offsets.zip", false, true, true},
    };
    for (const Case& test : cases) {
        ZipBuilder builder;
        builder.Add(std::string("stored-") + test.name + ".txt", std::string("stored in ") + test.name).mbZip64Offset =
            test.zip64Offsets;
        builder.Add(std::string("deflated-") + test.name + ".txt", std::string(3000, 'd') + test.name, true)
            .mbZip64Offset = test.zip64Offsets;
        builder.mbZip64End = test.zip64End;
        std::string bytes = builder.Build();
        if (test.adjusted) {
            builder.mEntries[0].mGapBefore = stub.size();
            bytes = builder.Build().replace(0, stub.size(), stub);
        } else {
            builder.mStub = stub;
            bytes = builder.Build();
        }
        mData.AddFile(test.name, bytes);
    }
    mData.MountArchives();

    EXPECT_TRUE(mConsole.Lines().empty()) << testing::PrintToString(mConsole.Lines());
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(ReadThrough(std::string("stored-") + test.name + ".txt"), std::string("stored in ") + test.name);
        EXPECT_EQ(ReadThrough(std::string("deflated-") + test.name + ".txt"), std::string(3000, 'd') + test.name);
    }
}

// An end record that states a directory smaller than it is does not make a self-extracting zip
// of it (whose offsets would all shift): the stub would end at a record whose local header is not
// where it must then lie. The directory is read where its offset says, up to the stated size:
// every name listed opens, and the names past that size are left to the next zip holding them.
TEST_F(DirectoryZipReadability, AnUnderstatedDirectorySizeIsNoStubAndHidesNoLaterCopy) {
    ZipBuilder lying;
    ZipBuilder later;
    for (int i = 1; i <= 6; ++i) {
        const std::string name = "f0" + std::to_string(i) + ".lua";
        lying.Add(name, "-- " + name + std::string(static_cast<std::size_t>(i) * 40, '.') + " in a", i % 2 == 0);
        later.Add(name, "-- " + name + " in b");
    }
    std::string bytes = lying.Build();
    // The last two records (46 bytes and the name each) left out of the stated size: a
    // directory ending at the end record would begin at the third record.
    auto* sizeField = reinterpret_cast<uint8_t*>(bytes.data() + bytes.size() - 22 + 12);
    StoreLE32(sizeField, LoadLE32(sizeField) - 2 * (46 + 7));
    mData.AddFile("a.zip", bytes);
    mData.AddFile("b.zip", later.Build());
    mData.MountArchives();

    EXPECT_EQ(mConsole.Lines(),
              (std::vector<ConsoleLine>{Line("DirectoryZip::OpenZip: \"/game/data/a.zip\": the end "
                                             "record counts 6 entries, the central directory holds 4")}));
    for (int i = 1; i <= 6; ++i) {
        const std::string name = "f0" + std::to_string(i) + ".lua";
        SCOPED_TRACE(name);
        const std::string expected = i <= 4
                                         ? "-- " + name + std::string(static_cast<std::size_t>(i) * 40, '.') + " in a"
                                         : "-- " + name + " in b";
        EXPECT_EQ(ReadThrough(name), expected);
    }
}

// Behind a stub, each entry's local header is looked for where the records place it before the
// entry is listed: one that is not there is skipped with a line and leaves its name to the next
// zip, also when it is the first.
TEST_F(DirectoryZipReadability, BehindAStubEntriesWithoutTheirLocalHeaderAreSkipped) {
    const std::string stub = "MZ" + std::string(3000, '\x90');
    const std::vector<std::string> names = {"one.txt", "two.txt", "three.txt"};
    std::vector<ConsoleLine> expected;
    for (std::size_t damaged = 0; damaged < names.size(); ++damaged) {
        ZipBuilder builder;
        builder.mStub = stub;
        std::size_t damagedAt = 0;
        std::size_t at = stub.size();
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string data = names[i] + " in the stubbed zip";
            if (i == damaged)
                damagedAt = at;
            builder.Add(names[i], data);
            at += 30 + names[i].size() + data.size();
        }
        std::string bytes = builder.Build();
        bytes.replace(damagedAt, 4, "XXXX");
        const std::string zip = "sfx-" + std::to_string(damaged) + ".zip";
        mData.AddFile(zip, bytes);
        expected.push_back(
            Line(Skipped(names[damaged], zip, "there is no local header at offset " + std::to_string(damagedAt))));
    }
    mData.MountArchives();

    EXPECT_EQ(mConsole.Lines(), expected);
    // Each zip lists its two whole entries; a name skipped in one is read from the next.
    for (int i = 0; i < mData.GetChildCount(); ++i) {
        auto* zip = dynamic_cast<DirectoryZip*>(mData.GetChild(i));
        ASSERT_NE(zip, nullptr);
        EXPECT_EQ(zip->GetEntries().size(), 2u) << zip->GetPath().c_str();
    }
    for (const std::string& name : names)
        EXPECT_EQ(ReadThrough(name), name + " in the stubbed zip");
}

// An entry whose stated data runs past the start of the central directory is skipped, and the
// line names its size, not its header's offset, which is fine.
TEST_F(DirectoryZipReadability, AnEntryWhoseDataRunsPastTheDirectoryIsSkippedForItsSize) {
    ZipBuilder builder;
    builder.Add("long.txt", "short data");
    builder.Add("good.txt", "good");
    std::string bytes = builder.Build();
    // The first central record follows the two local entries; its compressed size is at 20.
    const std::size_t central = (30 + 8 + 10) + (30 + 8 + 4);
    StoreLE32(reinterpret_cast<uint8_t*>(bytes.data() + central + 20), 5000);
    ZipBuilder later;
    later.Add("long.txt", "the later copy");
    mData.AddFile("a.zip", bytes);
    mData.AddFile("b.zip", later.Build());
    mData.MountArchives();

    EXPECT_EQ(
        mConsole.Lines(),
        (std::vector<ConsoleLine>{Line(Skipped(
            "long.txt", "a.zip",
            "its compressed size of 5000 bytes runs past the central directory (its header lies at offset 0)"))}));
    EXPECT_EQ(ReadThrough("long.txt"), "the later copy");
    EXPECT_EQ(ReadThrough("good.txt"), "good");
}

// A name holding a NUL byte would be a key no caller can ask for: such entries are skipped with
// a line that shows the byte, and claim no folder.
TEST_F(DirectoryZipReadability, NamesHoldingANulByteAreSkippedWithALine) {
    ZipBuilder builder;
    builder.Add(std::string("evil\0.txt", 9), "hidden");
    builder.Add(std::string("dir\0x/inner.txt", 15), "in a folder with a NUL");
    builder.Add("good.txt", "good");
    mData.AddFile("nul.zip", builder.Build());
    mData.MountArchives();

    EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{
                                    Line(Skipped("evil\\0.txt", "nul.zip", "its name holds a NUL byte")),
                                    Line(Skipped("dir\\0x/inner.txt", "nul.zip", "its name holds a NUL byte")),
                                }));
    EXPECT_EQ(ReadThrough("good.txt"), "good");
    EXPECT_EQ(ReadThrough("evil"), "<null>");
    EXPECT_EQ(Visible(), (std::vector<std::string>{"good.txt", "nul.zip"}));
    auto* zip = dynamic_cast<DirectoryZip*>(mData.GetChild(0));
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(zip->GetFolders(), (Set<String>{""}));
}

// A directory whose size runs into the end records, or that bytes follow before them, is read
// where its offset says, as unzip reads it; one that ends in a digital signature record holds
// only the records before it. None of them is damaged.
TEST_F(DirectoryZipReadability, DirectoriesThatDoNotEndInTheirLastRecordKeepEveryEntry) {
    ZipBuilder builder;
    builder.Add("one.txt", std::string(200, '1'));
    builder.Add("two.txt", std::string(3000, '2'), true);
    builder.Add("three.txt", "three");
    const std::string whole = builder.Build();
    const std::size_t endRecord = whole.size() - 22;
    // The end record's directory size, 100 bytes more than the directory.
    std::string overstated = whole;
    auto* sizeField = reinterpret_cast<uint8_t*>(overstated.data() + endRecord + 12);
    StoreLE32(sizeField, LoadLE32(sizeField) + 100);
    ZipBuilder signedBuilder = builder;
    signedBuilder.mDigitalSignature = "the signature's bytes";
    const std::pair<const char*, std::string> cases[] = {
        {"size-overstated.zip", overstated},
        {"bytes-after-directory.zip", std::string(whole).insert(endRecord, std::string(50, 'x'))},
        {"signed.zip", signedBuilder.Build()},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        mConsole.Clear();
        DirectoryZip zip;
        mData.AddFile(name, bytes);
        EXPECT_TRUE(zip.OpenZip(String("/game/data/") + name));
        EXPECT_TRUE(mConsole.Lines().empty()) << testing::PrintToString(mConsole.Lines());
        ASSERT_EQ(zip.GetEntries().size(), 3u);
        for (const ZipBuilder::Entry& entry : builder.mEntries) {
            FileInterface* file = zip.OpenFile(String(entry.mName), FileInterface::kModeRead);
            ASSERT_NE(file, nullptr) << entry.mName;
            std::string read(entry.mBytes.size() + 1, '\0');
            EXPECT_EQ(file->Read(read.data(), static_cast<uint32_t>(read.size())), entry.mBytes.size());
            EXPECT_EQ(read.substr(0, entry.mBytes.size()), entry.mBytes);
            EXPECT_TRUE(zip.CloseFile(file));
        }
    }
}

// Split zips and damaged directories say which instead of "not a readable zip"; a directory
// damaged after its first entry keeps the entries before the damage.
TEST_F(DirectoryZipReadability, SplitZipsAndDamagedDirectoriesSayWhich) {
    ZipBuilder sound;
    sound.Add("one.txt", "one");
    sound.Add("two.txt", "two");
    sound.Add("three.txt", "three");
    const std::string whole = sound.Build();
    // Central records: 46 bytes and the name each, after the three entries' 30 + name + data.
    const std::size_t central = (30 + 7 + 3) + (30 + 7 + 3) + (30 + 9 + 5);
    const std::size_t second = central + 46 + 7;
    const std::size_t third = second + 46 + 7;
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
        std::size_t entries;
    };
    std::vector<Case> cases;
    {
        ZipBuilder split = sound;
        split.mDiskNumber = 2;
        split.mCentralDisk = 2;
        cases.push_back({"split-last-part.zip", split.Build(), "split zip, not supported", 0});
        ZipBuilder spanned = sound;
        spanned.mCentralDisk = 1;
        cases.push_back({"split-directory.zip", spanned.Build(), "split zip, not supported", 0});
        ZipBuilder split64 = sound;
        split64.mbZip64End = true;
        split64.mZip64Disks = 3;
        cases.push_back({"split-zip64.zip", split64.Build(), "split zip, not supported", 0});
    }
    cases.push_back({"first-damaged.zip", std::string(whole).replace(central, 4, "PK\x03\x04"),
                     "central directory damaged at entry 1", 0});
    cases.push_back(
        {"third-damaged.zip", std::string(whole).replace(third, 4, "XXXX"), "central directory damaged at entry 3", 2});
    // The second record's name runs past the directory's end.
    std::string longName = whole;
    longName[second + 28] = 100;
    cases.push_back({"name-past-end.zip", longName, "central directory damaged at entry 2", 1});
    // A directory larger than everything before the end record.
    std::string tooLarge = whole;
    tooLarge[whole.size() - 22 + 12 + 3] = 0x10;
    cases.push_back({"size-too-large.zip", tooLarge, "central directory damaged at entry 1", 0});
    for (const Case& test : cases)
        mData.AddFile(test.name, test.bytes);
    mData.MountArchives();

    std::vector<ConsoleLine> expected;
    for (const Case& test : cases)
        expected.push_back(
            Line("DirectoryZip::OpenZip: \"/game/data/" + std::string(test.name) + "\": " + test.message));
    std::sort(expected.begin(), expected.end(),
              [](const ConsoleLine& a, const ConsoleLine& b) { return a.text < b.text; });
    EXPECT_EQ(mConsole.Lines(), expected);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto* zip = dynamic_cast<DirectoryZip*>(mFileSystem.FindDirectory(String("/game/data/") + test.name + "\\"));
        ASSERT_NE(zip, nullptr);
        EXPECT_EQ(zip->GetEntries().size(), test.entries);
        EXPECT_EQ(zip->IsOpen(), test.entries > 0);
    }
    EXPECT_EQ(ReadThrough("one.txt"), "one");
    EXPECT_EQ(ReadThrough("two.txt"), "two");
    EXPECT_EQ(ReadThrough("three.txt"), "<null>");
}

} // namespace
