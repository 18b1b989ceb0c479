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

    // The resolved path relative to the test folder, or "!" and the recorded code. Each name is
    // resolved both ways, without and with an index of the root; the answers must agree.
    std::string Resolve(const std::string& name, PathResolver::Purpose purpose = PathResolver::eForReading) {
        const std::string plain = ResolveWith(mResolver, false, name, purpose);
        PathResolver indexed;
        EXPECT_EQ(ResolveWith(indexed, true, name, purpose), plain) << "through an index of the root";
        EXPECT_EQ(ResolveWith(indexed, true, name, purpose), plain) << "through a kept index of the root";
        return plain;
    }
    std::string ResolveWith(PathResolver& resolver, bool indexRoot, const std::string& name,
                            PathResolver::Purpose purpose) {
        std::string path;
        WindowsError::SetLast(0);
        const bool found = indexRoot ? resolver.ResolveIndexed(mFolder.Path(), name, purpose, &path)
                                     : resolver.Resolve(mFolder.Path(), name, purpose, &path);
        if (!found)
            return "!" + std::to_string(WindowsError::GetLast());
        if (path == mFolder.Path())
            return ".";
        if (path.compare(0, mFolder.Path().size() + 1, mFolder.Path() + "/") != 0)
            return "outside: " + path;
        return path.substr(mFolder.Path().size() + 1);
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
    // Watched or not: a watched folder reports its change, an unwatched one shows new times.
    for (const bool watch : {true, false}) {
        SCOPED_TRACE(watch ? "watched" : "by timestamps");
        TestTempFolder folder;
        folder.WriteFile("Data.PROP", "d");
        std::filesystem::create_directory(folder / "Sub");
        folder.WriteFile("Sub/File.txt", "f");
        PathResolver resolver(kTrustAtOnce, watch);
        std::string path;
        ASSERT_TRUE(resolver.Resolve(folder.Path(), "data.prop", PathResolver::eForReading, &path));
        ASSERT_TRUE(resolver.Resolve(folder.Path(), "DATA.PROP", PathResolver::eForReading, &path));
        EXPECT_FALSE(resolver.Resolve(folder.Path(), "later.txt", PathResolver::eForReading, &path));
        EXPECT_EQ(resolver.GetListingCount(), 1);

        folder.WriteFile("Later.TXT", "l");
        const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, folder.Path().c_str(), times, 0), 0);
        ASSERT_TRUE(resolver.Resolve(folder.Path(), "later.txt", PathResolver::eForReading, &path));
        EXPECT_EQ(path, folder / "Later.TXT");
        EXPECT_EQ(resolver.GetListingCount(), 2);

        resolver.DropCache(folder.Path() + "/");
        ASSERT_TRUE(resolver.Resolve(folder.Path(), "later.txt", PathResolver::eForReading, &path));
        EXPECT_EQ(resolver.GetListingCount(), 3);
        ASSERT_TRUE(resolver.Resolve(folder.Path(), "sub/file.txt", PathResolver::eForReading, &path));
        EXPECT_EQ(resolver.GetListingCount(), 4); // only "Sub" is new
        resolver.DropCache();
        ASSERT_TRUE(resolver.Resolve(folder.Path(), "later.txt", PathResolver::eForReading, &path));
        EXPECT_EQ(resolver.GetListingCount(), 5);
    }
}

TEST_F(PathResolverTest, AnUnwatchedFolderChangedJustNowIsListedAgainOnEveryUse) {
    // Its timestamps could still stay put through a further change, so its index is not kept.
    PathResolver resolver(PathResolver::kDefaultSettleSeconds, false);
    std::string path;
    ASSERT_TRUE(resolver.Resolve(mFolder.Path(), "data.prop", PathResolver::eForReading, &path));
    mFolder.WriteFile("New.TXT", "n");
    ASSERT_TRUE(resolver.Resolve(mFolder.Path(), "new.txt", PathResolver::eForReading, &path));
    EXPECT_EQ(path, mFolder / "New.TXT");
    EXPECT_EQ(resolver.GetListingCount(), 2);
    ASSERT_TRUE(resolver.Resolve(mFolder.Path(), "NEW.txt", PathResolver::eForReading, &path));
    EXPECT_EQ(resolver.GetListingCount(), 3);
}

TEST_F(PathResolverTest, AWatchedFolderIsListedOncePerChangeHoweverRecent) {
    std::string path;
    ASSERT_TRUE(mResolver.Resolve(mFolder.Path(), "data.prop", PathResolver::eForReading, &path));
    for (int change = 1; change <= 3; ++change) {
        SCOPED_TRACE(change);
        const std::string name = "New" + std::to_string(change) + ".TXT";
        mFolder.WriteFile(name, "n");
        for (const std::string& asked :
             {std::string("new") + std::to_string(change) + ".txt",
              std::string("NEW") + std::to_string(change) + ".txt", std::string("DATA.prop")}) {
            ASSERT_TRUE(mResolver.Resolve(mFolder.Path(), asked, PathResolver::eForReading, &path)) << asked;
        }
        EXPECT_EQ(path, mFolder / "Data.PROP");
        EXPECT_EQ(mResolver.GetListingCount(), 1 + change);
    }
    // Removals and renames count as changes too; a name gone is not found.
    std::filesystem::remove(mFolder / "New1.TXT");
    EXPECT_FALSE(mResolver.Resolve(mFolder.Path(), "new1.txt", PathResolver::eForReading, &path));
    std::filesystem::rename(mFolder / "New2.TXT", mFolder / "Renamed.TXT");
    EXPECT_FALSE(mResolver.Resolve(mFolder.Path(), "new2.txt", PathResolver::eForReading, &path));
    EXPECT_TRUE(mResolver.Resolve(mFolder.Path(), "renamed.txt", PathResolver::eForReading, &path));
}

TEST_F(PathResolverTest, AnIndexedRootAnswersChangesOfItsFoldersAndOfFoldersPutInTheirPlace) {
    PathResolver resolver;
    std::string path;
    ASSERT_TRUE(resolver.ResolveIndexed(mFolder.Path(), "sub/file.txt", PathResolver::eForReading, &path));
    ASSERT_TRUE(resolver.ResolveIndexed(mFolder.Path(), "SUB/FILE.TXT", PathResolver::eForReading, &path));
    // Another folder takes the sub-folder's name; what the old one held is gone with it.
    std::filesystem::rename(mFolder / "Sub", mFolder / "Old");
    std::filesystem::create_directory(mFolder / "Sub");
    mFolder.WriteFile("Sub/Other.txt", "o");
    EXPECT_FALSE(resolver.ResolveIndexed(mFolder.Path(), "sub/file.txt", PathResolver::eForReading, &path));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorFileNotFound);
    ASSERT_TRUE(resolver.ResolveIndexed(mFolder.Path(), "sub/other.txt", PathResolver::eForReading, &path));
    EXPECT_EQ(path, mFolder / "Sub/Other.txt");
    // A file in a folder's place is no folder.
    std::filesystem::remove_all(mFolder / "Sub");
    mFolder.WriteFile("Sub", "a file now");
    EXPECT_FALSE(resolver.ResolveIndexed(mFolder.Path(), "sub/other.txt", PathResolver::eForReading, &path));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorPathNotFound);
}

// A root reached through a link: when the link is made to lead to another folder, the root is
// listed anew, though the folder it led to never changed. (An index of the folder reached then
// would answer for the path forever, as nothing in that folder reports the change.)
TEST_F(PathResolverTest, ARootWhoseLinkIsRepointedAnswersForTheFolderItLeadsToNow) {
    namespace fs = std::filesystem;
    fs::create_directory(mFolder / "A");
    fs::create_directory(mFolder / "B");
    mFolder.WriteFile("A/Only.txt", "a");
    mFolder.WriteFile("B/Other.txt", "b");
    fs::create_directory_symlink(mFolder / "A", mFolder / "root");
    const std::string root = mFolder / "root";
    std::string path;
    ASSERT_TRUE(mResolver.ResolveIndexed(root, "only.txt", PathResolver::eForReading, &path));
    ASSERT_FALSE(mResolver.ResolveIndexed(root, "other.txt", PathResolver::eForReading, &path));
    // Another program swaps in a link to B, in one step, as a rename does.
    fs::create_directory_symlink(mFolder / "B", mFolder / "next");
    fs::rename(mFolder / "next", mFolder / "root");
    EXPECT_TRUE(mResolver.ResolveIndexed(root, "other.txt", PathResolver::eForReading, &path));
    EXPECT_EQ(path, root + "/Other.txt");
    EXPECT_FALSE(mResolver.ResolveIndexed(root, "only.txt", PathResolver::eForReading, &path));
}

// Once it has bounds, a name that passes a link must end inside the root or a bound, and a link
// that leads nowhere is refused (a write through it would make its target wherever it points).
TEST_F(PathResolverTest, WithBoundsALinkMustEndInsideTheRootOrABound) {
    namespace fs = std::filesystem;
    TestTempFolder outside;
    TestTempFolder bound;
    outside.WriteFile("secret.txt", "s");
    bound.WriteFile("common.txt", "c");
    fs::create_symlink(outside / "secret.txt", mFolder / "secret.txt");
    fs::create_directory_symlink(outside.Path(), mFolder / "Away");
    fs::create_symlink(outside / "missing.txt", mFolder / "nowhere");
    fs::create_symlink(mFolder / "Data.PROP", mFolder / "alias.prop");
    fs::create_directory_symlink(bound.Path(), mFolder / "Shared");
    struct Case {
        const char* mpName;
        PathResolver::Purpose mePurpose;
        bool mbResolved;
    };
    const Case cases[] = {
        {"secret.txt", PathResolver::eForReading, false},       {"SECRET.txt", PathResolver::eForWriting, false},
        {"away/secret.txt", PathResolver::eForReading, false},  {"Away/new.txt", PathResolver::eForWriting, false},
        {"nowhere", PathResolver::eForReading, false},          {"nowhere", PathResolver::eForWriting, false},
        {"ALIAS.prop", PathResolver::eForReading, true},        {"alias.prop", PathResolver::eForWriting, true},
        {"shared/Common.txt", PathResolver::eForReading, true}, {"Shared/new.txt", PathResolver::eForWriting, true},
        {"Sub/File.txt", PathResolver::eForReading, true},
    };
    for (const bool indexed : {false, true}) {
        PathResolver resolver;
        resolver.SetLinkBounds({bound.Path()});
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.mpName) + (indexed ? " through an index" : ""));
            std::string path;
            WindowsError::SetLast(0);
            const bool resolved = indexed ? resolver.ResolveIndexed(mFolder.Path(), c.mpName, c.mePurpose, &path)
                                          : resolver.Resolve(mFolder.Path(), c.mpName, c.mePurpose, &path);
            EXPECT_EQ(resolved, c.mbResolved);
            EXPECT_EQ(PathResolver::WasLinkRefused(), !c.mbResolved);
            if (!c.mbResolved) {
                EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorAccessDenied);
            }
        }
    }
    EXPECT_EQ(outside.ReadFile("secret.txt"), "s");
    EXPECT_FALSE(fs::exists(outside / "missing.txt"));
    // Without bounds every link is followed, as the data's installer placed it.
    std::string path;
    EXPECT_TRUE(mResolver.Resolve(mFolder.Path(), "secret.txt", PathResolver::eForReading, &path));
    EXPECT_EQ(path, mFolder / "secret.txt");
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

TEST_F(PathResolverTest, ThreadsWantingTheSameFolderWaitForOneListing) {
    for (int i = 0; i < 2000; ++i)
        mFolder.WriteFile("File" + std::to_string(i) + ".Prop", "");
    PathResolver resolver;
    std::atomic<int> ready{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            ++ready;
            while (ready.load() < 4) {
            }
            std::string path;
            if (!resolver.Resolve(mFolder.Path(), "file" + std::to_string(t) + ".prop", PathResolver::eForReading,
                                  &path))
                ++failures;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(resolver.GetListingCount(), 1);
}

} // namespace
