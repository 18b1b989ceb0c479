#include "resources/FileSys_Directory.h"

#include "StringComparison.h"
#include "resources/FileSysBase.h"
#include "resources/ResourcesHooks.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/MemoryDirectory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> ChildPaths(const FileSys_Directory& directory) {
    std::vector<std::string> paths;
    for (int i = 0; i < directory.GetChildCount(); ++i)
        paths.emplace_back(directory.GetChild(i)->GetPath());
    return paths;
}

// A small tree: root /g/ with children /g/A/ (holding /g/A/deep/) and /g/B/.
struct Tree {
    Tree()
        : root("/g/", {{"root.txt", "r"}}), a("/g/A/", {{"shared.txt", "from A"}}), deep("/g/A/deep/"),
          b("/g/B/", {{"shared.txt", "from B"}, {"onlyb.txt", "b"}}) {
        root.AddChild(&a, false);
        root.AddChild(&b, false);
        a.AddChild(&deep, false);
    }
    MemoryDirectory root;
    MemoryDirectory a;
    MemoryDirectory deep;
    MemoryDirectory b;
};

} // namespace

TEST(FileSys_Directory, InsertChildOrdersByLowerCasedPathWithEqualKeysInFront) {
    MemoryDirectory parent("C:\\");
    MemoryDirectory upperB("C:\\B\\"), lowerA("C:\\a\\"), upperA("C:\\A\\");
    parent.InsertChild(&upperB);
    parent.InsertChild(&lowerA);
    parent.InsertChild(&upperA);
    EXPECT_EQ(ChildPaths(parent), (std::vector<std::string>{"C:\\A\\", "C:\\a\\", "C:\\B\\"}));

    // The same with the disk's separators.
    MemoryDirectory diskParent("/data/");
    MemoryDirectory diskB("/data/B/"), diska("/data/a/"), diskA("/data/A/");
    diskParent.InsertChild(&diskB);
    diskParent.InsertChild(&diska);
    diskParent.InsertChild(&diskA);
    EXPECT_EQ(ChildPaths(diskParent), (std::vector<std::string>{"/data/A/", "/data/a/", "/data/B/"}));
}

TEST(FileSys_Directory, InsertChildComparesSeparatorsAsBackslashes) {
    // '1' (0x31) lies between '/' (0x2F) and '\' (0x5C): the folder "data1" must come before
    // "data" on either system, as it did where paths used '\'. An archive file beside the
    // folder ("data.krarch", '.' 0x2E) comes before both.
    MemoryDirectory parent("/g/");
    MemoryDirectory data("/g/data/"), data1("/g/data1/"), archive("/g/data.krarch");
    parent.InsertChild(&data);
    parent.InsertChild(&data1);
    parent.InsertChild(&archive);
    EXPECT_EQ(ChildPaths(parent), (std::vector<std::string>{"/g/data.krarch", "/g/data1/", "/g/data/"}));
}

TEST(FileSys_Directory, AddChildPlacesAtEitherEndAndIgnoresRepeats) {
    MemoryDirectory parent("/p/");
    MemoryDirectory one("/p/one/"), two("/p/two/"), three("/p/three/");
    parent.AddChild(&one, false);
    parent.AddChild(&two, false);
    parent.AddChild(&three, true);
    parent.AddChild(&one, true);
    parent.AddChild(nullptr, true);
    parent.AddChild(&parent, true);
    EXPECT_EQ(ChildPaths(parent), (std::vector<std::string>{"/p/three/", "/p/one/", "/p/two/"}));
    EXPECT_EQ(one.GetParent(), &parent);
}

TEST(FileSys_Directory, AChildDestroyedFirstLeavesItsParentsList) {
    MemoryDirectory parent("/p/");
    auto child = std::make_unique<MemoryDirectory>("/p/c/");
    parent.AddChild(child.get(), false);
    child.reset();
    EXPECT_EQ(parent.GetChildCount(), 0);
}

TEST(FileSys_Directory, AdoptedDirectoriesDieWithTheirOwnerEvenWhenDroppedFromTheList) {
    auto parent = std::make_unique<MemoryDirectory>("/p/");
    auto* child = new MemoryDirectory("/p/c/");
    parent->AddChild(child, false);
    parent->AdoptForTest(child);
    EXPECT_TRUE(parent->RemoveChild(child));
    EXPECT_EQ(child->GetParent(), nullptr);
    // Still alive here (a file it opened could still come back to it); LeakSanitizer checks
    // that the owner frees it.
    EXPECT_EQ(child->GetPath(), "/p/c/");
    parent.reset();
}

TEST(FileSys_Directory, SetDisabledWithAFilterSwitchesExactlyTheMatchingPaths) {
    MemoryDirectory root("/game/");
    MemoryDirectory localized("/game/Localized/");
    MemoryDirectory english("/game/Localized/English/");
    MemoryDirectory englishVoice("/game/Localized/English/voice/");
    MemoryDirectory french("/game/Localized/French/");
    root.AddChild(&localized, false);
    localized.AddChild(&english, false);
    localized.AddChild(&french, false);
    english.AddChild(&englishVoice, false);
    french.SetDisabled(true, false, String());

    root.SetDisabled(true, true, "eNgLiSh");
    EXPECT_FALSE(root.IsDisabled());
    EXPECT_FALSE(localized.IsDisabled());
    EXPECT_TRUE(english.IsDisabled());
    EXPECT_TRUE(englishVoice.IsDisabled());
    EXPECT_TRUE(french.IsDisabled()); // left as it was

    root.SetDisabled(false, true, "english");
    EXPECT_FALSE(english.IsDisabled());
    EXPECT_FALSE(englishVoice.IsDisabled());
    EXPECT_TRUE(french.IsDisabled());

    // Not recursive: only the directory itself.
    root.SetDisabled(true, false, String());
    EXPECT_TRUE(root.IsDisabled());
    EXPECT_FALSE(localized.IsDisabled());
}

TEST(FileSys_Directory, FlagsChangeWithoutTouchingTheDisabledBit) {
    Tree tree;
    tree.a.SetDisabled(true, false, String());
    tree.root.SetFlagsRecursive(FileSys_Directory::kFlagRemovableMedia);
    EXPECT_EQ(tree.a.GetFlags(), 0xAu);
    EXPECT_TRUE(tree.a.IsDisabled());
    EXPECT_EQ(tree.deep.GetFlags(), 0x2u);
    EXPECT_EQ(tree.b.GetFlags(), 0x2u);

    // Init takes the flags, keeps the own disabled bit and ignores a given one.
    tree.a.Init("/g/A/", false, FileSys_Directory::kFlagUserStorage | FileSys_Directory::kFlagDisabled);
    EXPECT_EQ(tree.a.GetFlags(), 0xCu);
    tree.b.Init("/g/B/", false, FileSys_Directory::kFlagDisabled);
    EXPECT_FALSE(tree.b.IsDisabled());
}

TEST(FileSys_Directory, MediaKindPrefersRemovableThenUserThenOther) {
    struct Case {
        uint32_t flags;
        uint32_t kind;
    };
    const Case cases[] = {{0x0, 1}, {0x8, 1}, {0x40, 64}, {0x44, 4}, {0x46, 2}, {0x42, 2}, {0x4, 4}};
    MemoryDirectory directory("/m/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        directory.SetFlagsRecursive(c.flags);
        EXPECT_EQ(directory.GetMediaKind(), c.kind);
    }
}

TEST(FileSys_Directory, FindDirectoryForFileSearchesDepthFirstParentFirst) {
    Tree tree;
    tree.deep.AddFile("shared.txt", "from deep");
    // A's whole subtree comes before B; A itself before its child.
    EXPECT_EQ(tree.root.FindDirectoryForFile("shared.txt"), &tree.a);
    EXPECT_EQ(tree.root.FindDirectoryForFile("ONLYB.TXT"), &tree.b);
    EXPECT_EQ(tree.root.FindDirectoryForFile("root.txt"), &tree.root);
    EXPECT_EQ(tree.root.FindDirectoryForFile("missing.txt"), nullptr);

    // A copy in the parent beats both children.
    tree.root.AddFile("shared.txt", "from root");
    EXPECT_EQ(tree.root.FindDirectoryForFile("shared.txt"), &tree.root);
}

TEST(FileSys_Directory, AFolderAndAnArchiveBesideItAnswerInTheOrderOfTheirPaths) {
    MemoryDirectory parent("/g/");
    MemoryDirectory sounds("/g/sounds/", {{"click.wav", "folder"}});
    MemoryDirectory archive("/g/data.krarch", {{"click.wav", "archive"}});
    MemoryDirectory zip("/g/zzz.zip", {{"click.wav", "zip"}});
    parent.InsertChild(&zip);
    parent.InsertChild(&sounds);
    parent.InsertChild(&archive);
    EXPECT_EQ(parent.FindDirectoryForFile("click.wav"), &archive);
    archive.SetDisabled(true, false, String());
    EXPECT_EQ(parent.FindDirectoryForFile("click.wav"), &sounds);
    parent.AddFile("click.wav", "parent");
    EXPECT_EQ(parent.FindDirectoryForFile("click.wav"), &parent);
}

TEST(FileSys_Directory, ADisabledDirectoryHidesItsWholeSubtreeFromFileLookups) {
    Tree tree;
    tree.deep.AddFile("deep.txt", "d");
    tree.a.SetDisabled(true, false, String());
    EXPECT_EQ(tree.root.FindDirectoryForFile("deep.txt"), nullptr);
    EXPECT_EQ(tree.a.FindDirectoryForFile("shared.txt"), nullptr);
    EXPECT_EQ(tree.root.FindDirectoryForFile("shared.txt"), &tree.b);
    // HasFile itself does not look at the bit.
    EXPECT_TRUE(tree.a.HasFile("shared.txt"));
}

TEST(FileSys_Directory, AHitInAChildBecomesTheCurrentDirectory) {
    FileSysBase fileSystem;
    Tree tree;
    EXPECT_EQ(tree.root.FindDirectoryForFile("root.txt"), &tree.root);
    EXPECT_EQ(fileSystem.GetCurrentDirectory(), nullptr); // a hit in the directory itself does not

    EXPECT_EQ(tree.root.FindDirectoryForFile("onlyb.txt"), &tree.b);
    EXPECT_EQ(fileSystem.GetCurrentDirectory(), &tree.b);
}

TEST(FileSys_Directory, ExpandPathPrefixesTheHoldersPath) {
    Tree tree;
    String name = "onlyb.txt";
    EXPECT_TRUE(tree.root.ExpandPath(&name));
    EXPECT_EQ(name, "/g/B/onlyb.txt");
    String missing = "none.txt";
    EXPECT_FALSE(tree.root.ExpandPath(&missing));
    EXPECT_EQ(missing, "none.txt");
}

TEST(FileSys_Directory, CollectFilePathsKeepsTheFirstInSearchOrder) {
    Tree tree;
    tree.deep.AddFile("Shared.TXT", "deep");
    Map<String, String> paths;
    tree.root.CollectFilePaths(paths, "*.txt");
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths["shared.txt"], "/g/A/shared.txt");
    EXPECT_EQ(paths["onlyb.txt"], "/g/B/onlyb.txt");
    EXPECT_EQ(paths["root.txt"], "/g/root.txt");

    // An entry already in the map is never replaced.
    Map<String, String> preset;
    preset["onlyb.txt"] = "elsewhere";
    tree.b.CollectFilePaths(preset, "*.*");
    EXPECT_EQ(preset["onlyb.txt"], "elsewhere");
}

TEST(FileSys_Directory, CollectFileNamesLowerCasesAndSkipsDisabledSubtrees) {
    Tree tree;
    tree.deep.AddFile("Deep.TXT", "d");
    tree.b.AddFile("picture.png", "p");
    Set<String> names;
    tree.root.CollectFileNames(names, "*.txt");
    EXPECT_EQ(std::vector<String>(names.begin(), names.end()),
              (std::vector<String>{"deep.txt", "onlyb.txt", "root.txt", "shared.txt"}));

    tree.a.SetDisabled(true, false, String());
    Set<String> enabled;
    tree.root.CollectFileNames(enabled, "*.txt");
    EXPECT_EQ(enabled.count("deep.txt"), 0u);
    EXPECT_EQ(enabled.count("shared.txt"), 1u); // from B
}

TEST(FileSys_Directory, GetChildPathsListsOnlyDirectChildren) {
    Tree tree;
    const Set<String> paths = tree.root.GetChildPaths();
    EXPECT_EQ(std::vector<String>(paths.begin(), paths.end()), (std::vector<String>{"/g/A/", "/g/B/"}));
}

TEST(FileSys_Directory, CloseFileClosesAndDeletesAndRefusesNull) {
    MemoryDirectory directory("/d/", {{"a", "bytes"}});
    EXPECT_FALSE(directory.CloseFile(nullptr));
    FileInterface* file = directory.OpenFile("a", FileInterface::kModeRead);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(directory.CloseFile(file)); // LeakSanitizer checks the delete
}

namespace {

// Mounters that record what they were asked and mount memory directories.
std::vector<std::string> gMounted;

FileSys_Directory* MountMemoryDirectory(FileSys_Directory* folder, const String& filePath, const String& fileName,
                                        uint32_t mediaKind) {
    EXPECT_EQ(filePath, folder->GetPath() + fileName);
    gMounted.push_back(std::string(fileName) + " " + std::to_string(mediaKind));
    auto* directory = new MemoryDirectory(std::string(filePath) + "\\");
    directory->SetFlagsRecursive(mediaKind);
    return directory;
}

class MountArchivesTest : public testing::Test {
protected:
    void SetUp() override { gMounted.clear(); }
    static constexpr ArchiveMounters kMounters{&MountMemoryDirectory, &MountMemoryDirectory};
};

} // namespace

TEST_F(MountArchivesTest, MountsArchivesAndZipsInNameOrderAmongTheSubFoldersOnce) {
    MemoryDirectory folder("/g/", {{"b.krarch", ""}, {"a.krarch", ""}, {"music.zip", ""}, {"notes.txt", ""}});
    MemoryDirectory sub("/g/c/", {{"inner.krarch", ""}});
    folder.AddChild(&sub, false);
    folder.SetFlagsRecursive(FileSys_Directory::kFlagRemovableMedia);

    folder.MountArchives(kMounters);
    EXPECT_EQ(gMounted, (std::vector<std::string>{"a.krarch 2", "b.krarch 2", "music.zip 2", "inner.krarch 2"}));
    EXPECT_EQ(ChildPaths(folder),
              (std::vector<std::string>{"/g/a.krarch\\", "/g/b.krarch\\", "/g/c/", "/g/music.zip\\"}));
    EXPECT_EQ(ChildPaths(sub), (std::vector<std::string>{"/g/c/inner.krarch\\"}));
    EXPECT_EQ(folder.GetChild(0)->GetMediaKind(), 2u);

    // A second run finds everything mounted, zips included.
    gMounted.clear();
    folder.MountArchives(kMounters);
    EXPECT_TRUE(gMounted.empty());
    EXPECT_EQ(folder.GetChildCount(), 4);
}

TEST(FileSys_DirectoryMountArchives, WithoutMountersNothingIsMounted) {
    MemoryDirectory folder("/g/", {{"a.krarch", ""}, {"b.zip", ""}});
    folder.MountArchives(ArchiveMounters{});
    EXPECT_EQ(folder.GetChildCount(), 0);
}

TEST(FileSys_Directory, DestructionLeavesTheFileSystemAndFallsBackToTheGameDataRoot) {
    ConsoleRecorder console;
    FileSysBase fileSystem;
    MemoryDirectory gameData("/data/");
    fileSystem.SetDirectory(FileSysBase::kRootGameData, &gameData);
    auto mounted = std::make_unique<MemoryDirectory>("/mounted/");
    fileSystem.AddDirectory(mounted.get(), false);
    fileSystem.SetDirectory(FileSysBase::kRootUser, mounted.get());
    ASSERT_TRUE(fileSystem.SetCurrentDirectory(mounted.get()));
    console.Clear();

    mounted.reset();
    EXPECT_EQ(fileSystem.GetMountedCount(), 0);
    EXPECT_EQ(fileSystem.GetDirectory(FileSysBase::kRootUser), nullptr);
    EXPECT_EQ(fileSystem.GetCurrentDirectory(), &gameData);
    EXPECT_EQ(console.Lines(),
              (std::vector<ConsoleLine>{{1, "FileSystem", "FileSysBase::RemoveDirectoryA: Removing -: /mounted/"}}));
}
