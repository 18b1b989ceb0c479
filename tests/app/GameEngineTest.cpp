// Start-up as far as it is built: mounting a game data folder with its archives, zip files and
// "Localized" folder, and the preference chain. (Finding the boot script is the script
// runtime's: the start-up suite tests it.)
#include "app/GameEngine.h"

#include "AppStartup.h"
#include "EngineFixture.h"
#include "app/AppHooks.h"
#include "app/Application.h"
#include "app/Platform.h"
#include "containers/Set.h"
#include "core/GameEngineCore.h"
#include "core/JobManager_Async.h"
#include "core/Symbol.h"
#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"
#include "files/FileInterface.h"
#include "platform/DebugOutput.h"
#include "platform/PlatformCurrentDirectory.h"
#include "platform/PlatformFile.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSysBase.h"
#include "resources/KRArchive.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/KRArchiveWriter.h"
#include "testsupport/ObjectStreams.h"
#include "testsupport/PipeWatchdog.h"
#include "testsupport/ScopedDescriptorLimit.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/ScopedPermissionChecks.h"
#include "testsupport/TestTempFolder.h"
#include "testsupport/ZipBuilder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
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

class GameEngineTest : public EngineFixture {};

TEST_F(GameEngineTest, WithoutGameDataTheFatalErrorEndsTheProcess) {
    std::filesystem::remove_all(DataPath());
    EXPECT_EXIT(
        {
            DebugOutput::SetCapture(nullptr);
            GameEngine::Main(Options());
            std::exit(0);
        },
        testing::ExitedWithCode(1),
        "Error: the game data folder \".*/data\" does not exist or is not a folder\nError: Could not load game "
        "data!(.|\n)*Error: Unfortunately, this error cannot be recovered\\.\n$");
}

TEST_F(GameEngineTest, WithoutADataFolderTheCurrentFolderIsTheGameData) {
    Write("_boot.lua", "print(1)\n");
    const std::string previous = PlatformCurrentDirectory::Get();
    ASSERT_TRUE(PlatformCurrentDirectory::Set(DataPath()));
    const StartupOptions options = Options();
    const int exitCode = GameEngine::Main(options);
    PlatformCurrentDirectory::Set(previous);

    EXPECT_EQ(exitCode, 0);
    // The user folder is named after the game data folder.
    EXPECT_TRUE(UserHas("prefs.prop")) << mLog;
}

TEST_F(GameEngineTest, WithoutTheTypeRegistrationTheEngineDoesNotStart) {
    Write("_boot.lua", "print(1)\n");
    const AppHooks installed = GetAppHooks();
    SetAppHooks(AppHooks{});
    const bool started = GameEngine::Initialize(Options());
    SetAppHooks(installed);
    EXPECT_FALSE(started);
    EXPECT_TRUE(Logged("Error: start-up installed no type registration; the engine cannot start\n")) << mLog;
}

TEST_F(GameEngineTest, AChunkedArchiveFileIsReadWholeAsJobsOfThePlatformsJobManager) {
    std::string script = "-- boot\n";
    while (script.size() < 200000)
        script += "print(\"a line of the boot script\")\n";
    Write("pack.krarch", ArchiveOf({{"_boot.lua", script}}, true));
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    // The archive was mounted with the platform's job workers already there.
    ASSERT_NE(GetPlatform(), nullptr);
    JobManager_Async* jobs = GetPlatform()->GetJobManager().get();
    ASSERT_NE(jobs, nullptr);
    EXPECT_EQ(KRArchive::GetJobManager().get(), jobs);
    EXPECT_TRUE(GameEngineCore::IsMainThread());
    const int jobsBefore = jobs->GetJobsRun();
    EXPECT_EQ(jobs->GetStartedWorkerCount(), 0); // mounting inflates nothing

    EXPECT_EQ(ReadThrough("_boot.lua"), script);
    // Every whole 64 KB chunk of the script was inflated as a job of the workers' manager (by a
    // worker, or by the reading thread while it waited); the workers started for them.
    EXPECT_GE(jobs->GetJobsRun() - jobsBefore, int(script.size() / 65536));
    EXPECT_EQ(jobs->GetStartedWorkerCount(), jobs->GetWorkerCount());

    GameEngine::Shutdown();
    EXPECT_EQ(KRArchive::GetJobManager(), nullptr);
    EXPECT_EQ(GetPlatform(), nullptr);
}

// What a thread outside the engine's frame runs on the stream's job workers: batches of calls,
// each of which counts itself.
struct WorkerUser {
    static constexpr int kCalls = 16;
    static void Count(const void* context, int) {
        static_cast<std::atomic<int>*>(const_cast<void*>(context))->fetch_add(1);
    }
    // Runs batches on whatever manager the stream hands out until told to stop.
    void Run() {
        while (!mbStop.load()) {
            const std::shared_ptr<JobManager> jobs = MetaStream::GetJobManager();
            if (jobs == nullptr) {
                std::this_thread::yield();
                continue;
            }
            std::atomic<int> ran{0};
            std::unique_ptr<JobSet> set = jobs->CreateJobSet();
            set->Begin(kCalls);
            set->SubmitCalls(&Count, &ran, kCalls);
            set->Wait();
            if (set->HasFailed() || ran.load() != kCalls)
                mFailed.fetch_add(1);
            mBatches.fetch_add(1);
        }
    }
    std::atomic<bool> mbStop{false};
    std::atomic<int> mBatches{0};
    std::atomic<int> mFailed{0};
};

// A restart lets go of the platform's job workers while another thread that took them from the
// stream still queues jobs and waits for them: that thread keeps them until it lets go, and
// every batch runs whole. A stress test for ThreadSanitizer, restart after restart.
TEST_F(GameEngineTest, ARestartLeavesTheJobWorkersToTheThreadStillUsingThem) {
    Write("_boot.lua", "print(1)\n");
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    WorkerUser user;
    std::thread thread([&user] { user.Run(); });
    for (int restart = 0; restart < 12; ++restart) {
        // Some batches on this start's workers, then the restart takes them away.
        const int before = user.mBatches.load();
        while (user.mBatches.load() < before + 3)
            std::this_thread::yield();
        GameEngine::RequestRestart();
        GameEngine::Shutdown();
        EXPECT_EQ(MetaStream::GetJobManager(), nullptr);
        ASSERT_TRUE(GameEngine::Initialize(Options()));
    }
    user.mbStop.store(true);
    thread.join();
    GameEngine::ClearRestartRequest();
    EXPECT_EQ(user.mFailed.load(), 0) << "of " << user.mBatches.load() << " batches";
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
    // Good bytes, then 4 GB of zeros: read by the low bits of its size, it passed as good.
    Write("f_huge.krarch", good);
    std::error_code error;
    std::filesystem::resize_file(DataPath() + "/f_huge.krarch", 0x100000000ull + good.size(), error);
    ASSERT_FALSE(error) << error.message();
    ASSERT_TRUE(GameEngine::Initialize(Options()));

    EXPECT_EQ(ReadThrough("good.txt"), "good");
    EXPECT_EQ(ReadThrough("_boot.lua"), "print(1)\n");
    for (const char* name : {"a_broken.krarch", "c_cut.krarch"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Logged("[FileSystem] KRArchive::OpenArchive: \"" + DataPath() + "/" + name + "\" is refused: "))
            << mLog;
    }
    EXPECT_TRUE(Logged("[FileSystem] DirectoryZip::OpenZip: \"")) << mLog;
    EXPECT_TRUE(Logged("d_broken.zip\" is not a readable zip: it has no end record\n")) << mLog;
    EXPECT_TRUE(Logged("Mounted archive \"" + DataPath() + "/e_good.krarch\" (2 files)\n")) << mLog;
    // What was refused is not reported as mounted.
    for (const char* name : {"a_broken.krarch", "b_empty.krarch", "c_cut.krarch", "d_broken.zip", "f_huge.krarch"}) {
        SCOPED_TRACE(name);
        const char* kind = std::string(name).ends_with(".zip") ? "zip file" : "archive";
        EXPECT_TRUE(
            Logged(std::string("Skipped ") + kind + " \"" + DataPath() + "/" + name + "\": it cannot be read\n"))
            << mLog;
        EXPECT_FALSE(Logged(std::string("Mounted ") + kind + " \"" + DataPath() + "/" + name)) << mLog;
    }
}

TEST_F(GameEngineTest, PipesAndOtherNonRegularFilesAreSkippedWithOneLineEachAndStartUpGoesOn) {
    Write("_boot.lua", "print(1)\n");
    Write("good.krarch", ArchiveOf({{"good.txt", "good"}}));
    Write("prefs_gamewindow.prop", PrefsFile("Window Scale", 2.0f));
    std::vector<std::string> pipes;
    for (const char* name : {"a_pipe.krarch", "b_pipe.zip", "prefs.prop", "prefs_sound.prop"}) {
        pipes.push_back(DataPath() + "/" + name);
        ASSERT_EQ(mkfifo(pipes.back().c_str(), 0666), 0);
    }
    // Were an open to wait for a writer, this one comes after a while, so the test ends.
    PipeWatchdog watchdog(pipes);

    EXPECT_EQ(GameEngine::Main(Options()), GameEngine::kExitQuit);
    EXPECT_FALSE(watchdog.Released()) << "start-up waited for a writer of a pipe";
    for (const std::string& pipe : pipes) {
        SCOPED_TRACE(pipe);
        EXPECT_TRUE(Logged("[FileSystem] FileWin32::Open: \"" + pipe +
                           "\" is not opened: it is not a regular file but a pipe, socket or device\n"))
            << mLog;
    }
    EXPECT_TRUE(Logged("Skipped archive \"" + pipes[0] + "\": it cannot be read\n")) << mLog;
    EXPECT_TRUE(Logged("Skipped zip file \"" + pipes[1] + "\": it cannot be read\n")) << mLog;
    // The game's own file is left alone; the user's new file hides it.
    EXPECT_TRUE(Logged("Error: \"prefs.prop\" in " + DataPath() +
                       "/ cannot be opened; the preferences start from their defaults\n"))
        << mLog;
    EXPECT_TRUE(UserHas("prefs.prop"));
    EXPECT_TRUE(Logged("Error: the preference file \"prefs_sound.prop\" cannot be loaded\n")) << mLog;
    EXPECT_TRUE(Logged("Mounted archive \"" + DataPath() + "/good.krarch\" (1 files)\n")) << mLog;
}

TEST_F(GameEngineTest, PermissionProblemsAreReportedAsSuch) {
    // Root passes over permissions unless the capabilities that let it are put aside.
    ScopedPermissionChecks checks;
    Write("_boot.lua", "print(1)\n");
    ::chmod((DataPath() + "/_boot.lua").c_str(), 0);
    const int probe = ::open((DataPath() + "/_boot.lua").c_str(), O_RDONLY);
    ::chmod((DataPath() + "/_boot.lua").c_str(), 0644);
    if (probe >= 0) {
        ::close(probe);
        GTEST_SKIP() << "file permissions do not hold for this process";
    }

    // A localisation folder that cannot be read is not enabled.
    Write("Localized/english/voice.txt", "english");
    Write("prefs_gamewindow.prop", PrefsFile("Window Scale", 1.0f));
    Write("prefs_general.prop", LocalizationsFile({"english"}));
    ::chmod((DataPath() + "/Localized/english").c_str(), 0);
    mLog.clear();
    StartupOptions verbose = Options();
    verbose.mbVerbose = true;
    EXPECT_EQ(GameEngine::Main(verbose), GameEngine::kExitQuit);
    EXPECT_TRUE(Logged("Failed to enable localization: \"english\": the folder \"" + DataPath() +
                       "/Localized/english/\" cannot be read: permission denied\n"))
        << mLog;
    EXPECT_FALSE(Logged("Enabled localization: \"english\"")) << mLog;
    ::chmod((DataPath() + "/Localized/english").c_str(), 0755);

    // Nor is a "Localized" folder that cannot be read searched for one.
    ::chmod((DataPath() + "/Localized").c_str(), 0);
    mLog.clear();
    EXPECT_EQ(GameEngine::Main(verbose), GameEngine::kExitQuit);
    EXPECT_TRUE(Logged("Failed to enable localization: \"english\": the folder \"" + DataPath() +
                       "/Localized/\" cannot be read: permission denied\n"))
        << mLog;
    ::chmod((DataPath() + "/Localized").c_str(), 0755);

    // A data folder that cannot be read ends the process through the fatal error.
    ::chmod(DataPath().c_str(), 0);
    EXPECT_EXIT(
        {
            DebugOutput::SetCapture(nullptr);
            GameEngine::Main(Options());
            std::exit(0);
        },
        testing::ExitedWithCode(1),
        "Error: the game data folder \".*/data\" cannot be read: permission denied\nError: Could not load game data!");
    ::chmod(DataPath().c_str(), 0755);
}

TEST_F(GameEngineTest, RunningOutOfDescriptorsStopsMountingWithALineAndKeepsWhatIsMounted) {
    Write("_boot.lua", "print(1)\n");
    constexpr int kArchives = 60;
    auto name = [](int i) {
        char text[32];
        std::snprintf(text, sizeof text, "pack%02d", i);
        return std::string(text);
    };
    for (int i = 0; i < kArchives; ++i)
        Write(name(i) + ".krarch", ArchiveOf({{name(i) + ".txt", name(i)}}));
    {
        // Room for some of the archives beyond what mounting holds back.
        ScopedDescriptorLimit limit(50);
        ASSERT_TRUE(GameEngine::Initialize(Options()));
        EXPECT_EQ(ReadThrough("_boot.lua"), "print(1)\n");

        int mounted = 0;
        while (mounted < kArchives && ReadThrough((name(mounted) + ".txt").c_str()) == name(mounted))
            ++mounted;
        EXPECT_GT(mounted, 0);
        EXPECT_LT(mounted, kArchives);
        for (int i = mounted; i < kArchives; ++i)
            EXPECT_EQ(ReadThrough((name(i) + ".txt").c_str()), "<none>") << name(i);
        if (mounted < kArchives) {
            EXPECT_TRUE(Logged("[FileSystem] FileSys_Directory::MountArchives: the process has run out of file "
                               "descriptors (limit " +
                               std::to_string(PlatformFile::GetDescriptorLimit()) + "): \"" + DataPath() + "/" +
                               name(mounted) + ".krarch\" and the archives and zip files after it are not mounted\n"))
                << mLog;
            EXPECT_TRUE(Logged("Mounted archive \"" + DataPath() + "/" + name(mounted - 1) + ".krarch\" (1 files)\n"))
                << mLog;
            EXPECT_FALSE(Logged(name(mounted) + ".krarch\" (")) << mLog;
        }
        GameEngine::Shutdown();
    }
}

TEST_F(GameEngineTest, PathsPrintWithOneSeparatorAndDebugDetailOnlyWhenAsked) {
    Write("_boot.lua", "print(1)\n");
    Write("pack.krarch", ArchiveOf({{"a.txt", "a"}}));
    StartupOptions options = Options();
    options.mDataFolder = String(mFolder.Path() + "/./data//");
    EXPECT_EQ(GameEngine::Main(options), GameEngine::kExitQuit);
    EXPECT_TRUE(Logged("Mounted archive \"" + DataPath() + "/pack.krarch\" (1 files)\n")) << mLog;
    EXPECT_FALSE(Logged("//")) << mLog;
    EXPECT_FALSE(Logged("/./")) << mLog;
    EXPECT_FALSE(Logged("\\")) << mLog;
    // The folders leave the search list at every exit: detail for whoever asks for it.
    EXPECT_FALSE(Logged("Removing -:")) << mLog;

    mLog.clear();
    options.mbVerbose = true;
    EXPECT_EQ(GameEngine::Main(options), GameEngine::kExitQuit);
    EXPECT_TRUE(Logged("[FileSystem] FileSysBase::RemoveDirectoryA: Removing -: " + DataPath() + "/\n")) << mLog;
}

TEST_F(GameEngineTest, OnlyTheLocalizationsThePreferencesOpenAreSearched) {
    Write("Localized/shared.txt", "shared");
    Write("Localized/english/only_english.txt", "english");
    Write("Localized/english/voice.krarch", ArchiveOf({{"voice_english.txt", "english voice"}}));
    Write("Localized/french/only_french.txt", "french");
    Write("prefs_gamewindow.prop", PrefsFile("Window Scale", 1.0f));
    Write("prefs_general.prop", LocalizationsFile({"english", "german"}));
    StartupOptions options = Options();
    options.mbVerbose = true;
    ASSERT_TRUE(GameEngine::Initialize(options));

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

    EXPECT_TRUE(
        Logged("Error: \"prefs.prop\" in " + DataPath() + "/ is damaged; the preferences start from their defaults\n"))
        << mLog;
    // The game's own file stays as it was.
    EXPECT_EQ(mFolder.ReadFile("data/prefs.prop"), sound.substr(0, sound.size() - 6));
    float value = 0.0f;
    EXPECT_TRUE(Prefs()->GetKeyValue<float>(Symbol("Volume Master"), value, true));
    EXPECT_EQ(value, 0.5f);
    EXPECT_EQ(ReadThrough("_boot.lua"), "print(1)\n");
}

TEST_F(GameEngineTest, AUserFileNamingTheGamePreferencesAsItsParentLeavesNoSetBehind) {
    // Reading the user's file caches its parent's name before the game preferences are made.
    std::string userPrefs;
    {
        ObjCacheMgr cache;
        const Handle<PropertySet> parent = cache.AddCachedObject<PropertySet>("game_prefs.prop", new PropertySet());
        userPrefs = StoredFileBytes<PropertySet>([&](PropertySet& set) {
            set.SetKeyValue<float>(Symbol("Volume Master"), 0.25f, true);
            set.AddParent(parent, false);
        });
    }
    ASSERT_FALSE(userPrefs.empty());
    Write("prefs.prop", userPrefs);
    Write("_boot.lua", "print(1)\n");
    MemoryPool& sets = GetClassPool<PropertySet, kPropertySetPool>();
    const std::int64_t before = sets.GetUsedBytes();

    ASSERT_TRUE(GameEngine::Initialize(Options()));
    EXPECT_TRUE(Logged("Error: \"game_prefs.prop\" is cached already; the preferences read from \"prefs.prop\" are "
                       "dropped\n"))
        << mLog;
    EXPECT_EQ(ReadThrough("_boot.lua"), "print(1)\n");
    GameEngine::Shutdown();
    EXPECT_EQ(sets.GetUsedBytes(), before);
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
