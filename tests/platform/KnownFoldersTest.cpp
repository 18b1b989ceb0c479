#include "platform/KnownFolders.h"

#include "platform/WindowsError.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class KnownFoldersTest : public testing::Test {
protected:
    void SetUp() override { mEnvironment.IsolateUser(mHome.Path()); }

    TestTempFolder mHome;
    ScopedEnvironment mEnvironment;
};

TEST_F(KnownFoldersTest, EachFolderComesFromItsVariableElseFromTheHomeFolder) {
    std::string folder;
    ASSERT_TRUE(KnownFolders::GetConfigFolder(&folder));
    EXPECT_EQ(folder, mHome / ".config");
    ASSERT_TRUE(KnownFolders::GetCacheFolder(&folder));
    EXPECT_EQ(folder, mHome / ".cache");
    EXPECT_FALSE(KnownFolders::GetRuntimeFolder(&folder));

    mEnvironment.Set("XDG_CONFIG_HOME", mHome / "conf/");
    mEnvironment.Set("XDG_CACHE_HOME", mHome / "cache");
    mEnvironment.Set("XDG_RUNTIME_DIR", mHome / "run");
    ASSERT_TRUE(KnownFolders::GetConfigFolder(&folder));
    EXPECT_EQ(folder, mHome / "conf");
    ASSERT_TRUE(KnownFolders::GetCacheFolder(&folder));
    EXPECT_EQ(folder, mHome / "cache");
    ASSERT_TRUE(KnownFolders::GetRuntimeFolder(&folder));
    EXPECT_EQ(folder, mHome / "run");

    // A relative or empty value is not a folder by the freedesktop rules.
    mEnvironment.Set("XDG_CONFIG_HOME", "relative/conf");
    mEnvironment.Set("XDG_RUNTIME_DIR", "");
    ASSERT_TRUE(KnownFolders::GetConfigFolder(&folder));
    EXPECT_EQ(folder, mHome / ".config");
    EXPECT_FALSE(KnownFolders::GetRuntimeFolder(&folder));
}

TEST_F(KnownFoldersTest, TheDocumentsFolderMustExistUnlessItIsToBeMade) {
    std::string folder = "unchanged";
    EXPECT_FALSE(KnownFolders::GetDocumentsFolder(false, &folder));
    EXPECT_EQ(folder, "unchanged");
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorPathNotFound);
    ASSERT_TRUE(KnownFolders::GetDocumentsFolder(true, &folder));
    EXPECT_EQ(folder, mHome / "Documents");
    EXPECT_TRUE(fs::is_directory(folder));
    ASSERT_TRUE(KnownFolders::GetDocumentsFolder(false, &folder));

    // The variable wins, and its missing parents are made too.
    mEnvironment.Set("XDG_DOCUMENTS_DIR", mHome / "my/docs");
    ASSERT_TRUE(KnownFolders::GetDocumentsFolder(true, &folder));
    EXPECT_EQ(folder, mHome / "my/docs");
    EXPECT_TRUE(fs::is_directory(folder));

    // A file where the folder belongs cannot be made into one.
    mHome.WriteFile("file", "x");
    mEnvironment.Set("XDG_DOCUMENTS_DIR", mHome / "file");
    EXPECT_FALSE(KnownFolders::GetDocumentsFolder(true, &folder));
    EXPECT_FALSE(KnownFolders::GetDocumentsFolder(false, &folder));
}

} // namespace
