#include "resources/FileSysBase.h"

#include "StringComparison.h"
#include "core/Crc.h"
#include "platform/PlatformFile.h"
#include "platform/WindowsError.h"
#include "resources/DirectoryWin32.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/MemoryDirectory.h"
#include "testsupport/StringFile.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// "123456789" has the standard CRC-32 0xCBF43926.
const std::string kCheckText = "123456789";
const std::string kCheckFooter("\x0D\xF0\xBE\xBE\x26\x39\xF4\xCB", 8);

class ChecksumFooterTest : public testing::Test {
protected:
    void SetUp() override {
        mFolder = std::make_unique<DirectoryWin32>(String(mTemp.Path() + "/"), false);
        mFileSystem.AddDirectory(mFolder.get(), false);
    }
    void TearDown() override { PlatformFile::ClearInjectedFailures(); }

    TestTempFolder mTemp;
    ConsoleRecorder mConsole;
    FileSysBase mFileSystem;
    std::unique_ptr<DirectoryWin32> mFolder;
};

} // namespace

TEST_F(ChecksumFooterTest, AnEmptyFileGetsTheBareFooterAndVerifies) {
    mTemp.WriteFile("empty.dat", "");
    EXPECT_FALSE(mFileSystem.HasChecksumFooter("empty.dat"));
    EXPECT_FALSE(mFileSystem.VerifyFileChecksum("empty.dat"));
    ASSERT_TRUE(mFileSystem.AppendChecksumFooter("empty.dat"));
    EXPECT_EQ(mTemp.ReadFile("empty.dat"), std::string("\x0D\xF0\xBE\xBE\x00\x00\x00\x00", 8));
    EXPECT_TRUE(mFileSystem.HasChecksumFooter("EMPTY.DAT"));
    EXPECT_TRUE(mFileSystem.VerifyFileChecksum("empty.dat"));
    EXPECT_FALSE(mTemp.Exists("empty.dat.tmp"));
    EXPECT_TRUE(mConsole.Lines().empty());
}

TEST_F(ChecksumFooterTest, TheFooterHoldsTheMagicAndTheStandardCrcLittleEndian) {
    mTemp.WriteFile("check.dat", kCheckText);
    uint32_t crc = 1;
    EXPECT_FALSE(mFileSystem.ReadChecksumFooter("check.dat", &crc));
    EXPECT_EQ(crc, 0u);
    ASSERT_TRUE(mFileSystem.ComputeFileChecksum("check.dat", &crc, false));
    EXPECT_EQ(crc, 0xCBF43926u);
    EXPECT_EQ(mTemp.ReadFile("check.dat"), kCheckText);

    ASSERT_TRUE(mFileSystem.AppendChecksumFooter("check.dat"));
    EXPECT_EQ(mTemp.ReadFile("check.dat"), kCheckText + kCheckFooter);
    EXPECT_TRUE(mFileSystem.ReadChecksumFooter("check.dat", &crc));
    EXPECT_EQ(crc, 0xCBF43926u);
    // The checksum leaves the footer out.
    ASSERT_TRUE(mFileSystem.ComputeFileChecksum("check.dat", &crc, false));
    EXPECT_EQ(crc, 0xCBF43926u);
}

TEST_F(ChecksumFooterTest, AppendingTwiceLeavesOneFooter) {
    const std::string contents = Pattern(1000, 7);
    mTemp.WriteFile("twice.dat", contents);
    ASSERT_TRUE(mFileSystem.AppendChecksumFooter("twice.dat"));
    const std::string once = mTemp.ReadFile("twice.dat");
    ASSERT_TRUE(mFileSystem.AppendChecksumFooter("twice.dat"));
    EXPECT_EQ(mTemp.ReadFile("twice.dat"), once);
    EXPECT_EQ(once.size(), contents.size() + 8);
    EXPECT_EQ(once.substr(0, contents.size()), contents);
    EXPECT_TRUE(mFileSystem.VerifyFileChecksum("twice.dat"));
}

TEST_F(ChecksumFooterTest, ChangingAnyByteBeforeOrInTheStoredCrcFailsVerification) {
    const std::string good = kCheckText + kCheckFooter;
    // Every byte of the contents and of the stored CRC; the magic is covered below.
    for (std::size_t i = 0; i < good.size(); ++i) {
        if (i >= kCheckText.size() && i < kCheckText.size() + 4)
            continue;
        SCOPED_TRACE(i);
        std::string damaged = good;
        damaged[i] = static_cast<char>(damaged[i] ^ 0x01);
        mTemp.WriteFile("damaged.dat", damaged);
        EXPECT_TRUE(mFileSystem.HasChecksumFooter("damaged.dat"));
        EXPECT_FALSE(mFileSystem.VerifyFileChecksum("damaged.dat"));
    }
    // A damaged magic is no footer at all.
    std::string noMagic = good;
    noMagic[kCheckText.size()] = 0;
    mTemp.WriteFile("damaged.dat", noMagic);
    EXPECT_FALSE(mFileSystem.HasChecksumFooter("damaged.dat"));
    EXPECT_FALSE(mFileSystem.VerifyFileChecksum("damaged.dat"));
    mTemp.WriteFile("damaged.dat", good);
    EXPECT_TRUE(mFileSystem.VerifyFileChecksum("damaged.dat"));
}

TEST_F(ChecksumFooterTest, TheMagicByChanceCountsAsAFooterThatDoesNotVerify) {
    mTemp.WriteFile("chance.dat", std::string("data\x0D\xF0\xBE\xBE\x01\x02\x03\x04", 12));
    uint32_t crc = 0;
    EXPECT_TRUE(mFileSystem.ReadChecksumFooter("chance.dat", &crc));
    EXPECT_EQ(crc, 0x04030201u);
    EXPECT_FALSE(mFileSystem.VerifyFileChecksum("chance.dat"));
}

TEST_F(ChecksumFooterTest, ShortFilesHaveNoFooterAndAreCheckedWhole) {
    const std::string seven = "1234567";
    mTemp.WriteFile("seven.dat", seven);
    EXPECT_FALSE(mFileSystem.HasChecksumFooter("seven.dat"));
    uint32_t crc = 0;
    ASSERT_TRUE(mFileSystem.ComputeFileChecksum("seven.dat", &crc, false));
    EXPECT_EQ(crc, CRC32(0, seven.data(), seven.size()));
    // Exactly the magic and a CRC: a footer over no contents.
    mTemp.WriteFile("eight.dat", std::string("\x0D\xF0\xBE\xBE\x00\x00\x00\x00", 8));
    EXPECT_TRUE(mFileSystem.VerifyFileChecksum("eight.dat"));
}

TEST_F(ChecksumFooterTest, AMissingFileGivesFalseAndZero) {
    uint32_t crc = 5;
    EXPECT_FALSE(mFileSystem.ReadChecksumFooter("missing.dat", &crc));
    EXPECT_EQ(crc, 0u);
    crc = 5;
    EXPECT_FALSE(mFileSystem.ComputeFileChecksum("missing.dat", &crc, true));
    EXPECT_EQ(crc, 0u);
    EXPECT_FALSE(mFileSystem.AppendChecksumFooter("missing.dat"));
    EXPECT_FALSE(mFileSystem.VerifyFileChecksum("missing.dat"));
    EXPECT_FALSE(mTemp.Exists("missing.dat"));
    EXPECT_TRUE(mConsole.Lines().empty());
}

TEST_F(ChecksumFooterTest, AFailedRewriteLeavesTheFileIntact) {
    mTemp.WriteFile("keep.dat", kCheckText);
    // The rewrite's one write fails.
    PlatformFile::InjectFailures(PlatformFile::eOperationWrite, 1, WindowsError::kErrorDiskFull);
    uint32_t crc = 0;
    EXPECT_FALSE(mFileSystem.ComputeFileChecksum("keep.dat", &crc, true));
    EXPECT_EQ(mTemp.ReadFile("keep.dat"), kCheckText);
    EXPECT_FALSE(mTemp.Exists("keep.dat.tmp"));

    // A read-only file is not replaced either.
    fs::permissions(mTemp / "keep.dat", fs::perms::owner_read);
    EXPECT_FALSE(mFileSystem.AppendChecksumFooter("keep.dat"));
    EXPECT_EQ(mTemp.ReadFile("keep.dat"), kCheckText);
    EXPECT_FALSE(mTemp.Exists("keep.dat.tmp"));

    // A short read of the contents: nothing is computed or written.
    fs::permissions(mTemp / "keep.dat", fs::perms::owner_read | fs::perms::owner_write);
    PlatformFile::InjectFailures(PlatformFile::eOperationRead, 2, WindowsError::kErrorReadFault);
    crc = 5;
    EXPECT_FALSE(mFileSystem.ComputeFileChecksum("keep.dat", &crc, true));
    EXPECT_EQ(crc, 0u);
    EXPECT_EQ(mTemp.ReadFile("keep.dat"), kCheckText);
}

TEST_F(ChecksumFooterTest, FilesAreFoundInTheMountedTreeAndRewrittenWhereTheyLie) {
    fs::create_directory(mTemp / "Sub");
    mTemp.WriteFile("Sub/Inner.DAT", kCheckText);
    ASSERT_TRUE(mFolder->CreateSubdirectory("sub") != nullptr);
    ASSERT_TRUE(mFileSystem.AppendChecksumFooter("inner.dat"));
    EXPECT_EQ(mTemp.ReadFile("Sub/Inner.DAT"), kCheckText + kCheckFooter);
    EXPECT_FALSE(mTemp.Exists("Sub/inner.dat"));
    EXPECT_TRUE(mFileSystem.VerifyFileChecksum("INNER.dat"));
}

TEST(ChecksumFooter, AHolderThatCannotReplaceFilesAnswersFalse) {
    FileSysBase fileSystem;
    MemoryDirectory archive("/packs/data.krarch", {{"a.dat", kCheckText}});
    fileSystem.AddDirectory(&archive, false);
    uint32_t crc = 0;
    EXPECT_TRUE(fileSystem.ComputeFileChecksum("a.dat", &crc, false));
    EXPECT_EQ(crc, 0xCBF43926u);
    EXPECT_FALSE(fileSystem.AppendChecksumFooter("a.dat"));
    EXPECT_EQ(archive.mOpenCalls - 1, archive.mCloseCalls); // the failed write open gave nothing back
}
