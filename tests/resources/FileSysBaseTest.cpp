#include "resources/FileSysBase.h"

#include "StringComparison.h"
#include "files/FileInterface.h"
#include "meta/MetaStream.h"
#include "platform/PlatformCurrentDirectory.h"
#include "platform/PlatformFile.h"
#include "platform/WindowsError.h"
#include "resources/DirectoryWin32.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/MemoryDirectory.h"
#include "testsupport/StringFile.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Four roots on disk, mounted as start-up mounts them: the user root first, then the game data
// root, then the tool root, the project root last.
class FileSysBaseTest : public testing::Test {
protected:
    void SetUp() override {
        WindowsError::SetLast(0);
        for (const char* name : {"user", "project", "data", "tool"})
            fs::create_directory(mFolder / name);
        mUser = std::make_unique<DirectoryWin32>(String(mFolder / "user/"), true);
        mProject = std::make_unique<DirectoryWin32>(String(mFolder / "project/"), true);
        mData = std::make_unique<DirectoryWin32>(String(mFolder / "data/"), true);
        mTool = std::make_unique<DirectoryWin32>(String(mFolder / "tool/"), true);
        mUser->SetFlagsRecursive(FileSys_Directory::kFlagUserStorage);
        mData->SetFlagsRecursive(FileSys_Directory::kFlagRemovableMedia);
        mFileSystem.SetDirectory(FileSysBase::kRootUser, mUser.get());
        mFileSystem.SetDirectory(FileSysBase::kRootProject, mProject.get());
        mFileSystem.SetDirectory(FileSysBase::kRootGameData, mData.get());
        mFileSystem.SetDirectory(FileSysBase::kRootTool, mTool.get());
        mFileSystem.AddDirectory(mTool.get(), true);
        mFileSystem.AddDirectory(mData.get(), true);
        mFileSystem.AddDirectory(mUser.get(), true);
        mFileSystem.AddDirectory(mProject.get(), false);
        mConsole.Clear();
    }

    std::string ReadAll(FileInterface* file) {
        std::string bytes(file->GetSize(), '\0');
        bytes.resize(file->Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
        return bytes;
    }
    // The contents of a file opened through the file system, "<null>" when it does not open.
    std::string ReadThrough(const String& name, int where = FileSysBase::kOpenAnywhere) {
        FileInterface* file = mFileSystem.OpenFile(name, FileInterface::kModeRead, where);
        if (file == nullptr)
            return "<null>";
        std::string bytes = ReadAll(file);
        EXPECT_TRUE(FileSysBase::CloseFileGlobal(file));
        return bytes;
    }
    bool WriteThrough(const String& name, const std::string& bytes) {
        FileInterface* file = mFileSystem.OpenFile(name, FileInterface::kModeWrite);
        if (file == nullptr)
            return false;
        const bool written = file->Write(bytes.data(), static_cast<uint32_t>(bytes.size())) == bytes.size();
        return FileSysBase::CloseFileGlobal(file) && written;
    }

    TestTempFolder mFolder;
    ConsoleRecorder mConsole;
    FileSysBase mFileSystem;
    std::unique_ptr<DirectoryWin32> mUser, mProject, mData, mTool;
};

} // namespace

TEST(FileSysBaseRoots, SetDirectoryLogsEachRootsLabelAndNullClearsQuietly) {
    ConsoleRecorder console;
    FileSysBase fileSystem;
    EXPECT_EQ(FileSysBase::Get(), &fileSystem);
    const char* labels[] = {
        "User directory is: ", "Project directory is: ", "Game Data directory is: ", "Tool directory is: "};
    MemoryDirectory directory("/games/x/");
    for (int number = 0; number < FileSysBase::kRootCount; ++number) {
        SCOPED_TRACE(number);
        console.Clear();
        EXPECT_TRUE(fileSystem.SetDirectory(number, &directory));
        EXPECT_EQ(console.Lines(), (std::vector<ConsoleLine>{{1, "", std::string(labels[number]) + "/games/x/"}}));
        EXPECT_EQ(fileSystem.GetDirectoryPath(number), "/games/x/");
        console.Clear();
        EXPECT_TRUE(fileSystem.SetDirectory(number, nullptr));
        EXPECT_TRUE(console.Lines().empty());
        EXPECT_EQ(fileSystem.GetDirectory(number), nullptr);
        EXPECT_EQ(fileSystem.GetDirectoryPath(number), "");
    }
    EXPECT_EQ(fileSystem.GetDirectory(4), nullptr);
    EXPECT_EQ(fileSystem.GetDirectory(-1), nullptr);
}

TEST(FileSysBaseRoots, TheProcessPointerFollowsTheObjectsLife) {
    {
        FileSysBase fileSystem;
        EXPECT_EQ(FileSysBase::Get(), &fileSystem);
    }
    EXPECT_EQ(FileSysBase::Get(), nullptr);
}

TEST(FileSysBaseSearchList, ADirectoryOrAPathIsMountedOnce) {
    ConsoleRecorder console;
    FileSysBase fileSystem;
    MemoryDirectory first("/games/x/"), samePath("/GAMES\\X"), other("/games/y/");
    EXPECT_TRUE(fileSystem.AddDirectory(&first, false));
    EXPECT_FALSE(fileSystem.AddDirectory(&first, true));
    EXPECT_FALSE(fileSystem.AddDirectory(&samePath, true));
    EXPECT_TRUE(fileSystem.AddDirectory(&other, true));
    EXPECT_FALSE(fileSystem.AddDirectory(nullptr, true));
    EXPECT_EQ(fileSystem.GetMountedCount(), 2);
    EXPECT_EQ(fileSystem.GetMountedHead(), &other);

    // Removing what is not mounted says nothing.
    fileSystem.RemoveDirectoryA(&samePath);
    EXPECT_TRUE(console.Lines().empty());
    fileSystem.RemoveDirectoryA(&first);
    EXPECT_EQ(console.Lines(),
              (std::vector<ConsoleLine>{{1, "FileSystem", "FileSysBase::RemoveDirectoryA: Removing -: /games/x/"}}));
    EXPECT_EQ(fileSystem.GetMountedCount(), 1);
    fileSystem.RemoveDirectoryA(&other);
}

TEST(FileSysBaseSearchList, TheDestructorUnlinksWithoutDestroyingSoANewOneCanMount) {
    MemoryDirectory a("/a/"), b("/b/");
    {
        FileSysBase first;
        first.AddDirectory(&a, false);
        first.AddDirectory(&b, false);
    }
    FileSysBase second;
    EXPECT_TRUE(second.AddDirectory(&b, false));
    EXPECT_TRUE(second.AddDirectory(&a, false));
    EXPECT_EQ(second.GetMountedHead(), &b);
    EXPECT_EQ(second.GetMountedCount(), 2);
}

TEST(FileSysBaseSearchList, FileExistsWithAnEmptyNameAsksNoDirectory) {
    FileSysBase fileSystem;
    MemoryDirectory directory("/d/", {{"x.txt", "x"}});
    fileSystem.AddDirectory(&directory, false);
    EXPECT_FALSE(fileSystem.FileExists(""));
    EXPECT_EQ(directory.mHasFileCalls, 0);
    EXPECT_TRUE(fileSystem.FileExists("X.TXT"));
    EXPECT_FALSE(fileSystem.FileExists("y.txt"));
}

TEST_F(FileSysBaseTest, AFileInTheUserAndGameDataRootsOpensFromTheUserRoot) {
    mFolder.WriteFile("data/shared.prop", "game data");
    mFolder.WriteFile("user/shared.prop", "user");
    mFolder.WriteFile("project/shared.prop", "project");
    mFolder.WriteFile("project/only.prop", "project only");
    EXPECT_EQ(ReadThrough("shared.prop"), "user");
    EXPECT_EQ(mFileSystem.GetCurrentDirectory(), mUser.get());
    EXPECT_EQ(ReadThrough("only.prop"), "project only");
    EXPECT_EQ(mFileSystem.GetCurrentDirectory(), mProject.get());
    EXPECT_EQ(ReadThrough("missing.prop"), "<null>");
    EXPECT_TRUE(mConsole.Lines().empty());
}

TEST_F(FileSysBaseTest, NamesFromDataIgnoreCaseAndNeverLeaveTheRoots) {
    mFolder.WriteFile("data/Data.PROP", "props");
    mFolder.WriteFile("outside.txt", "outside");
    EXPECT_EQ(ReadThrough("data.prop"), "props");
    EXPECT_EQ(ReadThrough("DATA.prop"), "props");
    EXPECT_EQ(ReadThrough("../x"), "<null>");
    EXPECT_EQ(ReadThrough("../outside.txt"), "<null>");
    EXPECT_EQ(ReadThrough("/etc/passwd"), "<null>");
    EXPECT_FALSE(mFileSystem.FileExists("/etc/passwd"));
    EXPECT_TRUE(mConsole.Lines().empty());
}

TEST_F(FileSysBaseTest, AWriteGoesToTheFolderItsPathNamesElseToTheGameDataRoot) {
    EXPECT_TRUE(WriteThrough(String(mFolder / "user/slot.save"), "in user"));
    EXPECT_EQ(mFolder.ReadFile("user/slot.save"), "in user");

    // Folder part not mounted: the bare name lands in the game data root.
    EXPECT_TRUE(WriteThrough("Saves\\game.save", "in data"));
    EXPECT_EQ(mFolder.ReadFile("data/game.save"), "in data");
    EXPECT_EQ(mFileSystem.GetCurrentDirectory(), mData.get());
    EXPECT_TRUE(WriteThrough("../../escape.save", "contained"));
    EXPECT_EQ(mFolder.ReadFile("data/escape.save"), "contained");
    EXPECT_FALSE(fs::exists(mFolder / "../escape.save"));
}

TEST_F(FileSysBaseTest, WithoutAGameDataRootAWriteGoesToTheCurrentDirectoryOrNowhere) {
    mFileSystem.SetDirectory(FileSysBase::kRootGameData, nullptr);
    ASSERT_TRUE(mFileSystem.SetCurrentDirectory(mTool.get()));
    EXPECT_TRUE(WriteThrough("note.txt", "in tool"));
    EXPECT_EQ(mFolder.ReadFile("tool/note.txt"), "in tool");

    mFileSystem.SetCurrentDirectoryDirect(nullptr);
    EXPECT_EQ(mFileSystem.OpenFile("note2.txt", FileInterface::kModeWrite), nullptr);
}

TEST_F(FileSysBaseTest, ReadAndAppendFindExistingFilesOnly) {
    EXPECT_EQ(mFileSystem.OpenFile("log.txt", FileInterface::kModeAppend), nullptr);
    EXPECT_FALSE(mFolder.Exists("data/log.txt"));
    mFolder.WriteFile("tool/log.txt", "one");
    FileInterface* file = mFileSystem.OpenFile("LOG.TXT", FileInterface::kModeAppend);
    ASSERT_NE(file, nullptr);
    file->Write(",two", 4);
    FileSysBase::CloseFileGlobal(file);
    EXPECT_EQ(mFolder.ReadFile("tool/log.txt"), "one,two");
}

TEST_F(FileSysBaseTest, OnlyFromAnArchiveRefusesPlainFolders) {
    mFolder.WriteFile("data/in_folder.lua", "folder");
    EXPECT_EQ(ReadThrough("in_folder.lua", FileSysBase::kOpenFromArchive), "<null>");
    EXPECT_EQ(ReadThrough("in_folder.lua", 3), "folder"); // any other value means anywhere

    MemoryDirectory archive("/packs/data.krarch", {{"in_archive.lua", "archived"}});
    mData->AddChild(&archive, false);
    EXPECT_EQ(ReadThrough("in_archive.lua", FileSysBase::kOpenFromArchive), "archived");
    EXPECT_EQ(ReadThrough("nowhere.lua", FileSysBase::kOpenFromArchive), "<null>");
    mData->RemoveChild(&archive);
}

TEST_F(FileSysBaseTest, OpenFileStdioTakesTheModeFromTheFirstLetter) {
    mFolder.WriteFile("data/s.txt", "stdio");
    struct Case {
        const char* mode;
        bool opens;
    };
    const Case cases[] = {{"r", true},  {"rb", true}, {"r+", true}, {"a", true}, {"w", true},
                          {"x", false}, {"R", false}, {"", false},  {"b", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        mFolder.WriteFile("data/s.txt", "stdio");
        FileInterface* file = mFileSystem.OpenFileStdio("s.txt", c.mode);
        EXPECT_EQ(file != nullptr, c.opens);
        FileSysBase::CloseFileGlobal(file);
    }
    EXPECT_EQ(mFileSystem.OpenFileStdio("s.txt", nullptr), nullptr);
    FileInterface* reader = mFileSystem.OpenFileStdio("s.txt", "rb");
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->IsOpenForRead());
    EXPECT_EQ(ReadAll(reader), "stdio");
    FileSysBase::CloseFileGlobal(reader);
    EXPECT_EQ(mFileSystem.OpenFileStdio(nullptr, "r"), nullptr);
}

TEST(FileSysBaseClose, FilesGoBackToTheirDirectoryOrAreClosedAndDeleted) {
    EXPECT_FALSE(FileSysBase::CloseFileGlobal(nullptr));
    MemoryDirectory directory("/d/", {{"a", "x"}});
    FileInterface* owned = directory.OpenFile("a", FileInterface::kModeRead);
    EXPECT_TRUE(FileSysBase::CloseFileGlobal(owned));
    EXPECT_EQ(directory.mCloseCalls, 1);
    // Without a directory: closed and deleted here (LeakSanitizer checks the delete).
    EXPECT_TRUE(FileSysBase::CloseFileGlobal(new StringFile("loose")));

    Ptr<FileInterface> holder(directory.OpenFile("a", FileInterface::kModeRead));
    EXPECT_TRUE(FileSysBase::CloseFileAndClear(holder));
    EXPECT_FALSE(holder);
    EXPECT_EQ(directory.mCloseCalls, 2);
    EXPECT_FALSE(FileSysBase::CloseFileAndClear(holder));
}

TEST(FileSysBaseStdio, AdaptersMoveSizeTimesCountBytes) {
    StringFile file("0123456789");
    char buffer[8] = {};
    EXPECT_EQ(FileSysBase::FileStdioSeek(&file, 2, FileInterface::kSeekBegin), 2u);
    EXPECT_EQ(FileSysBase::FileStdioRead(buffer, 3, 2, &file), 6u);
    EXPECT_EQ(std::string(buffer, 6), "234567");
    EXPECT_EQ(FileSysBase::FileStdioTell(&file), 8u);
    EXPECT_EQ(FileSysBase::FileStdioWrite("ab", 1, 2, &file), 2u);
    EXPECT_EQ(file.mBytes, "01234567ab");
    // A product beyond 32 bits moves nothing; a null file answers 0.
    EXPECT_EQ(FileSysBase::FileStdioRead(buffer, 0x10000, 0x10000, &file), 0u);
    EXPECT_EQ(FileSysBase::FileStdioWrite(buffer, 0x10000, 0x10001, &file), 0u);
    EXPECT_EQ(FileSysBase::FileStdioRead(buffer, 1, 1, nullptr), 0u);
    EXPECT_EQ(FileSysBase::FileStdioTell(nullptr), 0u);
}

TEST_F(FileSysBaseTest, CanResolvePathAcceptsPathsAndExpandsMountedNames) {
    mFolder.WriteFile("data/known.prop", "k");
    struct Case {
        const char* name;
        bool resolves;
        std::string after;
    };
    const std::string expanded = mFolder / "data/known.prop";
    const Case cases[] = {
        {"", false, ""},
        {"a\\b.prop", true, "a\\b.prop"},
        {"a/b.prop", true, "a/b.prop"},
        {"C:x.prop", true, "C:x.prop"},
        {"C:", false, "C:"},
        {"known.prop", true, expanded},
        {"unknown.prop", false, "unknown.prop"},
        // Only the part before ';' counts as a path; the rest falls through to the lookup.
        {"unknown;b\\c", false, "unknown;b\\c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String name = c.name;
        EXPECT_EQ(mFileSystem.CanResolvePath(&name), c.resolves);
        EXPECT_EQ(name, c.after);
    }
}

TEST_F(FileSysBaseTest, CreateDirectoryMakesTheMissingLevelsBelowAMountedOne) {
    FileSys_Directory* slot = mFileSystem.CreateDirectory(String(mFolder / "user/Saves/Slot1/"));
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(fs::is_directory(mFolder / "user/Saves/Slot1"));
    EXPECT_EQ(slot->GetPath(), mFolder / "user/Saves/Slot1/");
    EXPECT_EQ(slot->GetParent()->GetParent(), mUser.get());
    EXPECT_EQ(slot->GetMediaKind(), 4u);
    EXPECT_EQ(mFileSystem.CreateDirectory(String(mFolder / "USER\\saves\\slot1")), slot);

    EXPECT_EQ(mFileSystem.CreateDirectory(String(mFolder / "elsewhere/x/")), nullptr);
    EXPECT_FALSE(fs::exists(mFolder / "elsewhere"));
    EXPECT_EQ(mFileSystem.CreateDirectory("relative/x/"), nullptr);
    EXPECT_EQ(mFileSystem.CreateDirectory(String(mFolder / "user/../escape/")), nullptr);
    EXPECT_FALSE(fs::exists(mFolder / "escape"));
}

TEST_F(FileSysBaseTest, CreateEmptyFileMakesFoldersAndRefusesAnExistingFile) {
    const String path(mFolder / "user/New/empty.txt");
    EXPECT_TRUE(mFileSystem.CreateEmptyFile(path));
    EXPECT_TRUE(mFolder.Exists("user/New/empty.txt"));
    EXPECT_EQ(fs::file_size(mFolder / "user/New/empty.txt"), 0u);
    EXPECT_FALSE(mFileSystem.CreateEmptyFile(path));
    EXPECT_FALSE(mFileSystem.CreateEmptyFile(String(mFolder / "nowhere/empty.txt")));
}

TEST_F(FileSysBaseTest, MakeParentFoldersStaysWithinTheWritableRoots) {
    EXPECT_TRUE(mFileSystem.MakeParentFolders(String(mFolder / "user/a/b/file.bin")));
    EXPECT_TRUE(fs::is_directory(mFolder / "user/a/b"));
    EXPECT_FALSE(fs::exists(mFolder / "user/a/b/file.bin"));
    EXPECT_TRUE(mFileSystem.MakeParentFolders(String(mFolder / "tool\\c\\d\\")));
    EXPECT_TRUE(fs::is_directory(mFolder / "tool/c/d"));
    EXPECT_TRUE(mFileSystem.MakeParentFolders(String(mFolder / "user")));
    EXPECT_TRUE(mConsole.Lines().empty());

    const std::string outside = mFolder / "other/x/file.bin";
    EXPECT_FALSE(mFileSystem.MakeParentFolders(String(outside)));
    EXPECT_FALSE(mFileSystem.MakeParentFolders(String(mFolder / "data/x/file.bin")));
    EXPECT_FALSE(mFileSystem.MakeParentFolders(String(mFolder / "user/../other/file.bin")));
    EXPECT_FALSE(fs::exists(mFolder / "other"));
    EXPECT_FALSE(fs::exists(mFolder / "data/x"));
    ASSERT_EQ(mConsole.Lines().size(), 3u);
    EXPECT_EQ(mConsole.Lines()[0], (ConsoleLine{0, "FileSystem",
                                                "FileSysBase::MakeParentFolders: \"" + outside +
                                                    "\" lies outside the user, project and tool folders"}));
}

TEST_F(FileSysBaseTest, ExtractFileFromArchiveCopiesAnArchivedFileIntoTheUserOrToolRoot) {
    MemoryDirectory archive("/packs/data.krarch", {{"voice.wav", std::string("RIFF\0data", 9)}, {"empty.txt", ""}});
    mData->AddChild(&archive, false);
    mFolder.WriteFile("data/loose.txt", "loose");

    EXPECT_TRUE(mFileSystem.ExtractFileFromArchive("voice.wav", String(mFolder / "user/out/voice.wav")));
    EXPECT_EQ(mFolder.ReadFile("user/out/voice.wav"), std::string("RIFF\0data", 9));
    EXPECT_TRUE(mFileSystem.ExtractFileFromArchive("VOICE.WAV", String(mFolder / "tool/voice.wav")));
    EXPECT_EQ(mFolder.ReadFile("tool/voice.wav"), std::string("RIFF\0data", 9));
    EXPECT_TRUE(mConsole.Lines().empty());

    // Nothing for a file outside an archive, a missing one or an empty one.
    EXPECT_FALSE(mFileSystem.ExtractFileFromArchive("loose.txt", String(mFolder / "user/loose.txt")));
    EXPECT_FALSE(mFileSystem.ExtractFileFromArchive("missing.txt", String(mFolder / "user/missing.txt")));
    EXPECT_FALSE(mFileSystem.ExtractFileFromArchive("empty.txt", String(mFolder / "user/empty.txt")));
    EXPECT_FALSE(mFolder.Exists("user/loose.txt"));
    EXPECT_FALSE(mFolder.Exists("user/empty.txt"));
    EXPECT_TRUE(mConsole.Lines().empty());

    // Targets elsewhere are refused.
    for (const std::string& target :
         {mFolder / "data/voice.wav", mFolder / "voice.wav", mFolder / "user/../voice.wav", mFolder / "user"}) {
        SCOPED_TRACE(target);
        mConsole.Clear();
        EXPECT_FALSE(mFileSystem.ExtractFileFromArchive("voice.wav", String(target)));
        EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{{0, "FileSystem",
                                                               "FileSysBase::ExtractFileFromArchive: \"" + target +
                                                                   "\" lies outside the user and tool folders"}}));
    }
    EXPECT_FALSE(mFolder.Exists("data/voice.wav"));
    EXPECT_FALSE(mFolder.Exists("voice.wav"));
    EXPECT_EQ(archive.mOpenCalls, archive.mCloseCalls);
    mData->RemoveChild(&archive);
}

TEST_F(FileSysBaseTest, AFailedExtractionLeavesTheOldFile) {
    MemoryDirectory archive("/packs/data.krarch", {{"voice.wav", "new bytes"}});
    mData->AddChild(&archive, false);
    // In the tool root, which is searched after the archive.
    mFolder.WriteFile("tool/voice.wav", "old bytes");
    fs::permissions(mFolder / "tool/voice.wav", fs::perms::owner_read);
    EXPECT_FALSE(mFileSystem.ExtractFileFromArchive("voice.wav", String(mFolder / "tool/voice.wav")));
    EXPECT_EQ(mFolder.ReadFile("tool/voice.wav"), "old bytes");
    const std::vector<ConsoleLine> expected = {
        {0, "FileSystem",
         "FileSysBase::ExtractFileFromArchive: Unable to write \"" + (mFolder / "tool/voice.wav") + "\""},
        {0, "", "WINDOWS ERROR: (5) " + WindowsError::GetText(WindowsError::kErrorAccessDenied)},
    };
    EXPECT_EQ(mConsole.Lines(), expected);
    EXPECT_FALSE(mFolder.Exists("tool/voice.wav.tmp"));

    // A write that fails on the way leaves the old file and no temporary one.
    fs::permissions(mFolder / "tool/voice.wav", fs::perms::owner_read | fs::perms::owner_write);
    PlatformFile::InjectFailures(PlatformFile::eOperationWrite, 1, WindowsError::kErrorDiskFull);
    EXPECT_FALSE(mFileSystem.ExtractFileFromArchive("voice.wav", String(mFolder / "tool/voice.wav")));
    PlatformFile::ClearInjectedFailures();
    EXPECT_EQ(mFolder.ReadFile("tool/voice.wav"), "old bytes");
    EXPECT_FALSE(mFolder.Exists("tool/voice.wav.tmp"));
    mData->RemoveChild(&archive);
}

TEST_F(FileSysBaseTest, FindsRunInTheCurrentDirectory) {
    mFolder.WriteFile("tool/a.txt", "");
    fs::create_directory(mFolder / "tool/sub");
    mFileSystem.SetCurrentDirectoryDirect(nullptr);
    EXPECT_EQ(mFileSystem.FindFirstFile("*.*"), "");
    EXPECT_EQ(mFileSystem.FindFirstDirectory("*.*"), "");
    EXPECT_EQ(mFileSystem.FindNextFile("*.*"), "");
    EXPECT_EQ(mFileSystem.GetCurrentDirectoryPath(), "");

    ASSERT_TRUE(mFileSystem.SetCurrentDirectoryByPath(String(mFolder / "TOOL")));
    EXPECT_EQ(mFileSystem.GetCurrentDirectoryPath(), mFolder / "tool/");
    EXPECT_EQ(mFileSystem.FindFirstFile("*.*"), "a.txt");
    EXPECT_EQ(mFileSystem.FindNextFile("*.*"), "");
    EXPECT_EQ(mFileSystem.FindFirstDirectory("*.*"), mFolder / "tool/sub/");
    EXPECT_EQ(mFileSystem.FindNextDirectory("*.*"), "");

    EXPECT_TRUE(mFileSystem.SetCurrentDirectoryByIndex(FileSysBase::kRootUser));
    EXPECT_EQ(mFileSystem.GetCurrentDirectory(), mUser.get());
    EXPECT_FALSE(mFileSystem.SetCurrentDirectoryByPath("nowhere\\"));
    EXPECT_FALSE(mFileSystem.SetCurrentDirectory(static_cast<FileSys_Directory*>(nullptr)));
    EXPECT_EQ(mFileSystem.GetCurrentDirectory(), mUser.get());
    mFileSystem.ClearRoots();
    EXPECT_EQ(mFileSystem.GetCurrentDirectory(), nullptr);
    EXPECT_EQ(mFileSystem.GetDirectory(FileSysBase::kRootGameData), nullptr);
    EXPECT_FALSE(mFileSystem.SetCurrentDirectoryByIndex(FileSysBase::kRootGameData));
}

TEST_F(FileSysBaseTest, EachThreadHasItsOwnCurrentDirectoryAndNoneOutlivesItsDirectory) {
    auto extra = std::make_unique<DirectoryWin32>(String(mFolder / "tool/"), false);
    ASSERT_TRUE(mFileSystem.SetCurrentDirectory(mUser.get()));

    std::promise<void> set, destroyed;
    std::promise<FileSys_Directory*> before, after;
    std::thread other([&] {
        before.set_value(mFileSystem.GetCurrentDirectory());
        mFileSystem.SetCurrentDirectory(extra.get());
        set.set_value();
        destroyed.get_future().wait();
        after.set_value(mFileSystem.GetCurrentDirectory());
    });
    set.get_future().wait();
    EXPECT_EQ(mFileSystem.GetCurrentDirectory(), mUser.get());
    extra.reset();
    destroyed.set_value();
    other.join();
    EXPECT_EQ(before.get_future().get(), nullptr);
    EXPECT_EQ(after.get_future().get(), nullptr);
    EXPECT_EQ(mFileSystem.GetCurrentDirectory(), mUser.get());
}

TEST_F(FileSysBaseTest, TheRecordedErrorIsTheCallersAndDrivesRetriesOnRemovableMedia) {
    int32_t value = 0;
    EXPECT_EQ(mFileSystem.GetLastError(&value), 0u);
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(mFileSystem.IsDeviceNotReadyError());
    EXPECT_FALSE(mData->ShouldRetryAfterError());

    WindowsError::SetLast(WindowsError::kErrorNotReady);
    EXPECT_FALSE(mFileSystem.IsDeviceNotReadyError()); // only the recorded code counts
    mFileSystem.SetLastError(7);
    EXPECT_EQ(mFileSystem.GetLastError(&value), WindowsError::kErrorNotReady);
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(mFileSystem.IsDeviceNotReadyError());
    EXPECT_TRUE(mData->ShouldRetryAfterError());  // removable media
    EXPECT_FALSE(mUser->ShouldRetryAfterError()); // user storage
    // A search on it is tried a bounded number of times and then given up.
    EXPECT_EQ(mData->FindFirstFile("missing/*.*"), "");

    WindowsError::SetLast(WindowsError::kErrorAccessDenied);
    mFileSystem.SetLastError(0);
    EXPECT_FALSE(mFileSystem.IsDeviceNotReadyError());
}

TEST_F(FileSysBaseTest, OpenFileBySymbolOpensTheFirstHolderAndMakesItCurrent) {
    fs::create_directory(mFolder / "data/music");
    mFolder.WriteFile("data/music/Theme.OGG", "theme");
    ASSERT_TRUE(mData->CreateSubdirectory("music") != nullptr);
    FileInterface* file = mFileSystem.OpenFileBySymbol(Symbol("theme.ogg"), FileInterface::kModeRead);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAll(file), "theme");
    FileSys_Directory* music = mData->FindDirectory("music");
    EXPECT_EQ(file->GetDirectory(), music);
    EXPECT_EQ(mFileSystem.GetCurrentDirectory(), music);
    FileSysBase::CloseFileGlobal(file);

    SymbolLookup lookup;
    lookup.mSymbol = Symbol("THEME.ogg");
    EXPECT_TRUE(mFileSystem.ResolveSymbol(&lookup));
    EXPECT_EQ(lookup.mName, "Theme.OGG");
    EXPECT_EQ(mFileSystem.OpenFileBySymbol(Symbol("none.ogg"), FileInterface::kModeRead), nullptr);
}

TEST_F(FileSysBaseTest, NamedFileOperationsGoToTheHolder) {
    mFolder.WriteFile("tool/t.txt", "tool file");
    EXPECT_EQ(mFileSystem.GetFileAccess("t.txt"), 0x3);
    EXPECT_TRUE(mFileSystem.SetFileAccess("t.txt", FileSys_Directory::kAccessReadable));
    EXPECT_EQ(mFileSystem.GetFileAccess("T.TXT"), 0x2);
    EXPECT_TRUE(mFileSystem.SetFileAccess("t.txt", FileSys_Directory::kAccessWritable));
    FileSys_Directory::FileTimes times;
    EXPECT_TRUE(mFileSystem.GetFileTimes("t.txt", &times));
    EXPECT_FALSE(mFileSystem.IsFileNearReadPosition("t.txt", 0));
    EXPECT_TRUE(mFileSystem.CopyFile("t.txt", "copy.txt"));
    EXPECT_EQ(mFolder.ReadFile("tool/copy.txt"), "tool file");
    EXPECT_TRUE(mFileSystem.DeleteFile("t.txt"));
    EXPECT_FALSE(mFolder.Exists("tool/t.txt"));

    // No holder: nothing happens and nothing is said.
    EXPECT_EQ(mFileSystem.GetFileAccess("t.txt"), 0);
    EXPECT_FALSE(mFileSystem.SetFileAccess("t.txt", 1));
    EXPECT_FALSE(mFileSystem.GetFileTimes("t.txt", &times));
    EXPECT_FALSE(mFileSystem.CopyFile("t.txt", "c.txt"));
    EXPECT_FALSE(mFileSystem.DeleteFile("t.txt"));
    EXPECT_TRUE(mConsole.Lines().empty());
}

TEST_F(FileSysBaseTest, CollectionsWalkTheSearchListInOrder) {
    mFolder.WriteFile("user/Save.LUA", "");
    mFolder.WriteFile("data/save.lua", "");
    mFolder.WriteFile("data/Boot.lua", "");
    mFolder.WriteFile("project/tool.lua", "");
    mFolder.WriteFile("data/readme.txt", "");
    Set<String> names;
    mFileSystem.CollectFileNamesWithExtension(names, "lua");
    EXPECT_EQ(std::vector<String>(names.begin(), names.end()),
              (std::vector<String>{"boot.lua", "save.lua", "tool.lua"}));
    Map<String, String> paths;
    mFileSystem.CollectFilePaths(paths, "*.lua");
    EXPECT_EQ(paths["save.lua"], mFolder / "user/save.lua");
    EXPECT_EQ(paths["boot.lua"], mFolder / "data/boot.lua");
}

TEST_F(FileSysBaseTest, ItIsTheFileSystemTheMetaStreamWritesAndReadsThrough) {
    EXPECT_EQ(GetFileSystemAccess(), &mFileSystem);
    const std::string body = "stream body";
    {
        MetaStream stream;
        ASSERT_TRUE(stream.Open(String(mFolder / "user/Game.PROP"), MetaStream::eModeWrite));
        EXPECT_EQ(stream.GetWriteDirectory(), mFolder / "user/");
        stream.WriteData(body.data(), static_cast<uint32_t>(body.size()));
        ASSERT_TRUE(stream.Close());
    }
    EXPECT_TRUE(mFolder.Exists("user/Game.PROP"));
    EXPECT_FALSE(mFolder.Exists("user/Game.PROP.tmp"));

    MetaStream reader;
    ASSERT_TRUE(reader.Open("game.prop", MetaStream::eModeRead));
    std::string read(body.size(), '\0');
    EXPECT_EQ(reader.ReadData(read.data(), static_cast<uint32_t>(read.size())), body.size());
    EXPECT_EQ(read, body);
    EXPECT_EQ(reader.GetFullName(), mFolder / "user/game.prop");
    EXPECT_TRUE(reader.Close());
    EXPECT_TRUE(mConsole.Lines().empty());

    // Through the interface, directories are the mounted ones.
    FileSystemAccess* access = &mFileSystem;
    EXPECT_EQ(access->FindDirectory(String(mFolder / "TOOL\\")), mTool.get());
    EXPECT_TRUE(access->SetCurrentDirectory(static_cast<FileSystemAccess::Directory*>(mTool.get())));
    EXPECT_EQ(access->GetCurrentDirectoryPath(), mFolder / "tool/");
    EXPECT_FALSE(access->SetCurrentDirectory(static_cast<FileSystemAccess::Directory*>(nullptr)));
}

TEST(FileSysBaseRoots, ItInstallsItselfAsTheFileSystemAccessForItsLife) {
    EXPECT_EQ(GetFileSystemAccess(), nullptr);
    {
        FileSysBase fileSystem;
        EXPECT_EQ(GetFileSystemAccess(), &fileSystem);
    }
    EXPECT_EQ(GetFileSystemAccess(), nullptr);
}

TEST_F(FileSysBaseTest, FilesAddedRemovedOrRenamedInMountedFoldersAreSeenAtTheNextLookup) {
    // The folders keep indices of their names between lookups; every change must still show.
    EXPECT_EQ(mFileSystem.FindDirectoryForFile("later.prop"), nullptr);
    mFolder.WriteFile("project/Later.PROP", "p");
    EXPECT_EQ(mFileSystem.FindDirectoryForFile("later.prop"), mProject.get());
    mFolder.WriteFile("data/LATER.prop", "d");
    EXPECT_EQ(mFileSystem.FindDirectoryForFile("Later.Prop"), mData.get());
    EXPECT_EQ(ReadThrough("later.prop"), "d");
    fs::rename(mFolder / "data/LATER.prop", mFolder / "data/Renamed.prop");
    EXPECT_EQ(mFileSystem.FindDirectoryForFile("later.prop"), mProject.get());
    EXPECT_EQ(mFileSystem.FindDirectoryForFile("renamed.PROP"), mData.get());
    fs::remove(mFolder / "project/Later.PROP");
    EXPECT_FALSE(mFileSystem.FileExists("later.prop"));
    EXPECT_FALSE(mProject->HasFile("later.prop"));
    EXPECT_TRUE(mData->HasFile("RENAMED.prop"));
}

namespace {

// A name from a script goes nowhere but below the roots, whatever its use.
TEST_F(FileSysBaseTest, ScriptPathsThatCouldLeaveTheRootsAreRefused) {
    mFolder.WriteFile("data/ok.txt", "x");
    const char* refused[] = {"",
                             "/etc/passwd",
                             "\\\\server\\share",
                             "C:x",
                             "c:\\windows",
                             "../ok.txt",
                             "..",
                             "a/../../x",
                             "data\\..\\..\\x",
                             "sub/..",
                             "/"};
    for (const char* name : refused) {
        for (auto use : {FileSysBase::eScriptPathRead, FileSysBase::eScriptPathWrite}) {
            SCOPED_TRACE(std::string(name) + (use == FileSysBase::eScriptPathRead ? " read" : " write"));
            std::string disk = "untouched";
            String why;
            EXPECT_FALSE(mFileSystem.ResolveScriptPath(String(name), use, &disk, &why));
            EXPECT_EQ(why, "the path must be relative, without a drive or \"..\"");
            EXPECT_EQ(disk, "untouched");
        }
    }
    std::string disk;
    String why;
    EXPECT_FALSE(mFileSystem.ResolveScriptPath(String("ok\0.txt", 7), FileSysBase::eScriptPathRead, &disk, &why));
}

TEST_F(FileSysBaseTest, ScriptReadsFindTheFileInAnyRootAndWritesStayInTheUserRoot) {
    mFolder.WriteFile("data/Level.txt", "data");
    mFolder.WriteFile("tool/tool.txt", "tool");
    mFolder.WriteFile("user/both.txt", "user");
    mFolder.WriteFile("data/both.txt", "data");
    fs::create_directory(mFolder / "user/saves");
    const std::string root = mFolder.Path();
    struct Case {
        const char* mpName;
        FileSysBase::ScriptPathUse meUse;
        const char* mpDisk; // below the temporary folder; null when refused
        const char* mpWhy;
    };
    const Case cases[] = {
        {"level.TXT", FileSysBase::eScriptPathRead, "/data/Level.txt", ""},
        {"tool.txt", FileSysBase::eScriptPathRead, "/tool/tool.txt", ""},
        {"both.txt", FileSysBase::eScriptPathRead, "/user/both.txt", ""},
        {"missing.txt", FileSysBase::eScriptPathRead, nullptr, "No such file or directory"},
        // A write never lands beside the game's files, even on a name only they hold.
        {"Level.txt", FileSysBase::eScriptPathWrite, "/user/Level.txt", ""},
        {"saves\\slot1.sav", FileSysBase::eScriptPathWrite, "/user/saves/slot1.sav", ""},
        {"nofolder/x.sav", FileSysBase::eScriptPathWrite, nullptr, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        std::string disk;
        String why;
        EXPECT_EQ(mFileSystem.ResolveScriptPath(String(c.mpName), c.meUse, &disk, &why), c.mpDisk != nullptr);
        if (c.mpDisk != nullptr) {
            EXPECT_EQ(disk, root + c.mpDisk);
        }
        EXPECT_EQ(why, c.mpWhy);
    }
}

TEST_F(FileSysBaseTest, ScriptWritesReachTheGameDataRootOnlyInToolMode) {
    fs::create_directory(mFolder / "data/maps");
    std::string disk;
    String why;
    EXPECT_FALSE(mFileSystem.ResolveScriptPath(String("maps/new.map"), FileSysBase::eScriptPathWrite, &disk, &why));
    FileSysBase::SetScriptToolMode(true);
    const bool resolved =
        mFileSystem.ResolveScriptPath(String("maps/new.map"), FileSysBase::eScriptPathWrite, &disk, &why);
    FileSysBase::SetScriptToolMode(false);
    EXPECT_TRUE(resolved);
    EXPECT_EQ(disk, mFolder.Path() + "/data/maps/new.map");

    // Without a user root there is nowhere to write.
    mFileSystem.SetDirectory(FileSysBase::kRootUser, nullptr);
    EXPECT_FALSE(mFileSystem.ResolveScriptPath(String("x.txt"), FileSysBase::eScriptPathWrite, &disk, &why));
    EXPECT_EQ(why, "there is no user folder to write in");
}

TEST_F(FileSysBaseTest, ScriptNamesAreRefusedWhenTheyCouldLeaveTheRootsOrAreNewPatterns) {
    struct Case {
        const char* mpName;
        bool mbCreating;
        const char* mpWhy; // "" when allowed
    };
    const char* kLeaves = "the path must be relative, without a drive or \"..\"";
    const Case cases[] = {
        {"Saves\\First.save", true, ""},
        {"a.b.c", true, ""},
        {"*.save", false, ""},
        {"*.save", true, "a new file's name cannot hold '*' or '?'"},
        {"Slot?.save", true, "a new file's name cannot hold '*' or '?'"},
        {"..\\..\\x", false, kLeaves},
        {"..\\..\\x", true, kLeaves},
        {"/etc/passwd", false, kLeaves},
        {"C:\\x.txt", false, kLeaves},
        {"a/../b", true, kLeaves},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mpName) + (c.mbCreating ? " creating" : ""));
        String why;
        EXPECT_EQ(FileSysBase::CheckScriptName(String(c.mpName), c.mbCreating, &why), *c.mpWhy == '\0');
        EXPECT_EQ(why, c.mpWhy);
    }
}

TEST_F(FileSysBaseTest, ScriptsChangeFilesOnlyInTheUserFolderAndTheGameFolderInToolMode) {
    fs::create_directories(mFolder / "user/Saves");
    fs::create_directories(mFolder / "data/Maps");
    FileSys_Directory* saves = mFileSystem.CreateDirectory(String(mFolder.Path() + "/user/Saves"));
    FileSys_Directory* maps = mFileSystem.CreateDirectory(String(mFolder.Path() + "/data/Maps"));
    ASSERT_NE(saves, nullptr);
    ASSERT_NE(maps, nullptr);
    MemoryDirectory memory("/games/x/");
    EXPECT_TRUE(mFileSystem.IsScriptWritableDirectory(mUser.get()));
    EXPECT_TRUE(mFileSystem.IsScriptWritableDirectory(saves));
    EXPECT_FALSE(mFileSystem.IsScriptWritableDirectory(mData.get()));
    EXPECT_FALSE(mFileSystem.IsScriptWritableDirectory(maps));
    EXPECT_FALSE(mFileSystem.IsScriptWritableDirectory(mProject.get()));
    EXPECT_FALSE(mFileSystem.IsScriptWritableDirectory(&memory));
    EXPECT_FALSE(mFileSystem.IsScriptWritableDirectory(nullptr));
    EXPECT_EQ(mFileSystem.GetScriptWriteRoot(), mFolder.Path() + "/user");
    FileSysBase::SetScriptToolMode(true);
    const bool mapsInToolMode = mFileSystem.IsScriptWritableDirectory(maps);
    const bool projectInToolMode = mFileSystem.IsScriptWritableDirectory(mProject.get());
    mFileSystem.SetDirectory(FileSysBase::kRootUser, nullptr);
    const std::string toolRoot = mFileSystem.GetScriptWriteRoot();
    FileSysBase::SetScriptToolMode(false);
    EXPECT_TRUE(mapsInToolMode);
    EXPECT_FALSE(projectInToolMode);
    EXPECT_EQ(toolRoot, mFolder.Path() + "/data");
    EXPECT_EQ(mFileSystem.GetScriptWriteRoot(), "");
}

TEST_F(FileSysBaseTest, TheScriptWorkingFolderEntersOnlyFoldersOfTheInstallTree) {
    fs::create_directories(mFolder / "data/Scripts/Sub");
    mFolder.WriteFile("data/Scripts/Menu.lua", "x");
    mFolder.WriteFile("user/mine.txt", "x");
    const std::string data = mFolder.Path() + "/data";
    EXPECT_EQ(mFileSystem.GetScriptWorkingFolder(), data);
    struct Case {
        std::string mPath;
        std::string mWhy;        // "" when entered
        std::string mFolderThen; // the working folder afterwards
    };
    const std::string kLeaves = "the path must be relative, without a drive or \"..\"";
    const std::string kOutside = "only folders of the game's install tree can be entered";
    const std::vector<Case> cases = {
        {"scripts", "", data + "/Scripts"},
        {"SUB\\", "", data + "/Scripts/Sub"},
        {"..", kLeaves, data + "/Scripts/Sub"},
        {"missing", "No such file or directory", data + "/Scripts/Sub"},
        {mFolder.Path() + "/user", kOutside, data + "/Scripts/Sub"},
        {"/etc", kOutside, data + "/Scripts/Sub"},
        {mFolder.Path() + "/data/../user", kOutside, data + "/Scripts/Sub"},
        {mFolder.Path() + "/project", "", mFolder.Path() + "/project"},
        {data, "", data},
        {data + "/Scripts/Menu.lua", "No such file or directory", data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mPath);
        String why;
        EXPECT_EQ(mFileSystem.SetScriptWorkingFolder(String(c.mPath), &why), c.mWhy.empty());
        EXPECT_EQ(why, c.mWhy);
        EXPECT_EQ(mFileSystem.GetScriptWorkingFolder(), c.mFolderThen);
    }
    // Names are looked up from it, patterns too, and never above it.
    EXPECT_TRUE(mFileSystem.ScriptWorkingPathExists(String("Scripts\\menu.LUA")));
    EXPECT_TRUE(mFileSystem.ScriptWorkingPathExists(String("scripts/*.lua")));
    EXPECT_TRUE(mFileSystem.ScriptWorkingPathExists(String("Scripts")));
    EXPECT_FALSE(mFileSystem.ScriptWorkingPathExists(String("scripts/*.txt")));
    EXPECT_FALSE(mFileSystem.ScriptWorkingPathExists(String("../user/mine.txt")));
    EXPECT_FALSE(mFileSystem.ScriptWorkingPathExists(String("")));
}

} // namespace
