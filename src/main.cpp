#include "app/GameEngine.h"
#include "app/StartupCommands.h"
#include "glrender/GlRenderBackend.h"
#include "media/SoundSystem.h"
#include "modulefiles/ModuleFiles.h"
#include "platform/AudioCapture.h"
#include "platform/GamepadSource.h"
#include "platform/PlatformDisk.h"
#include "platform/PlatformDrivers.h"
#include "platform/PlatformProcess.h"
#include "platform/RenderBackend.h"
#include "platform/SdlGamepadSource.h"
#include "platform/SdlRenderBackend.h"
#include "platform/SdlWindowSystem.h"
#include "platform/WindowSystem.h"
#include "script/ScriptManager.h"
#include "startup/Startup.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

void PrintUsage() {
    std::printf("Usage: quillfen [options] [COMMAND [ARGUMENT...]]\n"
                "Runs a game from its data folder: mounts the folder and its archives and boots \"_boot.lua\".\n"
                "\n"
                "Options:\n"
                "  --data DIR     the game's data folder (default: the current folder)\n"
                "  --headless     no window, no sound device\n"
                "  --frames N     quit after N frames (a positive whole number); each frame lasts\n"
                "                 0.02 s of game time unless --fixed-step says otherwise\n"
                "  --fixed-step SECONDS\n"
                "                 every frame lasts SECONDS of game time instead of the real time\n"
                "                 it took, so that a run replays exactly (above 0, at most 1)\n"
                "  --capture-audio FILE\n"
                "                 also write the engine's mix to FILE (WAV), in step with the frames\n"
                "                 (with --fixed-step, the game's time), and each console line with\n"
                "                 the second of the capture it came at to FILE.lines\n"
                "  --verbose      also write the console's diagnostic detail\n"
                "  --allow-native-calls\n"
                "                 give scripts os.execute, io.popen and native libraries (tools only;\n"
                "                 a game's own files cannot switch them on)\n"
                "  --lua-memory-limit MEGABYTES\n"
                "                 how much memory scripts may hold (as the user's own preference\n"
                "                 \"Lua Memory Limit\"; a game's own files cannot change it)\n"
                "  --write-module-files\n"
                "                 write the agent modules' property files that the game lacks into\n"
                "                 DIR/Properties/Modules/, every key at its default, then exit (a\n"
                "                 tool's work: files the game has are kept, no window opens)\n"
                "  -h, --help     show this text\n"
                "  --version      show the engine version\n"
                "\n"
                "Start-up commands (the arguments that are no options, in order): Run,\n"
                "LoadScript SCRIPT and SetLanguageDatabase NAME are known and kept, but not run:\n"
                "every start boots \"_boot.lua\" (a line says so); scripts load other scripts.\n");
}

int UsageError(const char* message, const char* argument) {
    std::fprintf(stderr, "quillfen: %s: %s\nTry 'quillfen --help'.\n", message, argument);
    return GameEngine::kExitUsage;
}

// The value of an option: "--name value" or "--name=value". Null when the option is not this
// one; *missing when it is but no value follows.
const char* OptionValue(const char* name, int argc, char** argv, int* i, bool* missing) {
    const char* argument = argv[*i];
    const std::size_t length = std::strlen(name);
    if (std::strncmp(argument, name, length) != 0)
        return nullptr;
    if (argument[length] == '=')
        return argument + length + 1;
    if (argument[length] != '\0')
        return nullptr;
    if (*i + 1 == argc) {
        *missing = true;
        return nullptr;
    }
    return argv[++*i];
}

bool ParseFrames(const char* text, int32_t* frames) {
    if (text[0] < '0' || text[0] > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value <= 0 || value > 0x7FFFFFFF)
        return false;
    *frames = static_cast<int32_t>(value);
    return true;
}

// A frame over 0.2 s counts as 0.2 s; over 1 s is a mistake, not a frame.
bool ParseSeconds(const char* text, float* seconds) {
    errno = 0;
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(value) || value <= 0.0f || value > 1.0f)
        return false;
    *seconds = value;
    return true;
}

bool ParseMegabytes(const char* text, float* megabytes) {
    errno = 0;
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(value) || value <= 0.0f)
        return false;
    *megabytes = value;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // The install values and the instance lock are keyed by the executable's name.
    GameEngine::SetExecutablePath(PlatformProcess::GetExecutablePath().c_str());
    StartupOptions options;
    std::string capturePath;
    // The start-up command: the words that are no options, in order, wherever they stand.
    std::vector<const char*> commandWords;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] != '-') {
            commandWords.push_back(argument);
            continue;
        }
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            PrintUsage();
            return 0;
        }
        if (std::strcmp(argument, "--version") == 0) {
            std::printf("quillfen 0.1\n");
            return 0;
        }
        if (std::strcmp(argument, "--headless") == 0) {
            options.mbHeadless = true;
        } else if (std::strcmp(argument, "--verbose") == 0) {
            options.mbVerbose = true;
        } else if (std::strcmp(argument, "--allow-native-calls") == 0) {
            ScriptManager::SetNativeCallsAllowed(true);
        } else if (std::strcmp(argument, "--write-module-files") == 0) {
            options.mpToolRun = &WriteModulePropertyFiles;
            options.mbHeadless = true;
        } else if (std::strcmp(argument, "--data") == 0 || std::strncmp(argument, "--data=", 7) == 0) {
            const bool separate = argument[6] == '\0';
            if (separate && i + 1 == argc)
                return UsageError("missing folder after", argument);
            const char* folder = separate ? argv[++i] : argument + 7;
            // An empty folder would silently mean the current one.
            if (folder[0] == '\0')
                return UsageError("empty folder after", "--data");
            options.mDataFolder = folder;
        } else if (std::strncmp(argument, "--frames", 8) == 0 && (argument[8] == '\0' || argument[8] == '=')) {
            bool missing = false;
            const char* value = OptionValue("--frames", argc, argv, &i, &missing);
            if (missing)
                return UsageError("missing number after", "--frames");
            if (!ParseFrames(value, &options.mFrameLimit))
                return UsageError("not a positive whole number of frames after --frames", value);
        } else if (std::strncmp(argument, "--lua-memory-limit", 18) == 0 &&
                   (argument[18] == '\0' || argument[18] == '=')) {
            bool missing = false;
            const char* value = OptionValue("--lua-memory-limit", argc, argv, &i, &missing);
            if (missing)
                return UsageError("missing megabytes after", "--lua-memory-limit");
            float megabytes = 0.0f;
            if (!ParseMegabytes(value, &megabytes))
                return UsageError("not megabytes above 0 after --lua-memory-limit", value);
            ScriptManager::SetLuaMemoryLimitOverride(megabytes);
        } else if (std::strncmp(argument, "--fixed-step", 12) == 0 && (argument[12] == '\0' || argument[12] == '=')) {
            bool missing = false;
            const char* value = OptionValue("--fixed-step", argc, argv, &i, &missing);
            if (missing)
                return UsageError("missing seconds after", "--fixed-step");
            if (!ParseSeconds(value, &options.mFixedStep))
                return UsageError("not seconds above 0 and at most 1 after --fixed-step", value);
        } else if (std::strncmp(argument, "--capture-audio", 15) == 0 &&
                   (argument[15] == '\0' || argument[15] == '=')) {
            bool missing = false;
            const char* value = OptionValue("--capture-audio", argc, argv, &i, &missing);
            if (missing || value[0] == '\0')
                return UsageError("missing file after", "--capture-audio");
            capturePath = value;
        } else {
            return UsageError("unknown option", argument);
        }
    }
    if (!commandWords.empty()) {
        String refused;
        if (!BuildCommandLine(static_cast<int>(commandWords.size()), commandWords.data(), &options.mCommandLine,
                              &refused))
            return UsageError("a start-up command cannot carry the argument", refused.c_str());
    }
    // A mistyped --data is the user's to fix, not the installation's: say so before anything starts.
    if (!options.mDataFolder.empty() && !PlatformDisk::IsDirectory(std::string(options.mDataFolder.c_str()))) {
        std::fprintf(stderr,
                     "quillfen: the game data folder \"%s\" given with --data does not exist or is not a folder\n",
                     options.mDataFolder.c_str());
        return GameEngine::kExitFailed;
    }
    // What SDL and ALSA print of their own is detail for --verbose.
    PlatformDrivers::SetLogVerbose(options.mbVerbose);
    // The window and the device with a display, unless asked not to or there is none.
    std::unique_ptr<SdlWindowSystem> windows;
    std::unique_ptr<RenderBackend> renderer;
    std::unique_ptr<SdlGamepadSource> gamepads;
    // A missing display takes the window away, not the sound: only --headless silences the game.
    const bool soundDevice = !options.mbHeadless;
    if (!options.mbHeadless) {
        windows = std::make_unique<SdlWindowSystem>();
        std::string error;
        if (windows->Open(&error)) {
            // OpenGL draws the frame; without it the window shows what the headless device draws.
            std::string glError;
            if (GlRenderBackend::CanDrawInWindows(&glError)) {
                windows->SetOpenGlWindows(true);
                renderer = std::make_unique<GlRenderBackend>(*windows);
            } else {
                std::fprintf(stderr, "quillfen: no OpenGL (%s): the window shows screen quads only\n", glError.c_str());
                renderer = std::make_unique<SdlRenderBackend>(*windows);
                PlatformDrivers::SetRenderer("SDL (screen quads only)");
            }
            WindowSystem::Set(windows.get());
            RenderBackend::Set(renderer.get());
            // Game controllers with the window; without them the pad is simply absent.
            gamepads = std::make_unique<SdlGamepadSource>();
            std::string padError;
            if (gamepads->Open(&padError))
                GamepadSource::Set(gamepads.get());
            else
                gamepads.reset();
        } else {
            std::fprintf(stderr, "quillfen: no display (%s): running headless\n", error.c_str());
            options.mbHeadless = true;
            windows.reset();
        }
    }
    if (options.mbHeadless) {
        PlatformDrivers::SetVideo("headless");
        PlatformDrivers::SetRenderer("headless");
    }
    SoundSystem::SetOutput(soundDevice ? Audio::eOutputAuto : Audio::eOutputNull);
    AudioCapture capture;
    if (!capturePath.empty()) {
        std::string error;
        if (!capture.Open(capturePath, Audio::System::kOutputFrequency, &error)) {
            std::fprintf(stderr, "quillfen: cannot write the sound capture \"%s\": %s\n", capturePath.c_str(),
                         error.c_str());
            return GameEngine::kExitFailed;
        }
        AudioCapture::Set(&capture);
        SoundSystem::SetClock(&GameEngine::GetFrameClock());
        SoundSystem::SetCapture(&capture);
    }
    Startup::InstallAll();
    const int code = GameEngine::ProcessEntry(options);
    Startup::ReleaseAll();
    SoundSystem::SetCapture(nullptr);
    AudioCapture::Set(nullptr);
    GamepadSource::Set(nullptr);
    RenderBackend::Set(nullptr);
    WindowSystem::Set(nullptr);
    return code;
}
