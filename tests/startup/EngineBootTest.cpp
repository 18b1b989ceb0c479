// The engine cycle with the whole start-up: the boot script runs, quits, restarts the engine
// and answers the script hooks of the frame and of shut-down.
#include "app/HardwareExit.h"
#include "app/Platform.h"
#include "files/Blowfish.h"
#include "platform/HeadlessRenderBackend.h"
#include "platform/RenderBackend.h"
#include "platform/SingleInstanceLock.h"
#include "platform/WindowsConstants.h"
#include "render/RenderDevice.h"
#include "resources/FileSysBase.h"
#include "script/ScriptManager.h"
#include "startup/Startup.h"
#include "testsupport/EngineCycleFixture.h"
#include "testsupport/EngineStepRecorder.h"
#include "testsupport/KRArchiveWriter.h"
#include "testsupport/PipeWatchdog.h"
#include "testsupport/ScopedPermissionChecks.h"
#include "testsupport/ZipBuilder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

std::string ArchiveOf(const Files& files) {
    KRArchiveWriter writer;
    writer.mbChunked = true;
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

// A script as games store it enciphered: whole 8-byte blocks with the default key, a shorter
// tail plain.
std::string Encipher(std::string text) {
    Blowfish cipher;
    cipher.InitDefaultKey();
    cipher.Encrypt(text.data(), text.size() - text.size() % Blowfish::kBlockBytes);
    return text;
}

class EngineBootTest : public EngineCycleFixture {
protected:
    void InstallStartup() override { Startup::InstallAll(); }
    // Started and shown as a run shows the window.
    void StartShown() {
        Start();
        GameWindow::Get()->Show(Win32::kSwShowNormal);
    }
};

// Everything a cycle makes is gone after Main.
void ExpectNothingLeft() {
    EXPECT_EQ(Application::Get(), nullptr);
    EXPECT_EQ(GetPlatform(), nullptr);
    EXPECT_EQ(FileSysBase::Get(), nullptr);
    EXPECT_EQ(GameWindow::Get(), nullptr);
    EXPECT_FALSE(RenderDevice::IsCreated());
}

TEST_F(EngineBootTest, MainBootsTheScriptOnTheFirstAdvancingFrameAndQuitsAtTheFrameLimit) {
    Write("_boot.lua", "print('booted')\n");
    EngineStepRecorder steps;
    // The first frame takes no game time.
    int timerCalls = 0;
    steps.Replace(eEngineStepUpdateFrameTimer, [&](const EngineStepArgs& args) {
        GameEngine::GetFrameTimer().SetTimeScale(++timerCalls == 1 ? 0.0f : 1.0f);
        GameEngine::UpdateFrameTimer(args.mMinimumFrameTime);
        return true;
    });

    EXPECT_EQ(GameEngine::Main(Options(4)), GameEngine::kExitQuit) << mLog;

    EXPECT_EQ(GameEngine::GetFramesRun(), 4);
    EXPECT_EQ(steps.Count(eEngineStepUpdateFrameTimer), 4);
    EXPECT_EQ(steps.Count(eEngineStepSetBootScript), 1);
    // Frames 2 to 4 advanced; the first of them ran the script once.
    EXPECT_EQ(steps.Count(eEngineStepUpdateScripts), 3);
    EXPECT_EQ(CountLogged("[ScriptOutput] booted\n"), 1) << mLog;
    EXPECT_TRUE(Logged("Found \"_boot.lua\" (16 bytes) in " + DataPath() + "/\n")) << mLog;
    ExpectNothingLeft();
}

// The loader finds the boot script as it loads it: the enciphered form first.
TEST_F(EngineBootTest, MainBootsWhatTheLoaderFindsAndEndsWithCodeThreeWhenItFindsNothing) {
    const std::string lua = "print('plain')\n";
    const std::string lenc = Encipher("print('enciphered')\n");
    struct Case {
        const char* name;
        Files files;
        int exitCode;
        std::string logged;
        const char* ran;
    };
    const std::string none = "Error: no mounted folder, archive or zip file holds \"_boot.lenc\" or \"_boot.lua\"; "
                             "there is nothing to boot\n";
    const Case cases[] = {
        {"loose in the data folder", {{"_boot.lua", lua}}, 0, "Found \"_boot.lua\" (15 bytes) in {data}/\n", "plain"},
        {"only enciphered", {{"_boot.lenc", lenc}}, 0, "Found \"_boot.lenc\" (20 bytes) in {data}/\n", "enciphered"},
        {"both forms",
         {{"_boot.lua", lua}, {"_boot.lenc", lenc}},
         0,
         "Found \"_boot.lenc\" (20 bytes) in",
         "enciphered"},
        {"an enciphered form that is a folder",
         {{"_boot.lenc/x", "x"}, {"_boot.lua", lua}},
         0,
         "Found \"_boot.lua\" (15 bytes) in",
         "plain"},
        {"inside an archive",
         {{"scripts.krarch", ArchiveOf({{"_boot.lenc", lenc}})}},
         0,
         "Found \"_boot.lenc\" (20 bytes) in {data}/scripts.krarch\n",
         "enciphered"},
        {"inside a zip file",
         {{"scripts.zip", ZipOf({{"_boot.lua", lua}})}},
         0,
         "Found \"_boot.lua\" (15 bytes) in {data}/scripts.zip\n",
         "plain"},
        {"in a sub-folder",
         {{"scripts/_boot.lua", lua}},
         0,
         "Found \"_boot.lua\" (15 bytes) in {data}/scripts/\n",
         "plain"},
        {"only in a localisation that is off",
         {{"Localized/english/_boot.lenc", lenc}},
         GameEngine::kExitNoBootScript,
         none,
         nullptr},
        {"nowhere", {{"other.lua", lua}}, GameEngine::kExitNoBootScript, none, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(DataPath());
        std::filesystem::create_directories(DataPath());
        for (const auto& [name, bytes] : c.files)
            Write(name, bytes);
        mLog.clear();
        EngineStepRecorder steps;
        EXPECT_EQ(GameEngine::Main(Options(2)), c.exitCode);
        std::string logged = c.logged;
        if (const auto at = logged.find("{data}"); at != std::string::npos)
            logged.replace(at, 6, DataPath());
        EXPECT_TRUE(Logged(logged)) << mLog;
        EXPECT_EQ(steps.Count(eEngineStepUpdateScripts) > 0, c.ran != nullptr);
        for (const char* output : {"plain", "enciphered"}) {
            const bool wanted = c.ran != nullptr && std::string(c.ran) == output;
            EXPECT_EQ(CountLogged(std::string("[ScriptOutput] ") + output + "\n"), wanted ? 1 : 0) << mLog;
        }
        ExpectNothingLeft();
    }
}

TEST_F(EngineBootTest, ABootScriptThatIsFoundButCannotBeReadIsReportedWithWhereAndWhy) {
    const std::string script = "print(1)\n";
    // A zip whose entry's local header is damaged: it cannot be opened.
    std::string badHeader = ZipOf({{"_boot.lua", script}});
    badHeader[0] = 'X';
    // A zip whose entry's data does not inflate: it opens but cannot be read.
    ZipBuilder badData;
    badData.Add("_boot.lua", script, true).mStoredData = std::string(12, '\xff');
    struct Case {
        const char* name;
        std::function<bool()> make; // false: cannot be made here
        std::string logged;
    };
    // Were the pipe's open to wait for a writer, this one comes after a while.
    PipeWatchdog watchdog({DataPath() + "/_boot.lua"});
    const Case cases[] = {
        {"a folder", [this] { return std::filesystem::create_directories(DataPath() + "/_boot.lua"); },
         "Error: \"_boot.lua\" in {data}/ cannot be opened: it is a folder; there is nothing to boot\n"},
        {"a pipe", [this] { return mkfifo((DataPath() + "/_boot.lua").c_str(), 0666) == 0; },
         "Error: \"_boot.lua\" in {data}/ cannot be opened: it is not a regular file but a pipe, socket or device; "
         "there is nothing to boot\n"},
        {"4 GB and 10 bytes, which would be taken for 10",
         [&] {
             Write("_boot.lua", script + "x");
             std::error_code error;
             std::filesystem::resize_file(DataPath() + "/_boot.lua", 0x10000000Aull, error);
             return !error;
         },
         "Error: \"_boot.lua\" in {data}/ cannot be opened: it is 4 GB or larger, beyond the 32-bit sizes of the "
         "engine's files; there is nothing to boot\n"},
        {"larger than any script",
         [&] {
             Write("_boot.lenc", script);
             std::error_code error;
             std::filesystem::resize_file(DataPath() + "/_boot.lenc", ScriptManager::kMaxScriptFileSize + 1, error);
             return !error;
         },
         "Error: \"_boot.lenc\" in {data}/ is 16777217 bytes, more than any script can be\n"},
        {"a zip entry with a damaged header",
         [&] {
             Write("scripts.zip", badHeader);
             return true;
         },
         "Error: \"_boot.lua\" in {data}/scripts.zip cannot be opened: its entry in the zip file is damaged; there is "
         "nothing to boot\n"},
        {"a zip entry with damaged data",
         [&] {
             Write("scripts.zip", badData.Build());
             return true;
         },
         "Error: \"_boot.lua\" in {data}/scripts.zip could not be read (0 of 9 bytes): its entry in the zip file is "
         "damaged\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(DataPath());
        std::filesystem::create_directories(DataPath());
        if (!c.make()) {
            ADD_FAILURE() << "cannot make " << c.name << " here";
            continue;
        }
        mLog.clear();
        EXPECT_EQ(GameEngine::Main(Options(2)), GameEngine::kExitNoBootScript);
        std::string logged = c.logged;
        logged.replace(logged.find("{data}"), 6, DataPath());
        EXPECT_TRUE(Logged(logged)) << mLog;
        EXPECT_FALSE(Logged("Error: no mounted folder")) << mLog;
    }
}

TEST_F(EngineBootTest, ABootScriptThatMayNotBeReadIsReportedAsSuch) {
    // Root passes over permissions unless the capabilities that let it are put aside.
    ScopedPermissionChecks checks;
    Write("_boot.lua", "print(1)\n");
    ::chmod((DataPath() + "/_boot.lua").c_str(), 0);
    const int probe = ::open((DataPath() + "/_boot.lua").c_str(), O_RDONLY);
    if (probe >= 0) {
        ::close(probe);
        ::chmod((DataPath() + "/_boot.lua").c_str(), 0644);
        GTEST_SKIP() << "file permissions do not hold for this process";
    }
    EXPECT_EQ(GameEngine::Main(Options(2)), GameEngine::kExitNoBootScript);
    EXPECT_TRUE(Logged("Error: \"_boot.lua\" in " + DataPath() +
                       "/ cannot be opened: permission denied; there is nothing to boot\n"))
        << mLog;
    ::chmod((DataPath() + "/_boot.lua").c_str(), 0644);
}

TEST_F(EngineBootTest, AQuitRequestedByTheGameEndsTheRunWithExitCodeZero) {
    Write("_boot.lua", "print('leaving')\nEngineQuit()\nprint('still running the file')\n");
    EXPECT_EQ(GameEngine::Main(Options(1000)), GameEngine::kExitQuit) << mLog;
    // The quit is pumped in the pass of the frame that asked for it.
    EXPECT_EQ(GameEngine::GetFramesRun(), 1);
    EXPECT_TRUE(Logged("[ScriptOutput] leaving\n[ScriptOutput] still running the file\n")) << mLog;
    ExpectNothingLeft();
}

TEST_F(EngineBootTest, ScriptErrorsOfTheBootScriptAreLoggedAndTheRunGoesOn) {
    Write("_boot.lua", "print('first')\nlocal x = nil + 1\n");
    EXPECT_EQ(GameEngine::Main(Options(3)), GameEngine::kExitQuit);
    EXPECT_TRUE(Logged("[ScriptOutput] first\n")) << mLog;
    EXPECT_TRUE(
        Logged("ScriptManager::DoLoad( _boot.lua ) Error: [string \"_boot.lua\"]:2: attempt to perform "
               "arithmetic on a nil value\n[ScriptOutput] ScriptManager::DoLoad:\"_boot.lua\" failed to load.\n"))
        << mLog;
    EXPECT_EQ(GameEngine::GetFramesRun(), 3);
}

// A save made while the boot script runs names the boot script, so loading it runs the boot
// script again, with "loaded" true.
TEST_F(EngineBootTest, ASaveMadeByTheBootScriptResumesTheBootScriptWhenLoaded) {
    Write("_boot.lua", "if loaded then\n"
                       "  print('resumed from the save')\n"
                       "  EngineQuit()\n"
                       "else\n"
                       "  print('running ' .. ScriptManagerGetCurrentScriptName())\n"
                       "  SaveGame('slot', false)\n"
                       "  LoadGame('slot')\n"
                       "end\n");
    EXPECT_EQ(GameEngine::Main(Options(30)), GameEngine::kExitQuit) << mLog;
    EXPECT_EQ(CountLogged("[ScriptOutput] running _boot.lua\n"), 1) << mLog;
    EXPECT_EQ(CountLogged("[ScriptOutput] resumed from the save\n"), 1) << mLog;
    EXPECT_LT(GameEngine::GetFramesRun(), 30);
}

// What a save killed while writing left in the user folder goes at the next start; finished
// saves and other files stay.
TEST_F(EngineBootTest, StartUpRemovesWhatASaveThatDidNotFinishLeft) {
    const std::filesystem::path user = mFolder / "home/Documents/Quillfen Games/data";
    std::filesystem::create_directories(user);
    const char* const stale[] = {"slot.save.tmp", "slot.save.tmp.tmp", "Other.SAVE.tmp", "pic.save.image.tmp",
                                 "pic.save.image.tmp.tmp"};
    const char* const kept[] = {"slot.save", "notes.tmp", "slot.save.txt", "tmp.save"};
    for (const char* name : stale)
        mFolder.WriteFile(std::string("home/Documents/Quillfen Games/data/") + name, "left over");
    for (const char* name : kept)
        mFolder.WriteFile(std::string("home/Documents/Quillfen Games/data/") + name, "kept");
    Write("_boot.lua", "EngineQuit()\n");
    EXPECT_EQ(GameEngine::Main(Options(5)), GameEngine::kExitQuit) << mLog;
    for (const char* name : stale)
        EXPECT_FALSE(std::filesystem::exists(user / name)) << name;
    for (const char* name : kept)
        EXPECT_EQ(mFolder.ReadFile(std::string("home/Documents/Quillfen Games/data/") + name), "kept") << name;
}

TEST_F(EngineBootTest, ShutDownCallsTheNamedScriptFunctionWhileTheScriptsStillRun) {
    Write("_boot.lua", "function OnLeave() print('leaving the game') end\n"
                       "function OnLeaveBroken() local x = nil + 1 end\n");
    struct Case {
        const char* mpName;
        const char* mpExpected;
    };
    for (const Case& c :
         {Case{"OnLeave", "[ScriptOutput] leaving the game\n"},
          Case{"OnLeaveBroken",
               "[ScriptError] [string \"_boot.lua\"]:2: attempt to perform arithmetic on a nil value\n"},
          Case{"Missing", ""}}) {
        SCOPED_TRACE(c.mpName);
        mLog.clear();
        ScriptManager::SetShutdownCallback(String(c.mpName));
        EngineStepRecorder steps;
        std::vector<bool> scriptsRunning;
        steps.Observe(eEngineStepCallShutdownCallback,
                      [&](const EngineStepArgs&) { scriptsRunning.push_back(ScriptManager::GetState() != nullptr); });
        EXPECT_EQ(GameEngine::Main(Options(2)), GameEngine::kExitQuit) << mLog;
        EXPECT_EQ(scriptsRunning, std::vector<bool>{true});
        EXPECT_EQ(steps.CallsAmong({eEngineStepCallShutdownCallback, eEngineStepShutdownScripts}),
                  (std::vector<EngineStepId>{eEngineStepCallShutdownCallback, eEngineStepShutdownScripts}));
        if (*c.mpExpected != '\0') {
            EXPECT_EQ(CountLogged(c.mpExpected), 1) << mLog;
        }
        EXPECT_EQ(CountLogged("[ScriptError]"), c.mpName == std::string("OnLeaveBroken") ? 1 : 0) << mLog;
    }
    ScriptManager::SetShutdownCallback(String());
}

TEST_F(EngineBootTest, ARestartKeepsTheWindowAndTheDeviceAndBootsAgain) {
    Write("_boot.lua", "if GetResetUserBit(0) then\n"
                       "  print('second boot, reset code ' .. GetResetCode())\n"
                       "  EngineQuit()\n"
                       "else\n"
                       "  SetResetUserBit(0, true)\n"
                       "  print('first boot')\n"
                       "  ResetSystemHardware()\n"
                       "end\n");
    auto* headless = dynamic_cast<HeadlessRenderBackend*>(&RenderBackend::Get());
    ASSERT_NE(headless, nullptr);
    const int createsBefore = headless->GetCounters().mCreates;
    // As in a fresh process: the frame-keyed steps happen in this run.
    GameEngine::GetFrameTimer() = FrameTimer();
    EngineStepRecorder steps;
    std::vector<WindowHandle> windows;
    std::vector<int32_t> windowedFrames;
    steps.Observe(eEngineStepApplyWindowedPreference,
                  [&](const EngineStepArgs&) { windowedFrames.push_back(GameEngine::GetFrameNumber()); });
    std::vector<bool> restarting;
    steps.Observe(eEngineStepStartScripts, [&](const EngineStepArgs& args) {
        windows.push_back(Window());
        restarting.push_back(args.mbRestarting);
    });

    EXPECT_EQ(GameEngine::Main(Options(100)), GameEngine::kExitQuit) << mLog;

    EXPECT_TRUE(Logged("[ScriptOutput] first boot\n")) << mLog;
    EXPECT_TRUE(Logged("[ScriptOutput] second boot, reset code 1\n")) << mLog;
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_NE(windows[0], kNoWindow);
    EXPECT_EQ(windows[1], windows[0]);
    EXPECT_EQ(restarting, (std::vector<bool>{false, true}));
    // One device for both cycles.
    EXPECT_EQ(headless->GetCounters().mCreates - createsBefore, 1);
    // Keyed to the frame number, which the restart does not reset.
    EXPECT_EQ(steps.Count(eEngineStepShowSplashScreens), 1);
    // Frame 3 was the second cycle's first.
    EXPECT_EQ(windowedFrames, std::vector<int32_t>{3});
    EXPECT_FALSE(GameEngine::IsRestartRequested());
    ExpectNothingLeft();
}

TEST_F(EngineBootTest, ASecondProcessOnTheSameGameEndsAtOnceAndOneOnAnotherGameRuns) {
    GameEngine::SetExecutablePath("/opt/games/quillfen");
    Write("_boot.lua", "print('running')\nEngineQuit()\n");
    SingleInstanceLock other;
    ASSERT_EQ(other.Acquire("quillfen", DataPath()), SingleInstanceLock::eAcquired);
    {
        EngineStepRecorder steps;
        EXPECT_EQ(GameEngine::ProcessEntry(Options()), GameEngine::kExitQuit);
        EXPECT_TRUE(steps.Calls().empty());
        EXPECT_TRUE(Logged("quillfen: another process runs the game in \"" + DataPath() + "\"; this one ends\n"))
            << mLog;
        EXPECT_FALSE(Logged("running")) << mLog;
    }

    const std::string otherGame = mFolder / "other";
    std::filesystem::create_directories(otherGame);
    mFolder.WriteFile("other/_boot.lua", "print('the other game runs')\nEngineQuit()\n");
    StartupOptions options = Options();
    options.mDataFolder = String(otherGame);
    EXPECT_EQ(GameEngine::ProcessEntry(options), GameEngine::kExitQuit);
    EXPECT_TRUE(Logged("[ScriptOutput] the other game runs\n")) << mLog;
    GameEngine::SetExecutablePath("");
}

TEST_F(EngineBootTest, ThePostUpdateHookCallsTheScriptFunctionAndDropsItsErrors) {
    // The boot script runs in the first advancing frame and defines the function.
    Write("_boot.lua", "updates = 0\n"
                       "function EnginePostUpdate()\n"
                       "  updates = updates + 1\n"
                       "  print('post update ' .. updates)\n"
                       "  if updates == 2 then local broken = nil + 1 end\n"
                       "end\n");
    StartShown();
    RunEngineStep(eEngineStepSetBootScript);
    GameEngine::Loop();
    EXPECT_EQ(CountLogged("post update"), 0) << mLog;
    GameEngine::SetDoPostUpdateScriptCall(true);
    GameEngine::Loop();
    GameEngine::Loop();
    GameEngine::Loop();
    EXPECT_TRUE(Logged("[ScriptOutput] post update 1\n[ScriptOutput] post update 2\n[ScriptOutput] post update 3\n"))
        << mLog;
    EXPECT_FALSE(Logged("[ScriptError]")) << mLog;
}

TEST_F(EngineBootTest, WithoutTheScriptFunctionThePostUpdateHookCallsAndLogsNothing) {
    Write("_boot.lua", "print(1)\n");
    StartShown();
    RunEngineStep(eEngineStepSetBootScript);
    GameEngine::Loop();
    const std::string before = mLog;
    GameEngine::SetDoPostUpdateScriptCall(true);
    GameEngine::Loop();
    EXPECT_EQ(mLog, before);
}

} // namespace
