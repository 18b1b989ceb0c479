#include "platform/PlatformCurrentDirectory.h"

#include "platform/WindowsError.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

namespace {

class PlatformCurrentDirectoryTest : public testing::Test {
protected:
    void SetUp() override {
        mWorkingDirectory = std::filesystem::current_path().string();
        mSaved = PlatformCurrentDirectory::Get();
        std::filesystem::create_directory(mFolder / "sub");
    }
    void TearDown() override {
        PlatformCurrentDirectory::Set(mSaved);
        EXPECT_EQ(std::filesystem::current_path().string(), mWorkingDirectory);
    }

    TestTempFolder mFolder;
    std::string mWorkingDirectory;
    std::string mSaved;
};

TEST_F(PlatformCurrentDirectoryTest, AFolderTheUserNamesBecomesOneAbsolutePlainPath) {
    ASSERT_TRUE(PlatformCurrentDirectory::Set(mFolder.Path()));
    const std::string sub = mFolder / "sub";
    const struct {
        std::string mNamed;
        std::string mExpected;
    } cases[] = {
        {"", mFolder.Path()},    {"sub", sub}, {"sub/", sub},   {"./sub//", sub}, {"sub\\..\\sub\\.", sub},
        {sub + "/../sub/", sub}, {"/", "/"},   {"/../x", "/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mNamed);
        EXPECT_EQ(PlatformCurrentDirectory::MakeAbsoluteFolder(c.mNamed), c.mExpected);
    }
}

TEST_F(PlatformCurrentDirectoryTest, ChangesTheThreadsFolderButNeverTheProcessWorkingDirectory) {
    ASSERT_TRUE(PlatformCurrentDirectory::Set(mFolder.Path() + "\\"));
    EXPECT_EQ(PlatformCurrentDirectory::Get(), mFolder.Path());
    ASSERT_TRUE(PlatformCurrentDirectory::Set("sub"));
    EXPECT_EQ(PlatformCurrentDirectory::Get(), mFolder / "sub");
    EXPECT_EQ(PlatformCurrentDirectory::MakeAbsolute("a\\b.txt"), mFolder / "sub/a/b.txt");
    EXPECT_EQ(PlatformCurrentDirectory::MakeAbsolute("/etc/x"), "/etc/x");
    EXPECT_EQ(std::filesystem::current_path().string(), mWorkingDirectory);
}

TEST_F(PlatformCurrentDirectoryTest, AMissingFolderOrAFileLeavesTheFolderAsItWas) {
    mFolder.WriteFile("file", "x");
    ASSERT_TRUE(PlatformCurrentDirectory::Set(mFolder.Path()));
    for (const char* name : {"missing", "file", "missing/deeper"}) {
        SCOPED_TRACE(name);
        WindowsError::SetLast(0);
        EXPECT_FALSE(PlatformCurrentDirectory::Set(mFolder / name));
        EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorPathNotFound);
        EXPECT_EQ(PlatformCurrentDirectory::Get(), mFolder.Path());
    }
}

TEST_F(PlatformCurrentDirectoryTest, EachThreadHasItsOwnFolderStartingInTheWorkingDirectory) {
    ASSERT_TRUE(PlatformCurrentDirectory::Set(mFolder.Path()));
    std::string seen;
    std::string after;
    std::thread other([&] {
        seen = PlatformCurrentDirectory::Get();
        PlatformCurrentDirectory::Set(mFolder / "sub");
        after = PlatformCurrentDirectory::Get();
    });
    other.join();
    EXPECT_EQ(seen, mWorkingDirectory);
    EXPECT_EQ(after, mFolder / "sub");
    EXPECT_EQ(PlatformCurrentDirectory::Get(), mFolder.Path());
}

} // namespace
