#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Small persistent settings in place of the registry values the engine keeps: per-user text
// values found by a key name and a value name, and install values that an installer leaves
// beside them and the engine only reads. Both are text files in one folder, by default
// $XDG_CONFIG_HOME/quillfen/ (~/.config/quillfen/): kUserFileName and kInstallFileName.
//
// Keys and names are opaque strings compared ignoring ASCII case, as the registry compares them;
// they never become file names. Each line of a file is key, name and value separated by tabs,
// with '\\', tab, line breaks and control bytes escaped ("\\\\", "\\t", "\\n", "\\r", "\\xHH"); a
// line holding only a key says the key exists without values. Lines starting with '#' and lines
// that do not parse are kept as they are when the file is rewritten.
//
// A write takes an advisory lock on kLockFileName for its read-modify-write, writes the whole
// file to a temporary beside it and renames it over the old one: a reader in any process sees
// the old file or the new one, never a mixture, and two writers never lose each other's values.
// Failures record their code (WindowsError). The operations are safe from any thread; the
// default folder comes from the environment, so it is found on the main thread.
class SettingsStore {
public:
    static constexpr const char* kUserFileName = "settings.txt";
    static constexpr const char* kInstallFileName = "install.txt";
    static constexpr const char* kLockFileName = "settings.lock";
    // What one write may store; files beyond kMaxFileSize are not read (nor rewritten).
    static constexpr std::size_t kMaxNameSize = 4096;
    static constexpr std::size_t kMaxValueSize = 1u << 20;
    static constexpr std::size_t kMaxFileSize = 16u << 20;

    // $XDG_CONFIG_HOME/quillfen, else ~/.config/quillfen; false without a home folder.
    static bool GetDefaultFolder(std::string* folder);

    // Over the default folder (an empty folder, where every operation fails, without a home).
    SettingsStore();
    explicit SettingsStore(std::string folder);

    const std::string& GetFolder() const { return mFolder; }

    // Stores the text whole, making the folder when missing; false when it cannot be stored
    // (a key or name over kMaxNameSize, a value over kMaxValueSize, a user file that cannot be
    // read back, a failed write). The old file is then unchanged.
    bool SetValue(std::string_view key, std::string_view name, std::string_view value);
    // The stored text into *value; false (and *value unchanged) when there is none.
    bool GetValue(std::string_view key, std::string_view name, std::string* value) const;

    // Whether the install file names the key (with or without values).
    bool HasInstallKey(std::string_view key) const;
    bool GetInstallValue(std::string_view key, std::string_view name, std::string* value) const;

    // The text form of one field, and back; Unescape fails on a stray tab or a bad escape.
    static std::string Escape(std::string_view text);
    static bool Unescape(std::string_view text, std::string* out);

    // One value of a settings text.
    struct Value {
        std::string mKey;
        std::string mName;
        std::string mValue;
        bool operator==(const Value&) const = default;
    };
    // The values of a settings text in the order of their lines, as the store reads its files:
    // key-only lines, comments and lines that do not parse hold none.
    static std::vector<Value> ParseValues(std::string_view text);

private:
    struct Line {
        std::string mRaw; // the line as read, for lines kept as they are
        bool mbParsed = false;
        bool mbKeyOnly = false;
        std::string mKey;
        std::string mName;
        std::string mValue;
    };

    static bool ReadLines(const std::string& path, std::vector<Line>* lines);
    static std::vector<Line> SplitLines(std::string_view bytes);
    static bool ParseLine(std::string_view text, Line* line);
    static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
    // The index of the value's line, or kNotFound.
    static std::size_t FindValue(const std::vector<Line>& lines, std::string_view key, std::string_view name);
    bool WriteLines(const std::string& path, const std::vector<Line>& lines) const;
    std::string PathOf(const char* fileName) const;

    std::string mFolder;
};
