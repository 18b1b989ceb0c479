// Start-up as far as it is built: mounting a game data folder with its archives, zip files and
// "Localized" folder, the preference chain, and finding the boot script.
#include "app/GameEngine.h"

#include "containers/Set.h"
#include "core/GameEngineCore.h"
#include "core/Symbol.h"
#include "files/FileInterface.h"
#include "platform/DebugOutput.h"
#include "platform/PlatformCurrentDirectory.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSysBase.h"
#include "resources/KRArchive.h"
#include "testsupport/KRArchiveWriter.h"
#include "testsupport/ObjectStreams.h"
#include "testsupport/TestTempFolder.h"
#include "testsupport/ZipBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

std::string ArchiveOf(const Files& files, bool chunked = false) {
    KRArchiveWriter writer;
    writer.mbChunked = chunked;
    for (const auto& [name, bytes] : files)
        writer.AddFile(name, bytes);
    return writer.Build();
}

std::string ZipOf(const Files& files) {
    ZipBuilder zip;
    for (const auto& [name, bytes] : files)
        zip.Add(name, bytes, true);
    return zip.Build();
}

std::string PrefsFile(const char* key, float value) {
    return StoredFileBytes<PropertySet>([&](PropertySet& set) { set.SetKeyValue<float>(Symbol(key), value, true); });
}

std::string LocalizationsFile(std::vector<const char*> names) {
    return StoredFileBytes<PropertySet>([&](PropertySet& set) {
        Set<String> open;
        for (const char* name : names)
            open.insert(String(name));
        set.SetKeyValue<Set<String>>(Symbol("Open Localizations"), open, true);
    });
}

// A game data folder in a temporary folder, the engine started on it, and everything the
// engine's console wrote.
class GameEngineTest : public testing::Test {
protected:
    void SetUp() override {
        GameEngine::RegisterAvailableTypes();
        DebugOutput::SetCapture(&mLog);
    }
    void TearDown() override {
        GameEngine::Shutdown();
        DebugOutput::SetCapture(nullptr);
    }

    std::string DataPath() const { return mFolder / "data"; }
    void Write(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(mFolder / ("data/" + name)).parent_path());
        mFolder.WriteFile("data/" + name, bytes);
    }
    StartupOptions Options() const {
        StartupOptions options;
        options.mDataFolder = String(DataPath());
        options.mbHeadless = true;
        return options;
    }
    // The file's bytes as the file system finds them; "<none>" when no directory holds it.
    static std::string ReadThrough(const char* name) {
        FileInterface* file = FileSysBase::Get()->OpenFile(name, FileInterface::kModeRead);
        if (file == nullptr)
            return "<none>";
        std::string bytes(file->GetSize(), '\0');
        bytes.resize(file->Read(bytes.data(), file->GetSize()));
        FileSysBase::CloseFileGlobal(file);
        return bytes;
    }
    bool Logged(const std::string& text) const { return mLog.find(text) != std::string::npos; }
    PropertySet* Prefs() const { return GameEngine::GetPrefs()->GetObject(); }

    TestTempFolder mFolder;
    std::string mLog;
};

TEST_F(GameEngineTest, MainBootsOnlyWhenTheFileSystemFindsTheBootScript) {
    const std::string script = "print(\"hello\")\n";
    struct Case {
        const char* name;
        Files files;
        bool makeDataFolder;
        int exitCode;
        std::string logged;
    };
    const Case cases[] = {
        {"loose in the data folder", {{"_boot.lua", script}}, true, 0, "Found \"_boot.lua\" (15 bytes) in "},
        {"inside an archive",
         {{"scripts.krarch", ArchiveOf({{"_boot.lua", script}}, true)}},
         true,
         0,
         "scripts.krarch\\"},
        {"inside a zip file", {{"scripts.zip", ZipOf({{"_boot.lua", script}})}}, true, 0, "scripts.zip"},
        {"in a sub-folder", {{"scripts/_boot.lua", script}}, true, 0, "scripts/"},
        {"only in a localisation that is off",
         {{"Localized/english/_boot.lua", script}},
         true,
         1,
         "Error: no mounted folder, archive or zip file holds \"_boot.lua\""},
        {"nowhere", {{"other.lua", script}}, true, 1, "holds \"_boot.lua\"; there is nothing to boot"},
        {"no data folder", {}, false, 1, "does not exist or is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTempFolder folder;
        const std::string data = folder / "data";
        if (c.makeDataFolder)
            std::filesystem::create_directory(data);
        for (const auto& [name, bytes] : c.files) {
            std::filesystem::create_directories(std::filesystem::path(data + "/" + name).parent_path());
            folder.WriteFile("data/" + name, bytes);
        }
        mLog.clear();
        StartupOptions options;
        options.mDataFolder = String(data);
        options.mbHeadless = true;

        EXPECT_EQ(GameEngine::Main(options), c.exitCode);
        EXPECT_TRUE(Logged(c.logged)) << mLog;
        EXPECT_EQ(Logged("Running scripts is not built yet: \"_boot.lua\" was read but not run\n"), c.exitCode == 0)
            << mLog;
        EXPECT_EQ(GameEngine::GetPrefs(), nullptr);
        EXPECT_EQ(FileSysBase::Get(), nullptr);
    }
}

TEST_F(GameEngineTest, WithoutADataFolderTheCurrentFolderIsTheGameData) {
    Write("_boot.lua", "print(1)\n");
    const std::string previous = PlatformCurrentDirectory::Get();
    ASSERT_TRUE(PlatformCurrentDirectory::Set(DataPath()));
    StartupOptions options;
    options.mbHeadless = true;
    const int exitCode = GameEngine::Main(options);
    PlatformCurrentDirectory::Set(previous);

    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(Logged("Found \"_boot.lua\" (9 bytes) in " + DataPath() + "/\n")) << mLog;
}

TEST_F(GameEngineTest, AChunkedBootScriptIsReadWholeThroughTheJobWorkers) {
    std::string script = "-- boot\n";
    while (script.size() < 200000)
        script += "print(\"a line of the boot script\")\n";
    Write("pack.krarch", ArchiveOf({{"_boot.lua", script}}, true));
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    // The archive's chunks go to the job workers while the engine runs.
    ASSERT_NE(KRArchive::GetJobManager(), nullptr);
    EXPECT_TRUE(GameEngineCore::IsMainThread());

    String text;
    ASSERT_TRUE(GameEngine::ReadBootScript(&text));
    EXPECT_EQ(std::string(text), script);

    GameEngine::Shutdown();
    EXPECT_EQ(KRArchive::GetJobManager(), nullptr);
}

TEST_F(GameEngineTest, ArchivesZipsAndFoldersOfTheDataFolderOpenByName) {
    Write("pack.krarch",
          ArchiveOf({{"room.txt", "from the archive"}, {"room.prop", PrefsFile("Ambient Light", 0.5f)}}, true));
    Write("extras.zip", ZipOf({{"lamp.txt", "from the zip"}}));
    Write("Loose.TXT", "from the folder");
    Write("deep/deeper/deep.txt", "from a sub-folder");
    ASSERT_TRUE(GameEngine::Initialize(Options()));

    EXPECT_EQ(ReadThrough("ROOM.txt"), "from the archive");
    EXPECT_EQ(ReadThrough("lamp.txt"), "from the zip");
    EXPECT_EQ(ReadThrough("loose.txt"), "from the folder");
    EXPECT_EQ(ReadThrough("deep.txt"), "from a sub-folder");
    EXPECT_EQ(ReadThrough("missing.txt"), "<none>");
    // A typed file inside an archive loads by name into the cache.
    Handle<PropertySet> room(String("room.prop"));
    ASSERT_NE(room.GetObject(), nullptr);
    float light = 0.0f;
    EXPECT_TRUE(room.GetObject()->GetKeyValue<float>(Symbol("Ambient Light"), light, false));
    EXPECT_EQ(light, 0.5f);
    EXPECT_TRUE(Logged("Mounted archive \"" + DataPath() + "/pack.krarch\" (2 files)\n")) << mLog;
    EXPECT_TRUE(Logged("Mounted zip file \"" + DataPath() + "/extras.zip\" (1 files)\n")) << mLog;
}

TEST_F(GameEngineTest, BadArchivesAndZipsAreReportedAndStartUpGoesOn) {
    const std::string good = ArchiveOf({{"_boot.lua", "print(1)\n"}, {"good.txt", "good"}});
    Write("a_broken.krarch", "not an archive at all");
    Write("b_empty.krarch", "");
    Write("c_cut.krarch", good.substr(0, good.size() / 2));
    Write("d_broken.zip", "PK not a zip");
    Write("e_good.krarch", good);
    ASSERT_TRUE(GameEngine::Initialize(Options()));

    EXPECT_EQ(ReadThrough("good.txt"), "good");
    String text;
    EXPECT_TRUE(GameEngine::ReadBootScript(&text));
    for (const char* name : {"a_broken.krarch", "c_cut.krarch"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Logged("[FileSystem] KRArchive::OpenArchive: \"" + DataPath() + "/" + name + "\" is refused: "))
            << mLog;
    }
    EXPECT_TRUE(Logged("[FileSystem] DirectoryZip::OpenZip: \"")) << mLog;
    EXPECT_TRUE(Logged("d_broken.zip\" is not a readable zip\n")) << mLog;
    EXPECT_TRUE(Logged("Mounted archive \"" + DataPath() + "/e_good.krarch\" (2 files)\n")) << mLog;
}

TEST_F(GameEngineTest, OnlyTheLocalizationsThePreferencesOpenAreSearched) {
    Write("Localized/shared.txt", "shared");
    Write("Localized/english/only_english.txt", "english");
    Write("Localized/english/voice.krarch", ArchiveOf({{"voice_english.txt", "english voice"}}));
    Write("Localized/french/only_french.txt", "french");
    Write("prefs_gamewindow.prop", PrefsFile("Window Scale", 1.0f));
    Write("prefs_general.prop", LocalizationsFile({"english", "german"}));
    ASSERT_TRUE(GameEngine::Initialize(Options()));

    EXPECT_EQ(ReadThrough("shared.txt"), "shared");
    EXPECT_EQ(ReadThrough("only_english.txt"), "english");
    EXPECT_EQ(ReadThrough("voice_english.txt"), "english voice");
    EXPECT_EQ(ReadThrough("only_french.txt"), "<none>");
    EXPECT_TRUE(Logged("Enabled localization: \"english\"\n")) << mLog;
    EXPECT_TRUE(Logged("Failed to enable localization: \"german\"\n")) << mLog;

    // A new set switches everything off first.
    GameEngine::EnableLocalizations(Set<String>{String("french")});
    EXPECT_EQ(ReadThrough("only_english.txt"), "<none>");
    EXPECT_EQ(ReadThrough("voice_english.txt"), "<none>");
    EXPECT_EQ(ReadThrough("only_french.txt"), "french");
    EXPECT_EQ(ReadThrough("shared.txt"), "shared");
}

TEST_F(GameEngineTest, PreferencesChainTheUserFileOverTheDefaultsBesideTheWindowFile) {
    Write("prefs.prop", PrefsFile("Volume Master", 0.25f));
    Write("defaults/prefs_gamewindow.prop", PrefsFile("Window Scale", 2.0f));
    Write("defaults/prefs_general.prop", PrefsFile("Volume Master", 0.5f));
    Write("defaults/prefs_sound.prop", PrefsFile("Volume Music", 0.75f));
    // Not beside "prefs_gamewindow.prop": not a default file.
    Write("elsewhere/prefs_other.prop", PrefsFile("Volume Voice", 0.1f));
    ASSERT_TRUE(GameEngine::Initialize(Options()));

    PropertySet* prefs = Prefs();
    ASSERT_NE(prefs, nullptr);
    struct Case {
        const char* key;
        bool found;
        float value;
    };
    const Case cases[] = {
        {"Volume Master", true, 0.25f}, // the user's file wins over the defaults
        {"Window Scale", true, 2.0f},
        {"Volume Music", true, 0.75f},
        {"Volume Voice", false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        float value = 0.0f;
        EXPECT_EQ(prefs->GetKeyValue<float>(Symbol(c.key), value, true), c.found);
        EXPECT_EQ(value, c.value);
    }
    Set<Handle<PropertySet>> parents;
    GameEngine::GetGamePrefs()->GetObject()->GetParents(parents, false);
    EXPECT_EQ(parents.size(), 3u);
    // The main set is runtime only: it is never written.
    EXPECT_TRUE(prefs->mPropertyFlags.Test(PropertySet::kFlagNotSerializable));
}

TEST_F(GameEngineTest, ADamagedUserPreferenceFileLeavesTheGamePreferencesEmpty) {
    const std::string sound = PrefsFile("Volume Master", 0.25f);
    Write("prefs.prop", sound.substr(0, sound.size() - 6));
    Write("prefs_gamewindow.prop", PrefsFile("Volume Master", 0.5f));
    Write("_boot.lua", "print(1)\n");
    ASSERT_TRUE(GameEngine::Initialize(Options()));

    EXPECT_TRUE(Logged("Error: \"prefs.prop\" is damaged; the game preferences start empty\n")) << mLog;
    float value = 0.0f;
    EXPECT_TRUE(Prefs()->GetKeyValue<float>(Symbol("Volume Master"), value, true));
    EXPECT_EQ(value, 0.5f);
    String text;
    EXPECT_TRUE(GameEngine::ReadBootScript(&text));
}

TEST_F(GameEngineTest, GlobalArchivesParentTheArchivesNamedWithTheirSuffixAndMountOnce) {
    Write("global/global_demo.krarch", ArchiveOf({{"shared.txt", "from global"}}));
    Write("data_demo.krarch", ArchiveOf({{"own.txt", "own"}}));
    ASSERT_TRUE(GameEngine::Initialize(Options()));

    EXPECT_EQ(ReadThrough("own.txt"), "own");
    EXPECT_EQ(ReadThrough("shared.txt"), "from global");
    EXPECT_TRUE(Logged("Match! Setting as parent...")) << mLog;
    EXPECT_TRUE(Logged("Mounted archive \"" + DataPath() + "/data_demo.krarch\" (1 files)\n")) << mLog;
    EXPECT_FALSE(Logged("Mounted archive \"" + DataPath() + "/global/")) << mLog;
}

} // namespace
