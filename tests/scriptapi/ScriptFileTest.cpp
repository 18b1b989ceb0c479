// The file family called from scripts: the roots' paths, completing and finding names,
// existence tests, deleting, copying and access changes held to the user folder, the file-name
// helpers, and the scripts' own working folder inside the install tree.
#include "ScriptStorageFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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
