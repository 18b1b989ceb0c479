#include <cstdio>
#include <cstring>

namespace {

void PrintUsage() {
    std::printf("Usage: quillfen [options]\n"
                "Runs a game from its data folder: mounts the folder and its archives and boots \"_boot.lua\".\n"
                "\n"
                "Options:\n"
                "  --data DIR     the game's data folder (default: the current folder)\n"
                "  --headless     no window, no sound device; time and input are injected\n"
                "  --help         show this text\n"
                "  --version      show the engine version\n");
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            PrintUsage();
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("quillfen 0.1\n");
            return 0;
        }
    }
    std::fprintf(stderr, "quillfen: the application shell is not built yet; only the engine libraries and "
                         "their tests exist so far.\n");
    return 2;
}
