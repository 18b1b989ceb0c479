// Names opened, removed and renamed from a folder's descriptor: nothing follows a link, whether
// the kernel resolves the name (openat2) or the walk does it component by component.
#include "platform/BeneathFolder.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

class BeneathFolderTest : public ::testing::TestWithParam<bool> {
protected:
    BeneathFolderTest() {
        namespace fs = std::filesystem;
        fs::create_directories(mFolder / "root/sub");
        fs::create_directories(mFolder / "outside");
        mFolder.WriteFile("root/sub/a.txt", "inside");
        mFolder.WriteFile("outside/secret.txt", "secret");
        fs::create_directory_symlink(mFolder / "outside", mFolder / "root/out");
        fs::create_symlink(mFolder / "root/sub/a.txt", mFolder / "root/alias");
        BeneathFolder::ForceWalkForTesting(GetParam());
    }
    ~BeneathFolderTest() override { BeneathFolder::ForceWalkForTesting(false); }

    // The errno of a failed open, 0 when it opened.
    int OpenError(const char* name, int flags) {
        const int fd = BeneathFolder::Open(Root(), name, flags, 0666);
        if (fd < 0)
            return errno;
        close(fd);
        return 0;
    }
    std::string Root() const { return mFolder / "root"; }

    TestTempFolder mFolder;
};

TEST_P(BeneathFolderTest, NamesOpenOnlyWithoutLinksAndInsideTheFolder) {
    struct Case {
        const char* mpName;
        int mFlags;
        int mError;
    };
    const Case cases[] = {
        {"sub/a.txt", O_RDONLY, 0},
        {"sub/new.txt", O_WRONLY | O_CREAT, 0},
        {"sub/missing.txt", O_RDONLY, ENOENT},
        // A link anywhere in the name, even one that stays inside, is not followed.
        {"out/secret.txt", O_RDONLY, ELOOP},
        {"out/made.txt", O_WRONLY | O_CREAT, ELOOP},
        {"alias", O_RDONLY, ELOOP},
        {"alias", O_WRONLY | O_TRUNC, ELOOP},
        {"../outside/secret.txt", O_RDONLY, EINVAL},
        {"sub/../sub/a.txt", O_RDONLY, EINVAL},
        {"/etc/hostname", O_RDONLY, EINVAL},
        {"", O_RDONLY, EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        EXPECT_EQ(OpenError(c.mpName, c.mFlags), c.mError);
    }
    EXPECT_FALSE(std::filesystem::exists(mFolder / "outside/made.txt"));
    EXPECT_EQ(mFolder.ReadFile("root/sub/a.txt"), "inside");
}

TEST_P(BeneathFolderTest, RemovalsAndRenamesFollowNoLink) {
    EXPECT_FALSE(BeneathFolder::Unlink(Root(), "out/secret.txt"));
    EXPECT_FALSE(BeneathFolder::Rename(Root(), "sub/a.txt", Root(), "out/taken.txt"));
    EXPECT_FALSE(BeneathFolder::Rename(Root(), "out/secret.txt", Root(), "sub/taken.txt"));
    EXPECT_EQ(mFolder.ReadFile("outside/secret.txt"), "secret");
    EXPECT_TRUE(BeneathFolder::Rename(Root(), "sub/a.txt", Root(), "b.txt"));
    EXPECT_EQ(mFolder.ReadFile("root/b.txt"), "inside");
    // The link itself is the name's last component: removed, its target kept.
    EXPECT_TRUE(BeneathFolder::Unlink(Root(), "out"));
    EXPECT_TRUE(BeneathFolder::Unlink(Root(), "b.txt"));
    EXPECT_FALSE(std::filesystem::exists(mFolder / "root/b.txt"));
    EXPECT_EQ(mFolder.ReadFile("outside/secret.txt"), "secret");
}

TEST_P(BeneathFolderTest, FoldersAreMadeOnlyWhereNoLinkLeads) {
    EXPECT_TRUE(BeneathFolder::MakeFolder(Root(), "sub/new", 0777));
    EXPECT_TRUE(BeneathFolder::MakeFolder(Root(), "top", 0777));
    EXPECT_TRUE(std::filesystem::is_directory(mFolder / "root/sub/new"));
    EXPECT_TRUE(std::filesystem::is_directory(mFolder / "root/top"));
    EXPECT_FALSE(BeneathFolder::MakeFolder(Root(), "out/made", 0777));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(BeneathFolder::MakeFolder(Root(), "sub/a.txt", 0777));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(std::filesystem::exists(mFolder / "outside/made"));
}

// Where a path lies below a bound now: links that stay inside are resolved, the last one only
// when asked; anything that leads out of the bound, or is the bound itself, is refused.
TEST_P(BeneathFolderTest, APathIsPlacedWhereItReallyLiesBelowTheBound) {
    namespace fs = std::filesystem;
    fs::create_directory_symlink(mFolder / "root/sub", mFolder / "root/inlink");
    fs::create_directory_symlink(mFolder / "root", mFolder / "rootlink");
    struct Case {
        std::string mPath;
        bool mbFollowLast;
        const char* mpRelative; // null: refused with mError
        int mError;
    };
    const std::string root = Root();
    const Case cases[] = {
        {root + "/sub/a.txt", true, "sub/a.txt", 0},
        {root + "/sub/new.txt", true, "sub/new.txt", 0},
        {root + "/inlink/a.txt", false, "sub/a.txt", 0},
        {root + "/alias", true, "sub/a.txt", 0},
        {root + "/alias", false, "alias", 0},
        {root + "/out", false, "out", 0},
        {root + "/out", true, nullptr, EXDEV},
        {root + "/out/secret.txt", false, nullptr, EXDEV},
        {root + "/out/new.txt", true, nullptr, EXDEV},
        {root + "/missing/new.txt", false, nullptr, ENOENT},
        {root, false, nullptr, EXDEV},
        {root + "/sub/..", false, nullptr, EINVAL},
        {"sub/a.txt", false, nullptr, EINVAL},
    };
    for (const std::string& bound : {root, std::string(mFolder / "rootlink")}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(bound + " " + c.mPath + (c.mbFollowLast ? ", last followed" : ""));
            BeneathFolder::Place place;
            errno = 0;
            const bool placed = BeneathFolder::Locate(bound, c.mPath, c.mbFollowLast, &place);
            EXPECT_EQ(placed, c.mpRelative != nullptr);
            if (placed) {
                EXPECT_EQ(place.mFolder, fs::canonical(mFolder / "root").string());
                EXPECT_EQ(place.mRelative, c.mpRelative);
            } else {
                EXPECT_EQ(errno, c.mError);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Resolvers, BeneathFolderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Walk" : "Kernel"; });

} // namespace
