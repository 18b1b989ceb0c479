// Writes the binary files of the sample game in samples/demo/ from code: meshes, textures,
// the character's skeleton and animations, scenes, walk boxes, the font, the cursor, sounds and
// voices, the language database, both dialogs, the input mapper, the film, the preferences, an
// archive and a zip file, each built by the engine's own writers (the animations' value blocks
// by hand, since the engine writes none) and read back. The scripts and the text files beside
// them are written by hand.
// Usage: make_demo <folder>           writes the files into the folder
//        make_demo --check <folder>   exits 1 unless the folder's files are exactly these and it
//                                     holds no other file that make_demo would have to make
#include "DemoFiles.h"

#include "startup/Startup.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

DemoFiles AllFiles() {
    DemoFiles files = EngineModuleFiles();
    AddWorldFiles(files);
    AddCharacterFiles(files);
    AddSoundFiles(files);
    AddTextFiles(files);
    AddDialogFiles(files);
    AddGameFiles(files);
    return files;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

// Files written by hand: the scripts and the localised texts.
bool IsHandWritten(const std::string& name) {
    return name.size() > 4 && (name.compare(name.size() - 4, 4, ".lua") == 0 || name.rfind("Localized/", 0) == 0);
}

} // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: %s [--check] <folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[argc - 1];
    Startup::InstallAll();
    int failures = 0;
    std::set<std::string> made;
    for (const auto& [name, bytes] : AllFiles()) {
        made.insert(name);
        const std::filesystem::path path = folder / name;
        if (bytes.empty()) {
            std::fprintf(stderr, "make_demo: %s could not be built\n", name.c_str());
            ++failures;
        } else if (check) {
            if (ReadFile(path) != bytes) {
                std::fprintf(stderr, "make_demo: %s differs from what make_demo writes; regenerate it\n", path.c_str());
                ++failures;
            }
        } else if (!WriteFile(path, bytes)) {
            std::fprintf(stderr, "make_demo: cannot write %s\n", path.c_str());
            ++failures;
        }
    }
    if (check) {
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
            if (!entry.is_regular_file())
                continue;
            const std::string name = entry.path().lexically_relative(folder).generic_string();
            if (made.count(name) == 0 && !IsHandWritten(name)) {
                std::fprintf(stderr, "make_demo: %s is neither made by make_demo nor a script; remove it\n",
                             name.c_str());
                ++failures;
            }
        }
    }
    return failures == 0 ? 0 : 1;
}
