#include "app/GameEngine.h"
#include "app/StartupCommands.h"
#include "platform/PlatformProcess.h"
#include "startup/Startup.h"

#include <cstdio>
#include <cstring>

namespace {

void PrintUsage() {
    std::printf("Usage: quillfen [options] [COMMAND [ARGUMENT...]]\n"
                "Runs a game from its data folder: mounts the folder and its archives and boots \"_boot.lua\".\n"
                "\n"
                "Options:\n"
                "  --data DIR     the game's data folder (default: the current folder)\n"
                "  --headless     no window, no sound device\n"
                "  --verbose      also write the console's diagnostic detail\n"
                "  --help         show this text\n"
                "  --version      show the engine version\n"
                "\n"
                "Start-up commands (the first argument that is no option and every one after it):\n"
                "  Run                        start as usual\n"
                "  LoadScript SCRIPT          boot SCRIPT instead of \"_boot.lua\"\n"
                "  SetLanguageDatabase NAME   select the language database NAME\n");
}

int UsageError(const char* message, const char* argument) {
    std::fprintf(stderr, "quillfen: %s: %s\nTry 'quillfen --help'.\n", message, argument);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // The install values and the instance lock are keyed by the executable's name.
    GameEngine::SetExecutablePath(PlatformProcess::GetExecutablePath().c_str());
    StartupOptions options;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strncmp(argument, "--", 2) != 0) {
            // The start-up command: this word and everything after it, options or not.
            String refused;
            if (!BuildCommandLine(argc - i, argv + i, &options.mCommandLine, &refused))
                return UsageError("a start-up command cannot carry the argument", refused.c_str());
            break;
        }
        if (std::strcmp(argument, "--help") == 0) {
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
        } else if (std::strcmp(argument, "--data") == 0 || std::strncmp(argument, "--data=", 7) == 0) {
            const bool separate = argument[6] == '\0';
            if (separate && i + 1 == argc)
                return UsageError("missing folder after", argument);
            const char* folder = separate ? argv[++i] : argument + 7;
            // An empty folder would silently mean the current one.
            if (folder[0] == '\0')
                return UsageError("empty folder after", "--data");
            options.mDataFolder = folder;
        } else {
            return UsageError("unknown option", argument);
        }
    }
    Startup::InstallAll();
    return GameEngine::Main(options);
}
