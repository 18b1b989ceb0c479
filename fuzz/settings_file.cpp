// Any bytes as the user's settings file and as the install file. Every value the text holds is
// found by its key and name (the last of repeated ones, names ignoring case), in both files; a
// write of one value changes that value only (or adds it) and keeps every other value of the
// file; escaping any bytes reads back as the same bytes.
#include "platform/PlatformPath.h"
#include "platform/SettingsStore.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

bool SameName(const std::string& a, std::string_view b) {
    return PlatformPath::ToLowerAscii(a) == PlatformPath::ToLowerAscii(b);
}

// The index of the value the store answers for the names, or -1.
long LastMatch(const std::vector<SettingsStore::Value>& values, std::string_view key, std::string_view name) {
    long found = -1;
    for (size_t i = 0; i < values.size(); ++i) {
        if (SameName(values[i].mKey, key) && SameName(values[i].mName, name))
            found = static_cast<long>(i);
    }
    return found;
}

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Check(out.good());
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One folder for the whole run, removed at exit. Kept on the heap so that it outlives the
// static destructors that run before the exit handler.
const std::string& Folder() {
    static const std::string* folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillfen-fuzz-XXXXXX").string();
        Check(mkdtemp(pattern.data()) != nullptr);
        auto* made = new std::string(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Folder(), ignored);
        });
        return made;
    }();
    return *folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string userFile = Folder() + "/" + SettingsStore::kUserFileName;
    WriteFile(userFile, text);
    WriteFile(Folder() + "/" + SettingsStore::kInstallFileName, text);
    SettingsStore store(Folder());

    const std::vector<SettingsStore::Value> before = SettingsStore::ParseValues(text);
    for (const SettingsStore::Value& value : before) {
        const auto& answer = before[static_cast<size_t>(LastMatch(before, value.mKey, value.mName))].mValue;
        std::string found;
        Check(store.GetValue(value.mKey, value.mName, &found) && found == answer);
        Check(store.GetInstallValue(value.mKey, value.mName, &found) && found == answer);
        Check(store.HasInstallKey(value.mKey));
    }

    const std::string written = "a value\twith\nevery\\kind\r\x01 of byte";
    Check(store.SetValue("Fuzz", "Name", written));
    std::vector<SettingsStore::Value> expected = before;
    const long replaced = LastMatch(expected, "Fuzz", "Name");
    if (replaced >= 0)
        expected[static_cast<size_t>(replaced)].mValue = written;
    else
        expected.push_back({"Fuzz", "Name", written});
    Check(SettingsStore::ParseValues(ReadFile(userFile)) == expected);

    std::string back;
    Check(SettingsStore::Unescape(SettingsStore::Escape(text), &back) && back == text);
    return 0;
}
