#include "resources/DirectoryWin32.h"

#include "StringComparison.h"
#include "files/FileInterface.h"
#include "platform/BeneathFolder.h"
#include "platform/PlatformCurrentDirectory.h"
#include "platform/WindowsError.h"
#include "resources/FileSysBase.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/LinkSwapper.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class DirectoryWin32Test : public testing::Test {
protected:
    void SetUp() override { WindowsError::SetLast(0); }

    // A folder of the test folder ("" for the test folder itself) as a directory.
    std::unique_ptr<DirectoryWin32> Folder(const std::string& name = "", bool refresh = false) {
        const std::string path = name.empty() ? mFolder.Path() + "/" : mFolder / (name + "/");
        return std::make_unique<DirectoryWin32>(String(path), refresh);
    }
    void MakeFolder(const std::string& name) { fs::create_directories(mFolder / name); }

    // The contents of a file opened through the directory; "<null>" when it does not open.
    static std::string ReadThrough(FileSys_Directory& directory, const String& name) {
        FileInterface* file = directory.OpenFile(name, FileInterface::kModeRead);
        if (file == nullptr)
            return "<null>";
        std::string bytes(file->GetSize(), '\0');
        bytes.resize(file->Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
        EXPECT_EQ(file->GetDirectory(), &directory);
        FileSysBase::CloseFileGlobal(file);
        return bytes;
    }

    static std::vector<std::string> ChildPaths(const FileSys_Directory& directory) {
        std::vector<std::string> paths;
        for (int i = 0; i < directory.GetChildCount(); ++i)
            paths.emplace_back(directory.GetChild(i)->GetPath());
        return paths;
    }

    TestTempFolder mFolder;
    ConsoleRecorder mConsole;
    FileSysBase mFileSystem;
};

} // namespace

TEST_F(DirectoryWin32Test, NamesMatchIgnoringCaseExactNamesFirst) {
    mFolder.WriteFile("Data.PROP", "upper");
    auto folder = Folder();
    for (const char* name : {"Data.PROP", "data.prop", "DATA.prop"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(folder->HasFile(name));
        EXPECT_EQ(ReadThrough(*folder, name), "upper");
    }
    // Where both exist, the exact one is taken.
    mFolder.WriteFile("data.prop", "lower");
    EXPECT_EQ(ReadThrough(*folder, "data.prop"), "lower");
    EXPECT_EQ(ReadThrough(*folder, "Data.PROP"), "upper");
    EXPECT_TRUE(mConsole.Lines().empty());
}

TEST_F(DirectoryWin32Test, NamesThatLeaveTheFolderAreNeitherFoundNorWritten) {
    MakeFolder("inner");
    mFolder.WriteFile("x", "outside");
    mFolder.WriteFile("inner/y", "inside");
    auto inner = Folder("inner");
    const char* names[] = {"../x", "..\\x", "/etc/passwd", "\\etc\\passwd", "C:x", "sub/../../x"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        mConsole.Clear();
        EXPECT_FALSE(inner->HasFile(name));
        EXPECT_EQ(inner->OpenFile(name, FileInterface::kModeRead), nullptr);
        EXPECT_EQ(inner->OpenFile(name, FileInterface::kModeWrite), nullptr);
        EXPECT_EQ(inner->GetFileAccess(name), 0);
        EXPECT_FALSE(inner->SetFileAccess(name, 0));
        ASSERT_EQ(mConsole.Lines().size(), 2u);
        EXPECT_EQ(mConsole.Lines()[0],
                  (ConsoleLine{0, "FileSystem",
                               "DirectoryWin32::OpenFile: \"" + std::string(name) +
                                   "\" does not name a file inside \"" + std::string(inner->GetPath()) + "\""}));
    }
    EXPECT_EQ(mFolder.ReadFile("x"), "outside");
    EXPECT_TRUE(fs::exists("/etc/passwd"));
    EXPECT_FALSE(inner->CopyFile("y", "../copied"));
    EXPECT_FALSE(mFolder.Exists("copied"));
}

TEST_F(DirectoryWin32Test, HasFileAndOpenFileLookAtTheSameRelativePath) {
    MakeFolder("Sub");
    mFolder.WriteFile("a.txt", "top");
    mFolder.WriteFile("Sub/A.txt", "in sub");
    auto folder = Folder();
    EXPECT_TRUE(folder->HasFile("sub\\a.txt"));
    EXPECT_EQ(ReadThrough(*folder, "sub\\a.txt"), "in sub");
    EXPECT_EQ(ReadThrough(*folder, "SUB/A.TXT"), "in sub");
    EXPECT_FALSE(folder->HasFile("sub/top.txt"));
    EXPECT_TRUE(folder->HasFile("sub")); // a folder answers too, as the old search did
    EXPECT_FALSE(folder->HasFile(""));
    EXPECT_FALSE(folder->HasFile("sub/"));
}

TEST_F(DirectoryWin32Test, HasFileMatchesWildcardsInTheLastComponent) {
    MakeFolder("packs");
    auto folder = Folder();
    EXPECT_FALSE(folder->HasFile("*.krarch"));
    mFolder.WriteFile("Data001.KRARCH", "");
    mFolder.WriteFile("packs/voice.krarch", "");
    EXPECT_TRUE(folder->HasFile("*.krarch"));
    EXPECT_TRUE(folder->HasFile("data???.krarch"));
    EXPECT_TRUE(folder->HasFile("PACKS/*.krarch"));
    EXPECT_FALSE(folder->HasFile("*.zip"));
    EXPECT_FALSE(folder->HasFile("missing/*.krarch"));
}

TEST_F(DirectoryWin32Test, WritingANameThatExistsInAnotherCaseReplacesThatFile) {
    mFolder.WriteFile("Save.dat", "old");
    auto folder = Folder();
    FileInterface* file = folder->OpenFile("save.DAT", FileInterface::kModeWrite);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Write("new", 3), 3u);
    FileSysBase::CloseFileGlobal(file);
    EXPECT_EQ(mFolder.ReadFile("Save.dat"), "new");
    EXPECT_FALSE(mFolder.Exists("save.DAT"));
}

TEST_F(DirectoryWin32Test, AMissingFileFailsToOpenWithTheUsualMessages) {
    auto folder = Folder();
    EXPECT_EQ(folder->OpenFile("missing.bin", FileInterface::kModeRead), nullptr);
    ASSERT_EQ(mConsole.Lines().size(), 3u);
    EXPECT_EQ(mConsole.Lines()[2].text, "FileWin32::Open:Failed to open \"" + (mFolder / "missing.bin") + "\"");
    // Append creates the file; a write into a missing folder fails.
    FileInterface* appended = folder->OpenFile("new.bin", FileInterface::kModeAppend);
    ASSERT_NE(appended, nullptr);
    FileSysBase::CloseFileGlobal(appended);
    EXPECT_TRUE(mFolder.Exists("new.bin"));
    EXPECT_EQ(folder->OpenFile("nowhere/new.bin", FileInterface::kModeWrite), nullptr);
}

TEST_F(DirectoryWin32Test, ADisabledFolderOpensAndFindsNothing) {
    mFolder.WriteFile("a.txt", "a");
    auto folder = Folder();
    folder->SetDisabled(true, false, String());
    EXPECT_TRUE(folder->HasFile("a.txt"));
    EXPECT_EQ(folder->OpenFile("a.txt", FileInterface::kModeRead), nullptr);
    EXPECT_EQ(folder->FindFirstFile("*.*"), "");
    EXPECT_EQ(folder->FindFirstDirectory("*.*"), "");
    SymbolLookup lookup;
    lookup.mSymbol = Symbol("a.txt");
    EXPECT_FALSE(folder->ResolveSymbol(&lookup));
    EXPECT_EQ(folder->OpenFileBySymbol(Symbol("a.txt"), FileInterface::kModeRead), nullptr);
}

TEST_F(DirectoryWin32Test, FindDirectoryMatchesABareNameAnywhereOrAWholePath) {
    MakeFolder("Music/Data");
    MakeFolder("Voice/data");
    auto root = Folder("", true);
    const std::string musicData = mFolder / "Music/Data/";
    // A bare name: the first folder in depth-first order whose last component it is.
    FileSys_Directory* found = root->FindDirectory("DATA");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetPath(), musicData);
    // A path: only that one, ignoring case and separators.
    std::string voiceData = mFolder / "VOICE\\Data\\";
    found = root->FindDirectory(String(voiceData));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetPath(), mFolder / "Voice/data/");
    EXPECT_EQ(root->FindDirectory("Voice\\Data\\"), nullptr);
    EXPECT_EQ(root->FindDirectory(""), nullptr);
    EXPECT_EQ(root->FindDirectory(String(mFolder.Path())), root.get());
}

TEST_F(DirectoryWin32Test, RefreshMountsTheWholeTreeInLowerCasedOrderOnce) {
    MakeFolder("b");
    MakeFolder("A/inner");
    MakeFolder("c");
    MakeFolder(".hidden");
    mFolder.WriteFile("file.txt", "");
    auto root = Folder("", true);
    const std::string base = mFolder.Path() + "/";
    EXPECT_EQ(ChildPaths(*root), (std::vector<std::string>{base + "A/", base + "b/", base + "c/"}));
    EXPECT_EQ(ChildPaths(*root->GetChild(0)), (std::vector<std::string>{base + "A/inner/"}));

    root->RefreshSubdirectories();
    EXPECT_EQ(root->GetChildCount(), 3);
    MakeFolder("d");
    root->RefreshSubdirectories();
    EXPECT_EQ(ChildPaths(*root), (std::vector<std::string>{base + "A/", base + "b/", base + "c/", base + "d/"}));
}

TEST_F(DirectoryWin32Test, RefreshLeavesOutALinkBackIntoTheTree) {
    MakeFolder("a/b");
    fs::create_directory_symlink(mFolder / "a", mFolder / "a/b/up");
    fs::create_directory_symlink(mFolder.Path(), mFolder / "a/top");
    auto root = Folder("", true);
    FileSys_Directory* a = root->GetChild(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ChildPaths(*a), (std::vector<std::string>{mFolder / "a/b/"}));
    EXPECT_EQ(a->GetChild(0)->GetChildCount(), 0);
    const std::vector<ConsoleLine> expected = {
        {1, "FileSystem",
         "DirectoryWin32::RefreshSubdirectories: \"" + (mFolder / "a/b/up/") +
             "\" leads back into a folder above it and is not mounted"},
        {1, "FileSystem",
         "DirectoryWin32::RefreshSubdirectories: \"" + (mFolder / "a/top/") +
             "\" leads back into a folder above it and is not mounted"},
    };
    EXPECT_EQ(mConsole.Lines(), expected);
}

// With the roots set, links in mounted folders may lead anywhere inside them and nowhere else: a
// folder link out is not mounted, a file link out is not opened, each with a line.
TEST_F(DirectoryWin32Test, LinksOutOfTheRootsAreNeitherMountedNorOpened) {
    TestTempFolder outside;
    outside.WriteFile("secret.txt", "secret");
    MakeFolder("data/inner");
    mFolder.WriteFile("data/inner/real.txt", "inside");
    fs::create_directory_symlink(outside.Path(), mFolder / "data/away");
    fs::create_symlink(outside / "secret.txt", mFolder / "data/secret.txt");
    fs::create_symlink(mFolder / "data/inner/real.txt", mFolder / "data/alias.txt");
    auto root = Folder("data");
    mFileSystem.SetDirectory(FileSysBase::kRootGameData, root.get());
    root->RefreshSubdirectories();
    EXPECT_EQ(ChildPaths(*root), (std::vector<std::string>{mFolder / "data/inner/"}));
    EXPECT_EQ(ReadThrough(*root, "secret.txt"), "<null>");
    EXPECT_EQ(ReadThrough(*root, "alias.txt"), "inside");
    const std::vector<ConsoleLine> expected = {
        {0, "FileSystem",
         "DirectoryWin32::RefreshSubdirectories: \"" + (mFolder / "data/away/") +
             "\" is a symbolic link that leads outside the mounted folders and is not mounted"},
        {0, "FileSystem",
         "DirectoryWin32::OpenFile: \"secret.txt\" in \"" + (mFolder / "data/") +
             "\" is a symbolic link that leads outside the mounted folders or nowhere; it is not opened"},
    };
    EXPECT_EQ(mConsole.LinesOn("FileSystem"), expected);
    mFileSystem.ClearRoots();
}

TEST_F(DirectoryWin32Test, RefreshStopsAtItsDepthLimit) {
    std::string nested;
    for (int level = 1; level <= DirectoryWin32::kMaxRefreshDepth + 3; ++level)
        nested += "d/";
    MakeFolder(nested);
    auto root = Folder("", true);
    int depth = 0;
    const FileSys_Directory* deepest = root.get();
    while (deepest->GetChildCount() > 0) {
        deepest = deepest->GetChild(0);
        ++depth;
    }
    EXPECT_EQ(depth, DirectoryWin32::kMaxRefreshDepth);
    const std::vector<ConsoleLine> expected = {{0, "FileSystem",
                                                "DirectoryWin32::RefreshSubdirectories: \"" +
                                                    std::string(deepest->GetPath()) +
                                                    "\" lies too deep; its sub-folders are not mounted"}};
    EXPECT_EQ(mConsole.Lines(), expected);
}

TEST_F(DirectoryWin32Test, FindsSkipWhatTheyDoNotListAndHiddenFoldersButNotHiddenFiles) {
    MakeFolder("onlydirs/one");
    MakeFolder("onlydirs/two");
    MakeFolder("onlydirs/.secret");
    mFolder.WriteFile("onlydirs/.profile", "");
    auto folder = Folder("onlydirs");
    EXPECT_EQ(folder->FindFirstFile("*"), ".profile");
    EXPECT_EQ(folder->FindNextFile("*"), "");
    fs::remove(mFolder / "onlydirs/.profile");
    EXPECT_EQ(folder->FindFirstFile("*.*"), "");

    const std::string base = mFolder / "onlydirs/";
    EXPECT_EQ(folder->FindFirstDirectory("*.*"), base + "one/");
    EXPECT_EQ(folder->FindNextDirectory("*.*"), base + "two/");
    EXPECT_EQ(folder->FindNextDirectory("*.*"), "");
    EXPECT_EQ(folder->FindNextDirectory("*.*"), "");
}

TEST_F(DirectoryWin32Test, FindPatternsMayNameFoldersBelowOrTheFolderItself) {
    MakeFolder("Sub/Deeper");
    mFolder.WriteFile("Sub/b.lua", "");
    mFolder.WriteFile("Sub/a.lua", "");
    mFolder.WriteFile("Sub/c.txt", "");
    auto folder = Folder();
    EXPECT_EQ(folder->FindFirstFile("sub\\*.lua"), "a.lua");
    EXPECT_EQ(folder->FindNextFile("sub\\*.lua"), "b.lua");
    EXPECT_EQ(folder->FindNextFile("sub\\*.lua"), "");
    // Folder results carry the folder as it is on disk.
    EXPECT_EQ(folder->FindFirstDirectory("SUB/*"), mFolder / "Sub/Deeper/");
    // A pattern beginning with the folder's own path is taken relative to it.
    EXPECT_EQ(folder->FindFirstFile(String(mFolder / "Sub/*.txt")), "c.txt");
    // Anything else that leaves the folder finds nothing.
    EXPECT_EQ(folder->FindFirstFile("../*"), "");
    EXPECT_EQ(folder->FindFirstFile("/etc/*"), "");
    // Starting a search ends the running one; EndFind abandons it.
    EXPECT_EQ(folder->FindFirstFile("sub/*.lua"), "a.lua");
    folder->EndFind();
    EXPECT_EQ(folder->FindNextFile("sub/*.lua"), "");
}

TEST_F(DirectoryWin32Test, FileAccessRoundTripsThroughTheReadOnlyState) {
    mFolder.WriteFile("f.txt", "x");
    auto folder = Folder();
    EXPECT_EQ(folder->GetFileAccess("f.txt"), 0x3);
    EXPECT_TRUE(folder->SetFileAccess("F.TXT", 0));
    EXPECT_EQ(folder->GetFileAccess("f.txt"), 0x2);
    EXPECT_TRUE(folder->SetFileAccess("f.txt", 1));
    EXPECT_EQ(folder->GetFileAccess("f.txt"), 0x3);
    EXPECT_EQ(folder->GetFileAccess("missing.txt"), 0);
    EXPECT_FALSE(folder->SetFileAccess("missing.txt", 1));
}

TEST_F(DirectoryWin32Test, CopyAndDeleteReportFailuresWithTheNameOrPath) {
    mFolder.WriteFile("src.txt", "copy me");
    auto folder = Folder();
    EXPECT_TRUE(folder->CopyFile("SRC.txt", "dst.txt"));
    EXPECT_EQ(mFolder.ReadFile("dst.txt"), "copy me");
    EXPECT_TRUE(mConsole.Lines().empty());

    EXPECT_FALSE(folder->CopyFile("missing.txt", "dst.txt"));
    EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{{0, "FileSystem", "Failed to copy file: missing.txt"}}));

    mConsole.Clear();
    EXPECT_TRUE(folder->DeleteFile("DST.TXT"));
    EXPECT_FALSE(mFolder.Exists("dst.txt"));
    EXPECT_FALSE(folder->DeleteFile("dst.txt"));
    const std::vector<ConsoleLine> expected = {
        {0, "FileSystem", "Unable to delete file: " + std::string(folder->GetPath()) + "dst.txt"},
        {0, "", "WINDOWS ERROR: (2) " + WindowsError::GetText(WindowsError::kErrorFileNotFound)},
    };
    EXPECT_EQ(mConsole.Lines(), expected);
}

TEST_F(DirectoryWin32Test, FileTimesComeFromTheDisk) {
    mFolder.WriteFile("t.txt", "x");
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(mFolder / "t.txt", stamp);
    auto folder = Folder();
    FileSys_Directory::FileTimes times;
    ASSERT_TRUE(folder->GetFileTimes("T.TXT", &times));
    FileSys_Directory::FileTimes now;
    mFolder.WriteFile("now.txt", "x");
    ASSERT_TRUE(folder->GetFileTimes("now.txt", &now));
    // 400 days apart, in 100 ns ticks.
    const uint64_t apart = now.mLastWriteTime - times.mLastWriteTime;
    EXPECT_NEAR(static_cast<double>(apart) / 1e7 / 86400.0, 400.0, 0.01);
    EXPECT_NE(times.mCreationTime, 0u);
    EXPECT_FALSE(folder->GetFileTimes("missing.txt", &times));
}

TEST_F(DirectoryWin32Test, MakeCurrentMovesOnlyTheThreadsCurrentFolder) {
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    MakeFolder("here");
    auto folder = Folder("here");
    ASSERT_TRUE(folder->MakeCurrent());
    EXPECT_EQ(PlatformCurrentDirectory::Get(), mFolder / "here");
    EXPECT_EQ(mFileSystem.GetCurrentDirectory(), folder.get());
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(after, before);

    DirectoryWin32 missing(String(mFolder / "gone/"), false);
    EXPECT_FALSE(missing.MakeCurrent());
    EXPECT_EQ(mFileSystem.GetCurrentDirectory(), folder.get());
    DirectoryWin32 empty;
    EXPECT_FALSE(empty.MakeCurrent());
    // Leave the thread where the test found it.
    ASSERT_TRUE(PlatformCurrentDirectory::Set(before));
}

TEST_F(DirectoryWin32Test, AFolderPathInAnotherCaseReachesTheFolderOnDisk) {
    MakeFolder("Global");
    mFolder.WriteFile("Global/pack.txt", "p");
    DirectoryWin32 folder(String(mFolder.Path() + "/global\\"), false);
    EXPECT_EQ(folder.GetPath(), mFolder.Path() + "/global\\");
    EXPECT_EQ(folder.GetDiskFolder(), mFolder / "Global");
    EXPECT_EQ(ReadThrough(folder, "PACK.txt"), "p");
}

TEST_F(DirectoryWin32Test, PathsGainATrailingSeparatorAndSubFoldersKeepItsKind) {
    MakeFolder("win/Sub");
    DirectoryWin32 plain(String(mFolder / "win"), true);
    EXPECT_EQ(plain.GetPath(), mFolder / "win/");
    DirectoryWin32 backslashed(String(mFolder / "win\\"), true);
    ASSERT_EQ(backslashed.GetChildCount(), 1);
    EXPECT_EQ(backslashed.GetChild(0)->GetPath(), mFolder / "win\\Sub\\");
}

TEST_F(DirectoryWin32Test, CreateSubdirectoryMakesOrFindsOneFolderName) {
    MakeFolder("Saves");
    auto folder = Folder("", true);
    FileSys_Directory* existing = folder->CreateSubdirectory("saves");
    ASSERT_NE(existing, nullptr);
    EXPECT_EQ(existing->GetPath(), mFolder / "Saves/");
    EXPECT_EQ(folder->GetChildCount(), 1);
    EXPECT_FALSE(mFolder.Exists("saves"));

    folder->SetFlagsRecursive(FileSys_Directory::kFlagUserStorage);
    folder->SetDisabled(true, false, String());
    FileSys_Directory* made = folder->CreateSubdirectory("Slot1");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(fs::is_directory(mFolder / "Slot1"));
    EXPECT_EQ(made->GetPath(), mFolder / "Slot1/");
    EXPECT_TRUE(made->IsDisabled());
    EXPECT_EQ(made->GetMediaKind(), 4u);
    EXPECT_EQ(folder->CreateSubdirectory("slot1"), made);

    for (const char* refused : {"", ".", "..", "a/b", "a\\b", "/tmp"}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(folder->CreateSubdirectory(refused), nullptr);
    }
    mFolder.WriteFile("afile", "");
    EXPECT_EQ(folder->CreateSubdirectory("afile"), nullptr);
}

TEST_F(DirectoryWin32Test, DeleteContentsLeavesAnEmptyFolderWithinARoot) {
    MakeFolder("user/cache/deep");
    mFolder.WriteFile("user/cache/a.txt", "a");
    mFolder.WriteFile("user/cache/deep/b.txt", "b");
    auto user = Folder("user", true);
    mFileSystem.SetDirectory(FileSysBase::kRootUser, user.get());
    FileSys_Directory* cache = user->GetChild(0);
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(cache->GetChildCount(), 1);
    mConsole.Clear();

    cache->DeleteContents();
    EXPECT_TRUE(fs::is_directory(mFolder / "user/cache"));
    EXPECT_TRUE(fs::is_empty(mFolder / "user/cache"));
    EXPECT_EQ(cache->GetChildCount(), 0);
    EXPECT_TRUE(mConsole.Lines().empty());
}

TEST_F(DirectoryWin32Test, DeleteContentsRefusesFoldersOutsideTheWritableRoots) {
    MakeFolder("data/keep");
    MakeFolder("user");
    mFolder.WriteFile("data/keep/a.txt", "a");
    auto data = Folder("data");
    auto user = Folder("user");
    mFileSystem.SetDirectory(FileSysBase::kRootGameData, data.get());
    mFileSystem.SetDirectory(FileSysBase::kRootUser, user.get());
    mConsole.Clear();

    data->DeleteContents();
    EXPECT_EQ(mFolder.ReadFile("data/keep/a.txt"), "a");
    const std::vector<ConsoleLine> expected = {
        {0, "FileSystem",
         "DirectoryWin32::DeleteContents: Unable to delete the contents of \"" + (mFolder / "data/") + "\""},
        {0, "", "WINDOWS ERROR: (5) " + WindowsError::GetText(WindowsError::kErrorAccessDenied)},
    };
    EXPECT_EQ(mConsole.Lines(), expected);

    // A folder without a path is refused too.
    DirectoryWin32 empty;
    mConsole.Clear();
    empty.DeleteContents();
    ASSERT_EQ(mConsole.Lines().size(), 2u);
    EXPECT_EQ(mConsole.Lines()[1].text,
              "WINDOWS ERROR: (87) " + WindowsError::GetText(WindowsError::kErrorInvalidParameter));
}

TEST_F(DirectoryWin32Test, ResolvingListsTheFolderOnceAndAnswersARepeatFromTheLastAnswer) {
    MakeFolder("sub");
    mFolder.WriteFile("Readme.TXT", "top");
    mFolder.WriteFile("sub/Voice.WAV", "wav");
    auto root = Folder("", true);

    SymbolLookup lookup;
    lookup.mSymbol = Symbol("readme.txt");
    ASSERT_TRUE(root->ResolveSymbol(&lookup));
    EXPECT_TRUE(lookup.mbFound);
    EXPECT_EQ(lookup.mpDirectory, root.get());
    EXPECT_EQ(lookup.mName, "Readme.TXT");

    // The folder was listed once: a file added since is not seen, one removed still is.
    mFolder.WriteFile("late.txt", "late");
    fs::remove(mFolder / "Readme.TXT");
    SymbolLookup again;
    again.mSymbol = Symbol("README.TXT");
    EXPECT_TRUE(root->ResolveSymbol(&again));
    EXPECT_EQ(again.mName, "Readme.TXT");
    SymbolLookup late;
    late.mSymbol = Symbol("late.txt");
    EXPECT_FALSE(root->ResolveSymbol(&late));

    // A file in a sub-folder: that folder is named.
    SymbolLookup voice;
    voice.mSymbol = Symbol("voice.wav");
    ASSERT_TRUE(root->ResolveSymbol(&voice));
    EXPECT_EQ(voice.mpDirectory, root->GetChild(0));
    EXPECT_EQ(voice.mName, "Voice.WAV");

    // The empty Symbol names nothing.
    SymbolLookup empty;
    EXPECT_FALSE(root->ResolveSymbol(&empty));
}

TEST_F(DirectoryWin32Test, TheLastAnswerIsForgottenWhenTheTreeChanges) {
    MakeFolder("sub");
    mFolder.WriteFile("sub/a.txt", "a");
    auto root = Folder("", true);
    SymbolLookup lookup;
    lookup.mSymbol = Symbol("a.txt");
    ASSERT_TRUE(root->ResolveSymbol(&lookup));
    // The holder is switched off: the repeat must not answer from the old hit.
    root->GetChild(0)->SetDisabled(true, false, String());
    SymbolLookup again;
    again.mSymbol = Symbol("a.txt");
    EXPECT_FALSE(root->ResolveSymbol(&again));
}

TEST_F(DirectoryWin32Test, OpenFileBySymbolOpensFromTheFolderThatHoldsIt) {
    MakeFolder("sub");
    mFolder.WriteFile("sub/Music.OGG", "ogg");
    auto root = Folder("", true);
    FileInterface* file = root->OpenFileBySymbol(Symbol("music.ogg"), FileInterface::kModeRead);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetDirectory(), root->GetChild(0));
    char bytes[3] = {};
    EXPECT_EQ(file->Read(bytes, 3), 3u);
    EXPECT_EQ(std::string(bytes, 3), "ogg");
    FileSysBase::CloseFileGlobal(file);
    EXPECT_EQ(root->OpenFileBySymbol(Symbol("none.ogg"), FileInterface::kModeRead), nullptr);
    EXPECT_TRUE(mConsole.Lines().empty());
}

TEST_F(DirectoryWin32Test, ReplaceFileSwapsInOneStepButNotOverAReadOnlyFile) {
    mFolder.WriteFile("Target.dat", "old");
    mFolder.WriteFile("new.tmp", "new");
    auto folder = Folder();
    EXPECT_TRUE(folder->ReplaceFile("new.tmp", "target.dat"));
    EXPECT_EQ(mFolder.ReadFile("Target.dat"), "new");
    EXPECT_FALSE(mFolder.Exists("new.tmp"));

    mFolder.WriteFile("other.tmp", "other");
    ASSERT_TRUE(folder->SetFileAccess("Target.dat", FileSys_Directory::kAccessReadable));
    EXPECT_FALSE(folder->ReplaceFile("other.tmp", "Target.dat"));
    EXPECT_EQ(mFolder.ReadFile("Target.dat"), "new");
    EXPECT_FALSE(folder->ReplaceFile("missing.tmp", "Target.dat"));
    EXPECT_FALSE(folder->ReplaceFile("other.tmp", "../escaped"));
}

namespace {

// The names in a folder and below it, sorted.
std::vector<std::string> TreeOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Another program swaps a folder of the user folder for a link out of it while the folder is
// written as the engine's writers write (a temporary file renamed over the target), given new
// sub-folders, copied into, and has files deleted and their access changed, with the kernel's
// openat2 and with the walk: nothing outside is made, removed or changed.
TEST_F(DirectoryWin32Test, ALinkSwappedInLeadsNoChangeOutOfTheFolder) {
    TestTempFolder outside;
    outside.WriteFile("keep.txt", "keep");
    const fs::perms keepPerms = fs::status(outside / "keep.txt").permissions();
    MakeFolder("user/swap");
    mFolder.WriteFile("user/swap/in.txt", "in");
    auto user = Folder("user", true);
    mFileSystem.SetDirectory(FileSysBase::kRootUser, user.get());
    ASSERT_EQ(user->GetChildCount(), 1);
    FileSys_Directory* swap = user->GetChild(0);
    fs::create_directory_symlink(outside.Path(), mFolder / "user/other");
    constexpr int kRounds = 100;
    for (bool walk : {false, true}) {
        SCOPED_TRACE(walk ? "walk" : "openat2");
        BeneathFolder::ForceWalkForTesting(walk);
        long swaps = 0;
        {
            LinkSwapper swapper(mFolder / "user/swap", mFolder / "user/other", 1000000);
            for (int round = 0; round < kRounds; ++round) {
                const String n((std::to_string(round) + (walk ? "w" : "k")).c_str());
                if (FileInterface* out = swap->OpenFile("f.tmp", FileInterface::kModeWrite)) {
                    out->Write("new", 3);
                    FileSysBase::CloseFileGlobal(out);
                    swap->ReplaceFile("f.tmp", "f" + n);
                }
                swap->CreateSubdirectory("d" + n);
                swap->CopyFile("in.txt", "c" + n);
                swap->SetFileAccess("keep.txt", FileSys_Directory::kAccessReadable);
                swap->DeleteFile("keep.txt");
            }
            swaps = swapper.Stop();
        }
        BeneathFolder::ForceWalkForTesting(false);
        EXPECT_GT(swaps, 0);
        EXPECT_EQ(TreeOf(outside.Path()), std::vector<std::string>{"keep.txt"});
        // Left alone, the folder is written as ever.
        FileInterface* out = swap->OpenFile("f.tmp", FileInterface::kModeWrite);
        ASSERT_NE(out, nullptr);
        FileSysBase::CloseFileGlobal(out);
        EXPECT_TRUE(swap->ReplaceFile("f.tmp", walk ? "lastw" : "lastk"));
        EXPECT_TRUE(mFolder.Exists(walk ? "user/swap/lastw" : "user/swap/lastk"));
        EXPECT_EQ(outside.ReadFile("keep.txt"), "keep");
        EXPECT_EQ(fs::status(outside / "keep.txt").permissions(), keepPerms);
    }
    mFileSystem.ClearRoots();
}

// Changes stay in the innermost root that holds the folder: a user folder inside the game's
// folder keeps its writes in itself, even through the game folder's own tree, and a link from it
// into the rest of the game's folder leads no write there, nor becomes a new folder of its own.
TEST_F(DirectoryWin32Test, WritesStayInTheUserFolderInsideTheGameFolder) {
    MakeFolder("data/user/saves");
    MakeFolder("data/levels");
    fs::create_directory_symlink(mFolder / "data/levels", mFolder / "data/user/saves/levels");
    auto data = Folder("data", true);
    auto user = Folder("data/user", true);
    mFileSystem.SetDirectory(FileSysBase::kRootGameData, data.get());
    mFileSystem.SetDirectory(FileSysBase::kRootUser, user.get());
    FileSys_Directory* fromData = data->FindDirectory(String((mFolder / "data/user/saves/").c_str()));
    FileSys_Directory* fromUser = user->FindDirectory(String((mFolder / "data/user/saves/").c_str()));
    ASSERT_NE(fromData, nullptr);
    ASSERT_NE(fromUser, nullptr);
    // Made after the folders mounted: asked for as a new sub-folder, it is not one of the user's.
    fs::create_directory_symlink(mFolder / "data/levels", mFolder / "data/user/saves/maps");
    for (FileSys_Directory* saves : {fromData, fromUser}) {
        SCOPED_TRACE(saves == fromData ? "the game folder's tree" : "the user folder's tree");
        EXPECT_EQ(saves->CreateSubdirectory("maps"), nullptr);
        EXPECT_EQ(saves->OpenFile("levels/made.txt", FileInterface::kModeWrite), nullptr);
        FileInterface* file = saves->OpenFile("slot.txt", FileInterface::kModeWrite);
        EXPECT_NE(file, nullptr);
        FileSysBase::CloseFileGlobal(file);
    }
    EXPECT_TRUE(TreeOf(mFolder / "data/levels").empty());
    EXPECT_TRUE(mFolder.Exists("data/user/saves/slot.txt"));
    const std::string refusal = "FileWin32::Open: \"" + (mFolder / "data/user/saves/levels/made.txt") +
                                "\" is not opened: it leads through a symbolic link out of the folder it is written in";
    EXPECT_EQ(mConsole.LinesOn("FileSystem"),
              (std::vector<ConsoleLine>{{0, "FileSystem", refusal}, {0, "FileSystem", refusal}}));
    mFileSystem.ClearRoots();
}

// Another program's second name (a hard link) of a file elsewhere, planted in the folder: a
// write through the folder would change that file, so it is refused with one line, and so is an
// access change; the file stays as it was.
TEST_F(DirectoryWin32Test, AFileWithOtherNamesIsNeitherWrittenNorChanged) {
    TestTempFolder outside;
    outside.WriteFile("secret.txt", "secret");
    const fs::perms perms = fs::status(outside / "secret.txt").permissions();
    ASSERT_EQ(link((outside / "secret.txt").c_str(), (mFolder / "planted.txt").c_str()), 0);
    auto folder = Folder();
    EXPECT_EQ(folder->OpenFile("planted.txt", FileInterface::kModeWrite), nullptr);
    EXPECT_EQ(folder->OpenFile("planted.txt", FileInterface::kModeAppend), nullptr);
    EXPECT_FALSE(folder->SetFileAccess("planted.txt", FileSys_Directory::kAccessReadable));
    EXPECT_EQ(ReadThrough(*folder, "planted.txt"), "secret");
    EXPECT_EQ(outside.ReadFile("secret.txt"), "secret");
    EXPECT_EQ(fs::status(outside / "secret.txt").permissions(), perms);
    const std::string refusal = "FileWin32::Open: \"" + (mFolder / "planted.txt") +
                                "\" is not opened: it has other names (hard links) that a write would change too";
    EXPECT_EQ(mConsole.LinesOn("FileSystem"),
              (std::vector<ConsoleLine>{{0, "FileSystem", refusal}, {0, "FileSystem", refusal}}));
    // A temporary file renamed over it replaces the name alone, as every writer of the engine does.
    mFolder.WriteFile("planted.tmp", "mine");
    EXPECT_TRUE(folder->ReplaceFile("planted.tmp", "planted.txt"));
    EXPECT_EQ(mFolder.ReadFile("planted.txt"), "mine");
    EXPECT_EQ(outside.ReadFile("secret.txt"), "secret");
}

TEST(DirectoryWin32NameMap, IsTheSymbolToStringMapInstance) {
    MetaClassDescription* description = GetMetaClassDescription<DirectoryWin32::NameMap>();
    EXPECT_EQ(std::string(description->mpTypeInfoName),
              "class Map<class Symbol,class String,struct std::less<class Symbol> >");
    DirectoryWin32::NameMap map;
    EXPECT_EQ(map.GetContainerDataClassDescription(), GetMetaClassDescription<String>());
    const Symbol key("a.txt");
    const String value("A.TXT");
    map.SetElement(0, &key, &value, nullptr);
    EXPECT_EQ(map[key], "A.TXT");
    map.SetElement(0, &key, nullptr, nullptr);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[key], "");
}
