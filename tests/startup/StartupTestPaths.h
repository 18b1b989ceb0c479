#pragma once

// Where the checkout's files and the built executable are, found from this test program's own
// place: the build gives both as paths relative to the program's folder (QF_SOURCE_FROM_TESTS,
// QF_EXECUTABLE_FROM_TESTS), so the compiled tests are the same in every checkout and the
// compiler cache serves a clone at another path.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::filesystem::path StartupTestProgramFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// The checkout's root, without a trailing '/': StartupSourceDir() + "/samples/demo".
inline std::string StartupSourceDir() {
    std::string root = (StartupTestProgramFolder() / QF_SOURCE_FROM_TESTS).lexically_normal().string();
    if (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    return root;
}

// The engine's executable of the same build.
inline std::string StartupExecutable() {
    return (StartupTestProgramFolder() / QF_EXECUTABLE_FROM_TESTS).lexically_normal().string();
}

// The lines of src/startup/README.md between a table's begin marker line and its end marker;
// "<no table>" when either is missing or they are out of order.
inline std::string StartupReadmeTable(const std::string& beginLine, const std::string& endMarker) {
    std::ifstream file(StartupSourceDir() + "/src/startup/README.md");
    std::stringstream text;
    text << file.rdbuf();
    const std::string readme = text.str();
    const std::size_t from = readme.find(beginLine);
    const std::size_t to = readme.find(endMarker);
    if (from == std::string::npos || to == std::string::npos || to < from + beginLine.size())
        return "<no table>";
    return readme.substr(from + beginLine.size(), to - from - beginLine.size());
}
