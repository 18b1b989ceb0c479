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

INSTANTIATE_TEST_SUITE_P(Resolvers, BeneathFolderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Walk" : "Kernel"; });

} // namespace
