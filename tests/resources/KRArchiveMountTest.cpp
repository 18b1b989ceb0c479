// Archives mounted from folders on disk, reached through the file system, and global archives.
#include "resources/KRArchive.h"

#include "StringComparison.h"
#include "files/FileInterface.h"
#include "meta/MetaStream.h"
#include "platform/WindowsError.h"
#include "resources/DirectoryWin32.h"
#include "resources/FileSysBase.h"
#include "resources/ResourcesHooks.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/KRArchiveWriter.h"
#include "testsupport/TestTempFolder.h"
#include "testsupport/ZipBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string ArchiveOf(const std::vector<std::pair<std::string, std::string>>& files, bool chunked = false) {
    KRArchiveWriter writer;
    writer.mbChunked = chunked;
    for (const auto& [name, bytes] : files)
        writer.AddFile(name, bytes);
    return writer.Build();
}

// What a lookup of a bare name answers by definition: the mounted list front to back, each
// directory searching itself and what it holds as it does.
FileSys_Directory* WalkTheMountedTree(FileSysBase& fileSystem, const String& name) {
    for (FileSys_Directory* mounted = fileSystem.GetMountedHead(); mounted != nullptr;
         mounted = LinkedList<FileSys_Directory, 0>::Next(mounted)) {
        if (FileSys_Directory* holder = mounted->FindDirectoryForFile(name))
            return holder;
    }
    return nullptr;
}

// A game data root on disk, mounted as start-up mounts it, with archives mounted by the
// archive mounter.
class KRArchiveMount : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(mFolder / "data");
        InstallResourcesHooks();
    }
    void TearDown() override {
        KRArchive::ReleaseGlobalArchives();
        SetResourcesHooks(mPreviousHooks);
    }
    const ResourcesHooks mPreviousHooks = GetResourcesHooks();
    // Mounts the data root (after the files are written) and clears the console.
    void MountData() {
        mData = std::make_unique<DirectoryWin32>(DataPath(), true);
        mFileSystem.SetDirectory(FileSysBase::kRootGameData, mData.get());
        mFileSystem.AddDirectory(mData.get(), true);
        mData->MountArchives();
    }
    String DataPath() const { return String(mFolder / "data/"); }
    std::string ReadThrough(const String& name) {
        FileInterface* file = mFileSystem.OpenFile(name, FileInterface::kModeRead);
        if (file == nullptr)
            return "<null>";
        std::string bytes(file->GetSize(), '\0');
        bytes.resize(file->Read(bytes.data(), file->GetSize()));
        EXPECT_TRUE(FileSysBase::CloseFileGlobal(file));
        return bytes;
    }
    std::vector<ConsoleLine> LinesWithout(int level) const {
        std::vector<ConsoleLine> lines;
        for (const ConsoleLine& line : mConsole.Lines()) {
            if (line.level != level)
                lines.push_back(line);
        }
        return lines;
    }

    TestTempFolder mFolder;
    ConsoleRecorder mConsole;
    FileSysBase mFileSystem;
    std::unique_ptr<DirectoryWin32> mData;
};

TEST_F(KRArchiveMount, ArchivesInAFolderAreMountedOnceAndOpenThroughTheFileSystem) {
    mFolder.WriteFile("data/pack.krarch", ArchiveOf({{"scene.txt", "from the pack"}}));
    std::filesystem::create_directory(mFolder / "data/sub");
    mFolder.WriteFile("data/sub/more.krarch", ArchiveOf({{"voice.txt", "from the sub-folder pack"}}, true));
    MountData();
    mData->MountArchives();

    ASSERT_EQ(mData->GetChildCount(), 2);
    auto* pack = dynamic_cast<KRArchive*>(mData->GetChild(0));
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->GetPath(), mFolder / "data/pack.krarch\\");
    ASSERT_EQ(mData->GetChild(1)->GetChildCount(), 1);
    EXPECT_EQ(ReadThrough("SCENE.txt"), "from the pack");
    EXPECT_EQ(ReadThrough("voice.txt"), "from the sub-folder pack");
    EXPECT_EQ(mFileSystem.GetCurrentDirectory(), mData->GetChild(1)->GetChild(0));
    EXPECT_EQ(ReadThrough("missing.txt"), "<null>");
    FileInterface* inArchive =
        mFileSystem.OpenFile("scene.txt", FileInterface::kModeRead, FileSysBase::kOpenFromArchive);
    EXPECT_NE(inArchive, nullptr);
    FileSysBase::CloseFileGlobal(inArchive);
}

// The bare file name would find the first folder's archive file for both.
TEST_F(KRArchiveMount, ArchivesOfOneFileNameInTwoFoldersEachReadTheirOwnFile) {
    mFolder.WriteFile("data/pack.krarch", ArchiveOf({{"top.txt", "from the top pack"}}));
    std::filesystem::create_directory(mFolder / "data/sub");
    mFolder.WriteFile("data/sub/pack.krarch", ArchiveOf({{"sub.txt", "from the sub-folder pack"}}, true));
    MountData();

    EXPECT_EQ(ReadThrough("top.txt"), "from the top pack");
    EXPECT_EQ(ReadThrough("sub.txt"), "from the sub-folder pack");
    auto* sub = dynamic_cast<KRArchive*>(mData->GetChild(1)->GetChild(0));
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->IsChunked());
    for (const ConsoleLine& line : mConsole.Lines())
        EXPECT_NE(line.level, 0) << line;
}

TEST_F(KRArchiveMount, AMetaStreamOpenedByNameReadsAnEntryOfAMountedArchive) {
    const std::string body = "a stream body inside an archive";
    MountData();
    {
        MetaStream stream;
        ASSERT_TRUE(stream.Open(String(mFolder / "data/written.prop"), MetaStream::eModeWrite));
        stream.WriteData(body.data(), static_cast<uint32_t>(body.size()));
        ASSERT_TRUE(stream.Close());
    }
    const std::string streamBytes = mFolder.ReadFile("data/written.prop");
    std::filesystem::remove(mFolder / "data/written.prop");
    mFolder.WriteFile("data/props.krarch", ArchiveOf({{"other.prop", "x"}, {"game.prop", streamBytes}}, true));
    mData->MountArchives();

    MetaStream reader;
    ASSERT_TRUE(reader.Open("Game.prop", MetaStream::eModeRead));
    std::string read(body.size(), '\0');
    EXPECT_EQ(reader.ReadData(read.data(), static_cast<uint32_t>(read.size())), body.size());
    EXPECT_EQ(read, body);
    EXPECT_EQ(reader.GetFullName(), mFolder / "data/props.krarch\\Game.prop");
    EXPECT_TRUE(reader.Close());
}

TEST_F(KRArchiveMount, AGlobalArchiveBecomesTheParentOfArchivesNamedWithItsSuffix) {
    std::filesystem::create_directory(mFolder / "data/global");
    mFolder.WriteFile("data/global/global_english.krarch", ArchiveOf({{"shared.txt", "from global"}}));
    mFolder.WriteFile("data/data_english.krarch", ArchiveOf({{"own.txt", "own"}}));
    mFolder.WriteFile("data/data.krarch", ArchiveOf({{"plain.txt", "plain"}}));
    mData = std::make_unique<DirectoryWin32>(DataPath(), false);
    mFileSystem.SetDirectory(FileSysBase::kRootGameData, mData.get());
    mFileSystem.AddDirectory(mData.get(), true);
    mConsole.Clear();

    // Messages name paths with '/' only.
    const String globalPath = DataPath() + "global/";
    std::unique_ptr<FileSys_Directory> kept = KRArchive::InitGlobalArchives(DataPath());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(mFileSystem.GetMountedHead(), kept.get());
    EXPECT_EQ(mConsole.Lines(),
              (std::vector<ConsoleLine>{
                  {1, "", "InitGlobalArchives: path is " + std::string(globalPath)},
                  {0, "", "Found global archive: global_english.krarch"},
                  {2, "", "Looking for globals for " + std::string(globalPath) + "global_english.krarch"},
                  {0, "", "Found global archives...adding global directory"},
              }));

    mConsole.Clear();
    mData->MountArchives();
    EXPECT_EQ(mConsole.Lines(),
              (std::vector<ConsoleLine>{
                  {2, "", "Looking for globals for " + std::string(DataPath()) + "data.krarch"},
                  {0, "", "Checking global archive with suffix _english.krarch..."},
                  {2, "", "Looking for globals for " + std::string(DataPath()) + "data_english.krarch"},
                  {0, "", "Checking global archive with suffix _english.krarch..."},
                  {0, "", "Match! Setting as parent..."},
              }));
    auto* plain = dynamic_cast<KRArchive*>(mData->GetChild(0));
    auto* english = dynamic_cast<KRArchive*>(mData->GetChild(1));
    ASSERT_TRUE(plain != nullptr && english != nullptr);
    EXPECT_EQ(plain->GetParentArchive(), nullptr);
    ASSERT_NE(english->GetParentArchive(), nullptr);
    EXPECT_TRUE(english->GetParentArchive()->IsGlobal());

    // Lookups fall through to the parent.
    EXPECT_EQ(ReadThrough("shared.txt"), "from global");
    EXPECT_EQ(mFileSystem.FindDirectoryForFile("shared.txt"), english);
    EXPECT_EQ(plain->FindDirectoryForFile("shared.txt"), nullptr);
    std::vector<std::string> names;
    for (String name = english->FindFirstFile("*.txt"); !name.empty(); name = english->FindNextFile("*.txt"))
        names.push_back(std::string(name));
    EXPECT_EQ(names, (std::vector<std::string>{"own.txt", "shared.txt"}));
    String expanded = "SHARED.*";
    EXPECT_TRUE(english->ExpandPath(&expanded));
    EXPECT_EQ(expanded, "shared.txt");

    KRArchive::ReleaseGlobalArchives();
    EXPECT_EQ(english->GetParentArchive(), nullptr);
    EXPECT_EQ(ReadThrough("shared.txt"), "<null>");
    EXPECT_EQ(ReadThrough("own.txt"), "own");

    mConsole.Clear();
    mFileSystem.RemoveDirectoryA(kept.get());
    EXPECT_EQ(mConsole.Lines(),
              (std::vector<ConsoleLine>{
                  {1, "FileSystem", "FileSysBase::RemoveDirectoryA: Removing -: " + std::string(globalPath)}}));
}

TEST_F(KRArchiveMount, AGlobalArchiveNamedGlobalAloneIsEveryArchivesParent) {
    std::filesystem::create_directory(mFolder / "data/global");
    mFolder.WriteFile("data/global/global.krarch", ArchiveOf({{"shared.txt", "from global"}}));
    mFolder.WriteFile("data/data_english.krarch", ArchiveOf({{"own.txt", "own"}}));
    mFolder.WriteFile("data/data.krarch", ArchiveOf({{"plain.txt", "plain"}}));
    mData = std::make_unique<DirectoryWin32>(DataPath(), false);
    mFileSystem.SetDirectory(FileSysBase::kRootGameData, mData.get());
    mFileSystem.AddDirectory(mData.get(), true);
    std::unique_ptr<FileSys_Directory> kept = KRArchive::InitGlobalArchives(DataPath());
    mConsole.Clear();
    mData->MountArchives();

    for (int i = 0; i < 2; ++i) {
        auto* archive = dynamic_cast<KRArchive*>(mData->GetChild(i));
        ASSERT_NE(archive, nullptr);
        ASSERT_NE(archive->GetParentArchive(), nullptr);
        EXPECT_EQ(archive->GetParentArchive()->GetStoredPath(), DataPath() + "global\\global.krarch");
    }
    EXPECT_EQ(LinesWithout(2), (std::vector<ConsoleLine>{
                                   {0, "", "Checking global archive with suffix .krarch..."},
                                   {0, "", "Match! Setting as parent..."},
                                   {0, "", "Checking global archive with suffix .krarch..."},
                                   {0, "", "Match! Setting as parent..."},
                               }));
}

TEST_F(KRArchiveMount, WithoutGlobalArchivesTheFolderIsDropped) {
    MountData();
    const int mounted = mFileSystem.GetMountedCount();
    mConsole.Clear();
    EXPECT_EQ(KRArchive::InitGlobalArchives(DataPath()), nullptr);
    EXPECT_EQ(mFileSystem.GetMountedCount(), mounted);
    // Messages name paths with '/' only.
    const std::string path = std::string(DataPath()) + "global/";
    EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{
                                    {1, "", "InitGlobalArchives: path is " + path},
                                    {1, "", "No global archives found"},
                                    {1, "FileSystem", "FileSysBase::RemoveDirectoryA: Removing -: " + path},
                                }));
}

} // namespace

TEST_F(KRArchiveMount, BareNamesAreFoundAsAWalkOfTheMountedTreeFindsThemThroughEveryChange) {
    // The data folder holds a loose file, an archive and a zip that hold it too and names of
    // their own; a second folder mounted behind it shares some names.
    mFolder.WriteFile("data/Loose.txt", "loose");
    mFolder.WriteFile("data/pack.krarch", ArchiveOf({{"loose.txt", "a"}, {"packed.txt", "a"}, {"shared.txt", "a"}}));
    ZipBuilder zip;
    zip.Add("Zipped.TXT", "z");
    zip.Add("loose.txt", "z");
    zip.Add("packed.txt", "z");
    mFolder.WriteFile("data/pack.zip", zip.Build());
    std::filesystem::create_directory(mFolder / "more");
    mFolder.WriteFile("more/Shared.txt", "m");
    mFolder.WriteFile("more/Only.txt", "m");
    mFolder.WriteFile("more/LOOSE.TXT", "m");
    MountData();
    auto more = std::make_unique<DirectoryWin32>(String(mFolder / "more/"), true);
    ASSERT_TRUE(mFileSystem.AddDirectory(more.get(), false));
    ASSERT_EQ(mData->GetChildCount(), 2);

    const char* const names[] = {"loose.txt", "LOOSE.TXT", "Packed.txt",  "zipped.txt", "shared.txt",
                                 "ONLY.txt",  "later.txt", "missing.txt", "more"};
    auto expectTheWalksAnswers = [&](const char* state) {
        SCOPED_TRACE(state);
        // Otherwise the first lookups after a change may walk instead.
        mFileSystem.UpdateNameIndex();
        for (const char* name : names) {
            SCOPED_TRACE(name);
            // The walk's holder, the current directory it leaves and the error it records.
            mFileSystem.SetCurrentDirectory(mData.get());
            WindowsError::SetLast(0);
            FileSys_Directory* expected = WalkTheMountedTree(mFileSystem, name);
            const FileSys_Directory* expectedCurrent = mFileSystem.GetCurrentDirectory();
            const uint32_t expectedError = WindowsError::GetLast();
            mFileSystem.SetCurrentDirectory(mData.get());
            WindowsError::SetLast(0);
            EXPECT_EQ(mFileSystem.FindDirectoryForFile(name), expected);
            EXPECT_EQ(mFileSystem.GetCurrentDirectory(), expectedCurrent);
            EXPECT_EQ(WindowsError::GetLast(), expectedError);
        }
    };
    expectTheWalksAnswers("as mounted");
    // A loose file beats the archive and the zip beside it; a folder in front beats one behind.
    EXPECT_EQ(mFileSystem.FindDirectoryForFile("LOOSE.txt"), mData.get());
    EXPECT_EQ(mFileSystem.FindDirectoryForFile("shared.txt"), mData->GetChild(0));
    EXPECT_EQ(mFileSystem.FindDirectoryForFile("only.TXT"), more.get());

    mFolder.WriteFile("more/Later.txt", "l");
    expectTheWalksAnswers("a file added behind");
    EXPECT_EQ(mFileSystem.FindDirectoryForFile("later.txt"), more.get());
    mFolder.WriteFile("data/later.TXT", "l");
    expectTheWalksAnswers("the same name added in front");
    EXPECT_EQ(mFileSystem.FindDirectoryForFile("later.txt"), mData.get());
    std::filesystem::remove(mFolder / "data/Loose.txt");
    expectTheWalksAnswers("the loose file removed");
    EXPECT_NE(mFileSystem.FindDirectoryForFile("loose.txt"), mData.get());
    std::filesystem::create_directory(mFolder / "data/More");
    expectTheWalksAnswers("a folder added");
    mData->GetChild(0)->SetDisabled(true, false, "");
    expectTheWalksAnswers("the archive disabled");
    mData->SetDisabled(true, false, "");
    expectTheWalksAnswers("the data folder disabled");
    mData->SetDisabled(false, true, "");
    mFileSystem.RemoveDirectoryA(more.get());
    expectTheWalksAnswers("the second folder unmounted");
    ASSERT_TRUE(mFileSystem.AddDirectory(more.get(), true));
    expectTheWalksAnswers("the second folder mounted in front");
    EXPECT_EQ(mFileSystem.FindDirectoryForFile("shared.txt"), more.get());
    mFileSystem.RemoveDirectoryA(more.get());
}
