#include "platform/PathResolver.h"

#include "platform/WindowsError.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

constexpr int kTrustAtOnce = -1000000;

class PathResolverTest : public testing::Test {
protected:
    void SetUp() override {
        WindowsError::SetLast(0);
        mFolder.WriteFile("Data.PROP", "d");
        std::filesystem::create_directory(mFolder / "Sub");
        mFolder.WriteFile("Sub/File.txt", "f");
    }

    // The resolved path relative to the test folder, or "!" and the recorded code.
    std::string Resolve(const std::string& name, PathResolver::Purpose purpose = PathResolver::eForReading) {
        std::string path;
        if (!mResolver.Resolve(mFolder.Path(), name, purpose, &path))
            return "!" + std::to_string(WindowsError::GetLast());
        if (path == mFolder.Path())
            return ".";
        if (path.compare(0, mFolder.Path().size() + 1, mFolder.Path() + "/") != 0)
            return "outside: " + path;
        return path.substr(mFolder.Path().size() + 1);
    }

    // Gives the folder a modification time of its own, so its stamp differs from any earlier one.
    void TouchFolder(const std::string& name, int64_t seconds) {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (mFolder / name).c_str(), times, 0), 0);
    }

    TestTempFolder mFolder;
    PathResolver mResolver;
};

TEST_F(PathResolverTest, NamesResolveIgnoringCaseThroughEveryFolder) {
    struct Case {
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"Data.PROP", "Data.PROP"},
        {"data.prop", "Data.PROP"},
        {"DATA.prop", "Data.PROP"},
        {"sub/File.txt", "Sub/File.txt"},
        {"SUB\\file.TXT", "Sub/File.txt"},
        {"./sub//file.txt", "Sub/File.txt"},
        {"sub", "Sub"},
        {"", "."},
        {"sub/", "Sub"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Resolve(c.name), c.path);
    }
}

TEST_F(PathResolverTest, NamesLeavingTheRootAreNotFoundWhenReadingAndRefusedWhenWriting) {
    // Everything the names point at exists, so only the containment rule can turn them away.
    std::filesystem::create_directory(mFolder / "root");
    mFolder.WriteFile("x", "outside the root");
    const std::string root = mFolder / "root";
    for (const char* name : {"../x", "/etc/passwd", "C:\\x", "a/../../x", "..", "\\etc\\passwd", "sub/../x"}) {
        SCOPED_TRACE(name);
        std::string path = "untouched";
        WindowsError::SetLast(0);
        EXPECT_FALSE(mResolver.Resolve(root, name, PathResolver::eForReading, &path));
        EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorFileNotFound);
        EXPECT_FALSE(mResolver.Resolve(root, name, PathResolver::eForWriting, &path));
        EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorAccessDenied);
        EXPECT_EQ(path, "untouched");
    }
}

TEST_F(PathResolverTest, MissingNamesTellAMissingFileFromAMissingFolder) {
    EXPECT_EQ(Resolve("nothing.txt"), "!2");
    EXPECT_EQ(Resolve("sub/nothing.txt"), "!2");
    EXPECT_EQ(Resolve("nofolder/file.txt"), "!3");
    EXPECT_EQ(Resolve("data.prop/file.txt"), "!3"); // a file is no folder
    EXPECT_EQ(Resolve("nofolder/file.txt", PathResolver::eForWriting), "!3");

    std::string path;
    EXPECT_FALSE(mResolver.Resolve(mFolder / "missing", "a", PathResolver::eForWriting, &path));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorPathNotFound);
    EXPECT_FALSE(mResolver.Resolve("", "a", PathResolver::eForReading, &path));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorPathNotFound);
}

TEST_F(PathResolverTest, WritingKeepsANewNameAsGivenAndReusesAnExistingOneInAnyCase) {
    EXPECT_EQ(Resolve("SUB/New.Save", PathResolver::eForWriting), "Sub/New.Save");
    EXPECT_EQ(Resolve("sub/FILE.TXT", PathResolver::eForWriting), "Sub/File.txt");
    EXPECT_EQ(Resolve("data.prop", PathResolver::eForWriting), "Data.PROP");
}

TEST_F(PathResolverTest, AnExactNameWinsOverOthersThatDifferOnlyInCase) {
    mFolder.WriteFile("a.txt", "lower");
    mFolder.WriteFile("A.txt", "upper");
    EXPECT_EQ(Resolve("a.txt"), "a.txt");
    EXPECT_EQ(Resolve("A.txt"), "A.txt");
    // Without an exact match the smallest name by bytes is taken, whatever the listing order.
    EXPECT_EQ(Resolve("a.TXT"), "A.txt");
}

TEST_F(PathResolverTest, TheRootMayBeWrittenWithBackslashesAndATrailingSeparator) {
    std::string root = mFolder.Path() + "\\";
    for (char& c : root) {
        if (c == '/')
            c = '\\';
    }
    std::string path;
    ASSERT_TRUE(mResolver.Resolve(root, "sub\\file.txt", PathResolver::eForReading, &path));
    EXPECT_EQ(path, mFolder / "Sub/File.txt");
}

TEST_F(PathResolverTest, ASettledIndexIsListedOnceAndListedAgainWhenTheFolderChanges) {
    PathResolver resolver(kTrustAtOnce);
    std::string path;
    ASSERT_TRUE(resolver.Resolve(mFolder.Path(), "data.prop", PathResolver::eForReading, &path));
    ASSERT_TRUE(resolver.Resolve(mFolder.Path(), "DATA.PROP", PathResolver::eForReading, &path));
    EXPECT_FALSE(resolver.Resolve(mFolder.Path(), "later.txt", PathResolver::eForReading, &path));
    EXPECT_EQ(resolver.GetListingCount(), 1);

    mFolder.WriteFile("Later.TXT", "l");
    TouchFolder("", 1000000000);
    ASSERT_TRUE(resolver.Resolve(mFolder.Path(), "later.txt", PathResolver::eForReading, &path));
    EXPECT_EQ(path, mFolder / "Later.TXT");
    EXPECT_EQ(resolver.GetListingCount(), 2);

    resolver.DropCache(mFolder.Path() + "/");
    ASSERT_TRUE(resolver.Resolve(mFolder.Path(), "later.txt", PathResolver::eForReading, &path));
    EXPECT_EQ(resolver.GetListingCount(), 3);
    ASSERT_TRUE(resolver.Resolve(mFolder.Path(), "sub/file.txt", PathResolver::eForReading, &path));
    EXPECT_EQ(resolver.GetListingCount(), 4); // only "Sub" is new
    resolver.DropCache();
    ASSERT_TRUE(resolver.Resolve(mFolder.Path(), "later.txt", PathResolver::eForReading, &path));
    EXPECT_EQ(resolver.GetListingCount(), 5);
}

TEST_F(PathResolverTest, AFolderChangedJustNowIsListedAgainOnEveryUse) {
    // Its timestamps could still stay put through a further change, so its index is not kept.
    std::string path;
    ASSERT_TRUE(mResolver.Resolve(mFolder.Path(), "data.prop", PathResolver::eForReading, &path));
    mFolder.WriteFile("New.TXT", "n");
    ASSERT_TRUE(mResolver.Resolve(mFolder.Path(), "new.txt", PathResolver::eForReading, &path));
    EXPECT_EQ(path, mFolder / "New.TXT");
    EXPECT_EQ(mResolver.GetListingCount(), 2);
}

TEST_F(PathResolverTest, ThreadsMayShareOneResolver) {
    PathResolver resolver(kTrustAtOnce);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                std::string path;
                if (!resolver.Resolve(mFolder.Path(), i % 2 == 0 ? "DATA.prop" : "sub/FILE.txt",
                                      PathResolver::eForReading, &path))
                    ++failures;
                if (i % 50 == 0)
                    resolver.DropCache();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
