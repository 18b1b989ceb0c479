#include "platform/PlatformDisk.h"

#include "platform/BeneathFolder.h"
#include "platform/PlatformFile.h"
#include "platform/WindowsError.h"
#include "testsupport/LinkSwapper.h"
#include "testsupport/ScopedPermissionChecks.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class PlatformDiskTest : public testing::Test {
protected:
    void SetUp() override { WindowsError::SetLast(0); }
    void TearDown() override { PlatformFile::ClearInjectedFailures(); }

    // The names in a folder of the test folder, sorted.
    std::vector<std::string> List(const std::string& name = "") const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(mFolder / name))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TestTempFolder mFolder;
};

TEST_F(PlatformDiskTest, ExistenceAndFoldersAreToldApart) {
    mFolder.WriteFile("file", "x");
    fs::create_directory(mFolder / "dir");
    EXPECT_TRUE(PlatformDisk::Exists(mFolder / "file"));
    EXPECT_TRUE(PlatformDisk::Exists(mFolder / "dir"));
    EXPECT_FALSE(PlatformDisk::IsDirectory(mFolder / "file"));
    EXPECT_TRUE(PlatformDisk::IsDirectory(mFolder / "dir"));
    EXPECT_FALSE(PlatformDisk::Exists(mFolder / "missing"));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorFileNotFound);
    EXPECT_FALSE(PlatformDisk::IsDirectory(mFolder / "missing/dir"));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorPathNotFound);
}

TEST_F(PlatformDiskTest, AReadableFolderCanBeListedAndEntered) {
    mFolder.WriteFile("file", "x");
    fs::create_directory(mFolder / "dir");
    EXPECT_TRUE(PlatformDisk::CanList(mFolder / "dir"));
    EXPECT_FALSE(PlatformDisk::CanList(mFolder / "file"));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorPathNotFound);
    EXPECT_FALSE(PlatformDisk::CanList(mFolder / "missing"));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorFileNotFound);
}

TEST_F(PlatformDiskTest, AFolderWithoutReadPermissionIsNotReadable) {
    // The superuser reads every folder unless its capabilities to pass over permissions are set aside.
    ScopedPermissionChecks permissionChecks;
    fs::create_directory(mFolder / "dir");
    fs::permissions(mFolder / "dir", fs::perms::owner_write);
    EXPECT_FALSE(PlatformDisk::CanList(mFolder / "dir"));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorAccessDenied);
    fs::permissions(mFolder / "dir", fs::perms::owner_all);
}

TEST_F(PlatformDiskTest, ReadOnlyFilesAnswerExistsButNotWritable) {
    // The superuser may write anything, so the answer must come from the permission bits.
    mFolder.WriteFile("f.txt", "x");
    const std::string path = mFolder / "f.txt";
    EXPECT_EQ(PlatformDisk::GetAccess(path), PlatformDisk::kAccessReadable | PlatformDisk::kAccessWritable);

    ASSERT_TRUE(PlatformDisk::SetAccess(path, 0));
    EXPECT_EQ(PlatformDisk::GetAccess(path), PlatformDisk::kAccessReadable);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all & ~fs::perms::owner_exec,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    ASSERT_TRUE(PlatformDisk::SetAccess(path, PlatformDisk::kModeWrite | PlatformDisk::kModeRead));
    EXPECT_EQ(PlatformDisk::GetAccess(path), PlatformDisk::kAccessReadable | PlatformDisk::kAccessWritable);

    ASSERT_TRUE(PlatformDisk::SetAccess(path, PlatformDisk::kModeRead));
    EXPECT_EQ(PlatformDisk::GetAccess(path), PlatformDisk::kAccessReadable);
}

TEST_F(PlatformDiskTest, AMissingFileHasNoAccessAndCannotChangeIt) {
    EXPECT_EQ(PlatformDisk::GetAccess(mFolder / "missing"), 0);
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorFileNotFound);
    EXPECT_FALSE(PlatformDisk::SetAccess(mFolder / "missing", PlatformDisk::kModeWrite));
    EXPECT_FALSE(PlatformDisk::Exists(mFolder / "missing"));
}

TEST_F(PlatformDiskTest, CopyReplacesAnExistingTargetAndKeepsTheSourceTimeAndMode) {
    mFolder.WriteFile("source", "new contents");
    mFolder.WriteFile("target", "old");
    const timespec times[2] = {{5, 0}, {1000000000, 123456700}};
    ASSERT_EQ(utimensat(AT_FDCWD, (mFolder / "source").c_str(), times, 0), 0);
    ASSERT_EQ(chmod((mFolder / "source").c_str(), 0640), 0);

    ASSERT_TRUE(PlatformDisk::CopyFile(mFolder / "source", mFolder / "target", false));
    EXPECT_EQ(mFolder.ReadFile("target"), "new contents");
    struct stat info;
    ASSERT_EQ(stat((mFolder / "target").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(info.st_mtim.tv_nsec, 123456700);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(List(), (std::vector<std::string>{"source", "target"})); // no temporary left

    ASSERT_TRUE(PlatformDisk::CopyFile(mFolder / "source", mFolder / "fresh", true));
    EXPECT_EQ(mFolder.ReadFile("fresh"), "new contents");
}

TEST_F(PlatformDiskTest, AFailedCopyLeavesTheOldTargetIntact) {
    const std::string big(200 * 1024, 'b');
    mFolder.WriteFile("source", big);
    fs::create_directory(mFolder / "dir");
    struct Case {
        const char* what;
        const char* source;
        bool failIfExists;
        PlatformFile::Operation inject; // eOperationCount: none
        uint32_t code;
    };
    const Case cases[] = {
        {"missing source", "missing", false, PlatformFile::eOperationCount, WindowsError::kErrorFileNotFound},
        {"folder as source", "dir", false, PlatformFile::eOperationCount, WindowsError::kErrorAccessDenied},
        {"target exists", "source", true, PlatformFile::eOperationCount, WindowsError::kErrorFileExists},
        {"read fails", "source", false, PlatformFile::eOperationRead, WindowsError::kErrorReadFault},
        {"write fails", "source", false, PlatformFile::eOperationWrite, WindowsError::kErrorDiskFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mFolder.WriteFile("target", "old");
        if (c.inject != PlatformFile::eOperationCount)
            PlatformFile::InjectFailures(c.inject, 1, c.code);
        WindowsError::SetLast(0);
        EXPECT_FALSE(PlatformDisk::CopyFile(mFolder / c.source, mFolder / "target", c.failIfExists));
        EXPECT_EQ(WindowsError::GetLast(), c.code);
        EXPECT_EQ(mFolder.ReadFile("target"), "old");
        EXPECT_EQ(List(), (std::vector<std::string>{"dir", "source", "target"}));
        PlatformFile::ClearInjectedFailures();
    }
}

TEST_F(PlatformDiskTest, CopyRefusesAReadOnlyOrFolderTargetAndAMissingFolder) {
    mFolder.WriteFile("source", "s");
    mFolder.WriteFile("locked", "old");
    ASSERT_TRUE(PlatformDisk::SetAccess(mFolder / "locked", PlatformDisk::kModeRead));
    fs::create_directory(mFolder / "dir");

    EXPECT_FALSE(PlatformDisk::CopyFile(mFolder / "source", mFolder / "locked", false));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorAccessDenied);
    EXPECT_EQ(mFolder.ReadFile("locked"), "old");
    EXPECT_FALSE(PlatformDisk::CopyFile(mFolder / "source", mFolder / "dir", false));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorAccessDenied);
    EXPECT_FALSE(PlatformDisk::CopyFile(mFolder / "source", mFolder / "nofolder/target", false));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorPathNotFound);
    EXPECT_EQ(List(), (std::vector<std::string>{"dir", "locked", "source"}));
}

TEST_F(PlatformDiskTest, DeleteRemovesFilesAndLinksButRefusesFoldersAndReadOnlyFiles) {
    mFolder.WriteFile("file", "x");
    mFolder.WriteFile("locked", "x");
    mFolder.WriteFile("target", "kept");
    fs::create_directory(mFolder / "dir");
    fs::create_symlink(mFolder / "target", mFolder / "link");
    ASSERT_TRUE(PlatformDisk::SetAccess(mFolder / "locked", 0));

    EXPECT_TRUE(PlatformDisk::DeleteFile(mFolder / "file"));
    EXPECT_TRUE(PlatformDisk::DeleteFile(mFolder / "link"));
    EXPECT_EQ(mFolder.ReadFile("target"), "kept");
    EXPECT_FALSE(PlatformDisk::DeleteFile(mFolder / "locked"));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorAccessDenied);
    EXPECT_FALSE(PlatformDisk::DeleteFile(mFolder / "dir"));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorAccessDenied);
    EXPECT_FALSE(PlatformDisk::DeleteFile(mFolder / "file"));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorFileNotFound);
    EXPECT_EQ(List(), (std::vector<std::string>{"dir", "locked", "target"}));
}

TEST_F(PlatformDiskTest, MakeDirectoryTellsAnExistingNameFromAMissingParent) {
    EXPECT_TRUE(PlatformDisk::MakeDirectory(mFolder / "new"));
    EXPECT_TRUE(fs::is_directory(mFolder / "new"));
    EXPECT_FALSE(PlatformDisk::MakeDirectory(mFolder / "new"));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorAlreadyExists);
    EXPECT_FALSE(PlatformDisk::MakeDirectory(mFolder / "missing/new"));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorPathNotFound);
}

TEST_F(PlatformDiskTest, MakeDirectoriesMakesEveryLevelBelowTheRootOnly) {
    fs::create_directory(mFolder / "root");
    const std::string root = mFolder / "root";
    ASSERT_TRUE(PlatformDisk::MakeDirectories(root, root + "/a/b\\c/"));
    EXPECT_TRUE(fs::is_directory(mFolder / "root/a/b/c"));
    EXPECT_TRUE(PlatformDisk::MakeDirectories(root + "/", root + "/a/b")); // already there
    EXPECT_TRUE(PlatformDisk::MakeDirectories(root, root));

    struct Case {
        std::string root;
        std::string path;
        uint32_t code;
    };
    mFolder.WriteFile("root/file", "x");
    fs::create_directory(mFolder / "other");
    fs::create_directory_symlink(mFolder / "other", mFolder / "root/away");
    fs::create_directory_symlink(mFolder / "root/a", mFolder / "root/near");
    // Through a link inside the root folders are made; through one that leads out, none.
    EXPECT_TRUE(PlatformDisk::MakeDirectories(root, root + "/near/d"));
    EXPECT_TRUE(fs::is_directory(mFolder / "root/a/d"));
    const Case cases[] = {
        {root, root + "/away/x/y", WindowsError::kErrorAccessDenied},
        {root, mFolder / "other/x", WindowsError::kErrorAccessDenied},
        {root, mFolder / "rootless/x", WindowsError::kErrorAccessDenied}, // shares the root's letters only
        {root, root + "/../escaped", WindowsError::kErrorAccessDenied},
        {root, root + "/a/../../escaped", WindowsError::kErrorAccessDenied},
        {"", "x/y", WindowsError::kErrorAccessDenied},
        {mFolder / "gone", mFolder / "gone/x", WindowsError::kErrorPathNotFound}, // the root is never made
        {root, root + "/file/x", WindowsError::kErrorAlreadyExists},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        WindowsError::SetLast(0);
        EXPECT_FALSE(PlatformDisk::MakeDirectories(c.root, c.path));
        EXPECT_EQ(WindowsError::GetLast(), c.code);
    }
    EXPECT_EQ(List(), (std::vector<std::string>{"other", "root"}));
    EXPECT_EQ(List("other"), std::vector<std::string>{});
    EXPECT_EQ(List("root"), (std::vector<std::string>{"a", "away", "file", "near"}));
}

// "bound" holds "in.txt", "gone.txt", the link "out" to the folder "outside" (with "keep.txt")
// and "twin.txt", a second name of "outside/twin.txt".
class BeneathBoundTest : public PlatformDiskTest {
protected:
    void SetUp() override {
        PlatformDiskTest::SetUp();
        fs::create_directories(mFolder / "bound");
        fs::create_directories(mFolder / "outside");
        mFolder.WriteFile("bound/in.txt", "in");
        mFolder.WriteFile("bound/gone.txt", "gone");
        mFolder.WriteFile("outside/keep.txt", "keep");
        mFolder.WriteFile("outside/twin.txt", "twin");
        fs::create_directory_symlink(mFolder / "outside", mFolder / "bound/out");
        ASSERT_EQ(link((mFolder / "outside/twin.txt").c_str(), (mFolder / "bound/twin.txt").c_str()), 0);
        mOutsidePerms = fs::status(mFolder / "outside/keep.txt").permissions();
    }

    std::string Bound() const { return mFolder / "bound"; }
    std::string In(const char* name) const { return Bound() + "/" + name; }

    void ExpectOutsideIntact() {
        EXPECT_EQ(List("outside"), (std::vector<std::string>{"keep.txt", "twin.txt"}));
        EXPECT_EQ(mFolder.ReadFile("outside/keep.txt"), "keep");
        EXPECT_EQ(mFolder.ReadFile("outside/twin.txt"), "twin");
        EXPECT_EQ(fs::status(mFolder / "outside/keep.txt").permissions(), mOutsidePerms);
        EXPECT_EQ(fs::status(mFolder / "outside/twin.txt").permissions(), mOutsidePerms);
    }

    fs::perms mOutsidePerms{};
};

TEST_F(BeneathBoundTest, NothingOutsideTheBoundIsDeletedMadeCopiedOrChanged) {
    struct Case {
        const char* mpWhat;
        std::function<bool()> mCall;
        uint32_t mError;
    };
    const Case refused[] = {
        {"delete through the link", [&] { return PlatformDisk::DeleteFileBeneath(Bound(), In("out/keep.txt")); },
         WindowsError::kErrorLeadsOutside},
        {"access through the link", [&] { return PlatformDisk::SetAccessBeneath(Bound(), In("out/keep.txt"), 0); },
         WindowsError::kErrorLeadsOutside},
        {"access of a second name", [&] { return PlatformDisk::SetAccessBeneath(Bound(), In("twin.txt"), 0); },
         WindowsError::kErrorHardLinked},
        {"folder through the link", [&] { return PlatformDisk::MakeDirectoryBeneath(Bound(), In("out/made")); },
         WindowsError::kErrorLeadsOutside},
        {"copy through the link",
         [&] { return PlatformDisk::CopyFileBeneath(Bound(), In("in.txt"), In("out/copy.txt"), false); },
         WindowsError::kErrorLeadsOutside},
        {"copy over a read-only file",
         [&] { return PlatformDisk::CopyFileBeneath(Bound(), In("in.txt"), In("in.txt"), false); },
         WindowsError::kErrorAccessDenied},
    };
    ASSERT_TRUE(PlatformDisk::SetAccess(In("in.txt"), PlatformDisk::kModeRead));
    for (const Case& c : refused) {
        SCOPED_TRACE(c.mpWhat);
        WindowsError::SetLast(0);
        EXPECT_FALSE(c.mCall());
        EXPECT_EQ(WindowsError::GetLast(), c.mError);
    }
    ExpectOutsideIntact();
    EXPECT_EQ(fs::status(mFolder / "bound/in.txt").permissions() & fs::perms::owner_write, fs::perms::none);

    // Inside the bound each does what its path-taking form does; the link "out" itself is a
    // name of the bound, deleted without its target.
    EXPECT_TRUE(PlatformDisk::SetAccessBeneath(Bound(), In("in.txt"), PlatformDisk::kModeWrite));
    EXPECT_TRUE(PlatformDisk::CopyFileBeneath(Bound(), In("in.txt"), In("copy.txt"), false));
    EXPECT_FALSE(PlatformDisk::CopyFileBeneath(Bound(), In("in.txt"), In("copy.txt"), true));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorFileExists);
    EXPECT_TRUE(PlatformDisk::MakeDirectoryBeneath(Bound(), In("made")));
    EXPECT_TRUE(PlatformDisk::DeleteFileBeneath(Bound(), In("gone.txt")));
    EXPECT_TRUE(PlatformDisk::DeleteFileBeneath(Bound(), In("out")));
    EXPECT_EQ(List("bound"), (std::vector<std::string>{"copy.txt", "in.txt", "made", "twin.txt"}));
    EXPECT_EQ(mFolder.ReadFile("bound/copy.txt"), "in");
    ExpectOutsideIntact();
}

// Another program swaps the folder "swap" for a link out of the bound while folders are made,
// files written, renamed, copied, changed and deleted through it, with the kernel's openat2 and
// with the walk that stands in for it: whatever each call placed, nothing outside changes.
TEST_F(BeneathBoundTest, ALinkSwappedInMeanwhileLeadsNoOperationOutOfTheBound) {
    fs::create_directories(mFolder / "bound/swap");
    fs::create_directory_symlink(mFolder / "outside", mFolder / "bound/other");
    constexpr int kRounds = 150;
    for (bool walk : {false, true}) {
        SCOPED_TRACE(walk ? "walk" : "openat2");
        BeneathFolder::ForceWalkForTesting(walk);
        long swaps = 0;
        {
            LinkSwapper swapper(In("swap"), In("other"), 1000000);
            for (int round = 0; round < kRounds; ++round) {
                const std::string n = std::to_string(round) + (walk ? "w" : "k");
                PlatformDisk::MakeDirectories(Bound(), In("swap/d") + n + "/e");
                const std::string temp = In("swap/f") + n + ".tmp";
                const std::string file = In("swap/f") + n;
                const PlatformFile::Handle out =
                    PlatformFile::OpenBeneath(Bound(), temp.c_str(), PlatformFile::eModeWrite);
                if (out != PlatformFile::kNoHandle) {
                    PlatformFile::Write(out, "new", 3, nullptr);
                    PlatformFile::Close(out);
                    if (!PlatformFile::RenameBeneath(Bound(), temp.c_str(), file.c_str()))
                        PlatformDisk::DeleteFileBeneath(Bound(), temp);
                }
                PlatformDisk::CopyFileBeneath(Bound(), In("in.txt"), In("swap/c") + n, false);
                PlatformDisk::SetAccessBeneath(Bound(), In("swap/keep.txt"), 0);
                PlatformDisk::DeleteFileBeneath(Bound(), In("swap/keep.txt"));
            }
            swaps = swapper.Stop();
        }
        BeneathFolder::ForceWalkForTesting(false);
        EXPECT_GT(swaps, 0);
        ExpectOutsideIntact();
        EXPECT_TRUE(fs::is_directory(mFolder / "bound/swap"));
        // Left alone, the same calls work.
        const std::string last = In(walk ? "swap/lastw" : "swap/lastk");
        EXPECT_TRUE(PlatformDisk::MakeDirectories(Bound(), last + "/e"));
        EXPECT_TRUE(PlatformDisk::CopyFileBeneath(Bound(), In("in.txt"), last + "/copy", false));
        EXPECT_TRUE(PlatformFile::RenameBeneath(Bound(), (last + "/copy").c_str(), (last + "/moved").c_str()));
        EXPECT_EQ(mFolder.ReadFile(std::string("bound/swap/") + (walk ? "lastw" : "lastk") + "/moved"), "in");
    }
}

class DeleteContentsTest : public PlatformDiskTest {
protected:
    void SetUp() override {
        PlatformDiskTest::SetUp();
        // root/data: nested folders, a hidden and a read-only file, and links to things outside
        // the root, whose targets must survive.
        fs::create_directories(mFolder / "root/data/a/b/c");
        fs::create_directories(mFolder / "outside/deep");
        mFolder.WriteFile("outside/keep.txt", "keep");
        mFolder.WriteFile("outside/deep/keep.txt", "keep");
        mFolder.WriteFile("root/data/a/b/c/f.txt", "x");
        mFolder.WriteFile("root/data/.hidden", "x");
        mFolder.WriteFile("root/data/locked.txt", "x");
        ASSERT_TRUE(PlatformDisk::SetAccess(mFolder / "root/data/locked.txt", 0));
        fs::create_directory_symlink(mFolder / "outside", mFolder / "root/data/a/out");
        fs::create_symlink(mFolder / "outside/keep.txt", mFolder / "root/data/file-link");
        fs::create_directory_symlink(mFolder / "outside", mFolder / "root/escape");
        mRoots = {mFolder / "root"};
    }

    void ExpectOutsideIntact() {
        EXPECT_EQ(mFolder.ReadFile("outside/keep.txt"), "keep");
        EXPECT_EQ(mFolder.ReadFile("outside/deep/keep.txt"), "keep");
    }

    std::vector<std::string> mRoots;
};

TEST_F(DeleteContentsTest, EmptiesTheFolderAndKeepsIt) {
    ASSERT_TRUE(PlatformDisk::DeleteContents(mFolder / "root/data", mRoots));
    EXPECT_TRUE(fs::is_directory(mFolder / "root/data"));
    EXPECT_TRUE(List("root/data").empty());
    ExpectOutsideIntact();

    ASSERT_TRUE(PlatformDisk::DeleteContents(mFolder / "root", mRoots)); // the root itself may be emptied
    EXPECT_TRUE(List("root").empty());
    ExpectOutsideIntact();
}

TEST_F(DeleteContentsTest, FoldersNestedTooDeepAreLeftInPlaceAndReported) {
    std::string nested = "root/data/deep";
    for (int level = 0; level < PlatformDisk::kMaxDeleteDepth + 2; ++level)
        nested += "/d";
    fs::create_directories(mFolder / nested);
    EXPECT_FALSE(PlatformDisk::DeleteContents(mFolder / "root/data", mRoots));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorFilenameTooLong);
    EXPECT_EQ(List("root/data"), (std::vector<std::string>{"deep"})); // everything else went
    ExpectOutsideIntact();
}

TEST_F(DeleteContentsTest, RefusesEmptyRootAndOutsidePaths) {
    struct Case {
        std::string folder;
        std::vector<std::string> roots;
        uint32_t code;
    };
    const Case cases[] = {
        {"", mRoots, WindowsError::kErrorInvalidParameter},
        {"/", mRoots, WindowsError::kErrorAccessDenied},
        {"//", mRoots, WindowsError::kErrorAccessDenied},
        {mFolder / "outside", mRoots, WindowsError::kErrorAccessDenied},
        {mFolder / "root/../outside", mRoots, WindowsError::kErrorAccessDenied},
        {mFolder / "root/escape", mRoots, WindowsError::kErrorAccessDenied}, // a link leading out
        {mFolder / "outside", {"/"}, WindowsError::kErrorAccessDenied},      // "/" allows nothing
        {mFolder / "outside", {}, WindowsError::kErrorAccessDenied},
        {mFolder / "root/missing", mRoots, WindowsError::kErrorPathNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        WindowsError::SetLast(0);
        EXPECT_FALSE(PlatformDisk::DeleteContents(c.folder, c.roots));
        EXPECT_EQ(WindowsError::GetLast(), c.code);
    }
    ExpectOutsideIntact();
    EXPECT_EQ(mFolder.ReadFile("root/data/a/b/c/f.txt"), "x");
}

} // namespace
