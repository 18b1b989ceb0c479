// The file family called from scripts: the roots' paths, completing and finding names,
// existence tests, deleting, copying and access changes held to the user folder, the file-name
// helpers, and the scripts' own working folder inside the install tree.
#include "ScriptStorageFixture.h"

#include "platform/BeneathFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// "Menu.lenc" and "Level.txt" in the data folder (with the folder "Scripts"), "Notes.txt" in
// the user folder.
class ScriptFileTest : public ScriptStorageFixture {
protected:
    ScriptFileTest() {
        std::filesystem::create_directories(mFolder / "data/Scripts");
        mFolder.WriteFile("data/Scripts/Menu.lenc", "x");
        mFolder.WriteFile("data/Level.txt", "level");
        mFolder.WriteFile("user/Notes.txt", "notes");
        mpData->RefreshSubdirectories();
        FileSysBase::Get()->UpdateNameIndex();
    }

    static std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
};

TEST_F(ScriptFileTest, FileExistsTestsTheFilePartAndTheEncipheredScript) {
    ExpectCalls({
        {"return FileExists('Scripts\\\\Menu.LUA'), FileExists('menu.lua'), FileExists('Menu.lenc')",
         {"true", "true", "true"},
         {}},
        {"return FileExists('Menu.txt'), FileExists('Notes.TXT'), FileExists('x/level.txt')",
         {"false", "true", "true"},
         {}},
        {"return FileExists(''), FileExists(), FileExists('..')",
         {"false", "false", "false"},
         {Error("test:1: FileExists: \"..\": the path must be relative, without a drive or \"..\"")}},
    });
}

TEST_F(ScriptFileTest, TheFileNameHelpersWorkOnTheTextAlone) {
    ExpectCalls({
        {"return FileSetExtention('a.b.c', 'd'), FileSetExtention('name', 'save'), FileSetExtention('x.')",
         {"\"a.b.d\"", "\"name.save\"", "\"x.\""},
         {}},
        {"return FileStripExtention('a.b.c'), FileStripExtention('abc'), FileStripExtention()",
         {"\"a.b\"", "\"abc\"", "\"\""},
         {}},
        {"return FileGetFileName('a\\\\b/c.txt'), FileGetFileName('a/b\\\\c.txt'), FileGetFileName('c')",
         {"\"c.txt\"", "\"c.txt\"", "\"c\""},
         {}},
    });
}

TEST_F(ScriptFileTest, TheRootsPathsAndTheCurrentFolder) {
    ExpectCalls({
        {"return FileGetHomeDirectory(), FileGetUserDirectory(), FileGetProjectDirectory()",
         {Quoted(DataPath()), Quoted(UserPath()), "\"\""},
         {}},
        {"FileFindFirst('*.txt', '') return FileGetWorkingDirectory()", {Quoted(DataPath())}, {}},
        {"return FileIsLastErrorCorruptSaveFile(), FileClearLastErrorCorruptSaveFile()", {"false"}, {}},
    });
}

TEST_F(ScriptFileTest, FileCompleteNameGivesTheHoldersPathOrTheNameUnchanged) {
    ExpectCalls({
        {"return FileCompleteName('Level.txt'), FileCompleteName('notes.txt'), FileCompleteName('gone.txt')",
         {Quoted(DataPath() + "Level.txt"), Quoted(UserPath() + "notes.txt"), "\"gone.txt\""},
         {}},
        {"return FileCompleteName('a\\\\b.txt')", {"\"a\\b.txt\""}, {}},
        {"return FileCompleteName('C:\\\\x.txt')",
         {"\"C:\\x.txt\""},
         {Error("test:1: FileCompleteName: \"C:\\x.txt\": the path must be relative, without a drive or \"..\"")}},
    });
}

TEST_F(ScriptFileTest, AFolderIsListedByFindFirstThenFindNextUntilNil) {
    mFolder.WriteFile("data/Scripts/Start.lenc", "x");
    std::filesystem::create_directories(mFolder / "data/Scripts/Folder.lenc");
    mpData->RefreshSubdirectories();
    FileSysBase::Get()->UpdateNameIndex();
    const std::string scripts = DataPath() + "Scripts/";
    EXPECT_EQ(Returns("local names = { FileFindFirst('*.lenc', '" + scripts +
                      "') } "
                      "while true do local n = FileFindNext('*.lenc') if n == nil then break end "
                      "names[#names + 1] = n end "
                      "table.sort(names) return unpack(names)"),
              (Values{"\"Menu.lenc\"", "\"Start.lenc\""}));
    ExpectCalls({
        // A folder that is not mounted searches the game data folder.
        {"return FileFindFirst('*.txt', 'nowhere'), FileFindNext('*.txt')", {"\"Level.txt\"", "nil"}, {}},
        {"return FileFindFirst('*.none', ''), FileFindNext()", {"nil", "nil"}, {}},
        {"return FileFindFirst('..\\\\*', '')",
         {"nil"},
         {Error("test:1: FileFindFirst: \"..\\*\": the path must be relative, without a drive or \"..\"")}},
    });
}

TEST_F(ScriptFileTest, DeletingCopyingAndAccessChangesStayInTheUserFolder) {
    const std::string kOnlyUser = "only files of the user folder can be changed";
    ExpectCalls({
        {"FileCopy('notes.txt', 'Copy.txt') return FileExists('copy.txt')", {"true"}, {}},
        {"FileMakeReadOnly('copy.txt')", {}, {}},
        {"FileMakeWriteable('copy.txt') FileDelete('copy.txt') return FileExists('copy.txt')", {"false"}, {}},
        {"FileDelete('Level.txt') FileMakeReadOnly('level.txt') FileCopy('level.txt', 'x.txt')",
         {},
         {Error("test:1: FileDelete: \"Level.txt\": " + kOnlyUser),
          Error("test:1: FileMakeReadOnly: \"level.txt\": " + kOnlyUser),
          Error("test:1: FileCopy: \"level.txt\": " + kOnlyUser)}},
        {"FileCopy('notes.txt', '../x.txt') FileCopy('notes.txt', 'x?.txt')",
         {},
         {Error("test:1: FileCopy: \"../x.txt\": the path must be relative, without a drive or \"..\""),
          Error("test:1: FileCopy: \"x?.txt\": a new file's name cannot hold '*' or '?'")}},
        // Files no folder holds: nothing happens.
        {"FileDelete('gone.txt') FileMakeWriteable('gone.txt') FileCopy('gone.txt', 'y.txt') FileDelete()", {}, {}},
    });
    EXPECT_TRUE(Exists("data/Level.txt"));
    EXPECT_FALSE(Exists("data/x.txt"));
    EXPECT_FALSE(Exists("x.txt"));
    EXPECT_TRUE(Exists("user/Notes.txt"));
}

TEST_F(ScriptFileTest, FileSetCWDEntersOnlyFoldersOfTheInstallTree) {
    ExpectCalls({
        {"return FileExistsGlobal('Level.txt'), FileExistsGlobal('Scripts\\\\*.lenc'), FileExistsGlobal('Notes.txt')",
         {"true", "true", "false"},
         {}},
        {"FileSetCWD('Scripts') return FileExistsGlobal('menu.LENC'), FileExistsGlobal('Level.txt')",
         {"true", "false"},
         {}},
        {"FileSetCWD('..\\\\..\\\\user')",
         {},
         {{0, "", "Unable to set current working directory to ..\\\\..\\\\user"}}},
        {"FileSetCWD('" + UserPath() + "')", {}, {{0, "", "Unable to set current working directory to " + UserPath()}}},
        {"FileSetCWD('" + DataPath() + "') return FileExistsGlobal('Level.txt'), FileExistsGlobal('../user/Notes.txt')",
         {"true", "false"},
         {Error("test:1: FileExistsGlobal: \"../user/Notes.txt\": the path must be relative, without a drive or "
                "\"..\"")}},
    });
}

} // namespace

namespace {

// What the functions do on disk: a copy with the source's bytes and permissions, the owner's
// write bit taken and given back, a read-only file kept by a delete.
TEST_F(ScriptFileTest, TheFileFunctionsChangeTheUserFolderOnDisk) {
    namespace fs = std::filesystem;
    fs::create_directories(mFolder / "user/Sub");
    mpUser->RefreshSubdirectories();
    FileSysBase::Get()->UpdateNameIndex();
    Returns("FileCopy('notes.txt', 'Copy.txt') FileCopy('notes.txt', 'sub/deep.txt')");
    EXPECT_EQ(mFolder.ReadFile("user/Copy.txt"), "notes");
    EXPECT_EQ(fs::status(mFolder / "user/Copy.txt").permissions(),
              fs::status(mFolder / "user/Notes.txt").permissions());
    EXPECT_EQ(mFolder.ReadFile("user/Sub/deep.txt"), "notes");
    Returns("FileMakeReadOnly('copy.txt') FileDelete('copy.txt')");
    EXPECT_EQ(fs::status(mFolder / "user/Copy.txt").permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_TRUE(Exists("user/Copy.txt"));
    Returns("FileMakeWriteable('copy.txt')");
    EXPECT_NE(fs::status(mFolder / "user/Copy.txt").permissions() & fs::perms::owner_write, fs::perms::none);
    Returns("FileDelete('copy.txt') FileDelete('sub/deep.txt')");
    EXPECT_FALSE(Exists("user/Copy.txt"));
    EXPECT_FALSE(Exists("user/Sub/deep.txt"));
}

// Another program swaps a folder of the user folder for a link out of it, again and again,
// while each function deletes, copies or changes access through it: whatever the check saw, no
// file outside is removed, made, read into the user folder or changed (with the kernel's openat2
// and with the walk that stands in for it).
TEST_F(ScriptFileTest, ALinkSwappedInDuringTheCheckLeadsTheFileFunctionsNowhere) {
    namespace fs = std::filesystem;
    fs::create_directories(mFolder / "outside");
    fs::create_directories(mFolder / "user/swap");
    for (const char* folder : {"outside/", "user/swap/"}) {
        mFolder.WriteFile(std::string(folder) + "keep.txt", "kept");
        mFolder.WriteFile(std::string(folder) + "secret.txt", folder[0] == 'o' ? "secret" : "inside");
        mFolder.WriteFile(std::string(folder) + "locked.txt", "locked");
        fs::permissions(mFolder / (std::string(folder) + "locked.txt"), fs::perms::owner_read);
    }
    fs::create_directory_symlink(mFolder / "outside", mFolder / "user/other");
    mpUser->RefreshSubdirectories();
    FileSysBase::Get()->UpdateNameIndex();
    const std::string swap = Disk("user/swap");
    const std::string other = Disk("user/other");
    const fs::perms keepPerms = fs::status(mFolder / "outside/keep.txt").permissions();
    struct SwapCase {
        const char* mFunction;
        const char* mSnippet;
    };
    const SwapCase cases[] = {
        {"FileDelete", "FileDelete('swap/keep.txt')"},
        {"FileCopy", "FileCopy('swap/secret.txt', 'copied.txt') FileCopy('Notes.txt', 'swap/made.txt')"},
        {"FileMakeReadOnly", "FileMakeReadOnly('swap/keep.txt')"},
        {"FileMakeWriteable", "FileMakeWriteable('swap/locked.txt')"},
    };
    for (const SwapCase& c : cases) {
        for (bool walk : {false, true}) {
            SCOPED_TRACE(std::string(c.mFunction) + (walk ? ", walk" : ", openat2"));
            BeneathFolder::ForceWalkForTesting(walk);
            if (Exists("user/swap/keep.txt"))
                fs::permissions(mFolder / "user/swap/keep.txt", fs::perms::owner_read | fs::perms::owner_write);
            mFolder.WriteFile("user/swap/keep.txt", "kept");
            // Each function starts from the outside folder as it was, so its faults are its own.
            for (const auto& entry : fs::directory_iterator(mFolder / "outside")) {
                const std::string name = entry.path().filename().string();
                if (name != "keep.txt" && name != "locked.txt" && name != "secret.txt")
                    fs::remove(entry.path());
            }
            if (Exists("outside/keep.txt"))
                fs::permissions(mFolder / "outside/keep.txt", keepPerms);
            mFolder.WriteFile("outside/keep.txt", "kept");
            fs::permissions(mFolder / "outside/locked.txt", fs::perms::owner_read);
            fs::remove(mFolder / "user/copied.txt");
            std::atomic<bool> stop{false};
            std::atomic<long> swaps{0};
            std::thread swapper([&] {
                while (!stop.load()) {
                    if (renameat2(AT_FDCWD, swap.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE) == 0)
                        ++swaps;
                    // A pause now and then keeps the flood of change notices from starving the calls.
                    if (swaps.load() % 64 == 0)
                        std::this_thread::sleep_for(std::chrono::microseconds(100));
                }
            });
            long rounds = 0;
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            while (std::chrono::steady_clock::now() < end) {
                Returns(c.mSnippet);
                ++rounds;
                mpConsole->Clear();
            }
            stop = true;
            swapper.join();
            BeneathFolder::ForceWalkForTesting(false);
            // Back as it was: "swap" the folder inside.
            if (fs::is_symlink(mFolder / "user/swap"))
                renameat2(AT_FDCWD, swap.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
            std::printf("%s: link swaps %ld, calls %ld\n", c.mFunction, swaps.load(), rounds);
            EXPECT_GT(swaps.load(), 0);
            std::vector<std::string> outside;
            for (const auto& entry : fs::directory_iterator(mFolder / "outside"))
                outside.push_back(entry.path().filename().string());
            std::sort(outside.begin(), outside.end());
            EXPECT_EQ(outside, (std::vector<std::string>{"keep.txt", "locked.txt", "secret.txt"}));
            EXPECT_EQ(mFolder.ReadFile("outside/keep.txt"), "kept");
            EXPECT_EQ(fs::status(mFolder / "outside/keep.txt").permissions(), keepPerms);
            EXPECT_EQ(fs::status(mFolder / "outside/locked.txt").permissions(), fs::perms::owner_read);
            if (Exists("user/copied.txt"))
                EXPECT_EQ(mFolder.ReadFile("user/copied.txt"), "inside");
            if (Exists("user/swap/copied.txt"))
                EXPECT_EQ(mFolder.ReadFile("user/swap/copied.txt"), "inside");
        }
    }
}

} // namespace
