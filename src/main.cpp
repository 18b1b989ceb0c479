#include "app/GameEngine.h"
#include "platform/PlatformProcess.h"

#include <cstdio>
#include <cstring>

namespace {

void PrintUsage() {
    std::printf("Usage: quillfen [options]\n"
                "Runs a game from its data folder: mounts the folder and its archives and boots \"_boot.lua\".\n"
                "\n"
                "Options:\n"
                "  --data DIR     the game's data folder (default: the current folder)\n"
                "  --headless     no window, no sound device\n"
                "  --help         show this text\n"
                "  --version      show the engine version\n");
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
        } else if (std::strcmp(argument, "--data") == 0) {
            if (i + 1 == argc)
                return UsageError("missing folder after", argument);
            options.mDataFolder = argv[++i];
        } else if (std::strncmp(argument, "--data=", 7) == 0) {
            options.mDataFolder = argument + 7;
        } else {
            return UsageError("unknown option", argument);
        }
    }
    return GameEngine::Main(options);
}
