#include "platform/SettingsStore.h"

#include "platform/KnownFolders.h"
#include "platform/PlatformDisk.h"
#include "platform/PlatformPath.h"
#include "platform/WindowsError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kHeader = "# quillfen settings: key, name and value per line, tab-separated and escaped\n";

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && PlatformPath::ToLowerAscii(a) == PlatformPath::ToLowerAscii(b);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Holds the store's lock file locked for the life of the scope.
class WriteLock {
public:
    explicit WriteLock(const std::string& path) {
        mFile = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (mFile < 0) {
            PlatformDisk::RecordError(errno, path);
            return;
        }
        while (flock(mFile, LOCK_EX) != 0) {
            if (errno != EINTR) {
                PlatformDisk::RecordError(errno, path);
                close(mFile);
                mFile = -1;
                return;
            }
        }
    }
    ~WriteLock() {
        if (mFile >= 0)
            close(mFile); // closing releases the lock
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    bool IsHeld() const { return mFile >= 0; }

private:
    int mFile = -1;
};

bool WriteAll(int file, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(file, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

} // namespace

bool SettingsStore::GetDefaultFolder(std::string* folder) {
    std::string config;
    if (!KnownFolders::GetConfigFolder(&config))
        return false;
    *folder = config + "/quillfen";
    return true;
}

SettingsStore::SettingsStore() {
    GetDefaultFolder(&mFolder);
}

SettingsStore::SettingsStore(std::string folder) : mFolder(std::move(folder)) {
    while (mFolder.size() > 1 && mFolder.back() == '/')
        mFolder.pop_back();
}

std::string SettingsStore::PathOf(const char* fileName) const {
    return mFolder + "/" + fileName;
}

std::string SettingsStore::Escape(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                out += "\\x";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    return out;
}

bool SettingsStore::Unescape(std::string_view text, std::string* out) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t' || c == '\n')
            return false;
        if (c != '\\') {
            result += c;
            continue;
        }
        if (++i == text.size())
            return false;
        switch (text[i]) {
        case '\\':
            result += '\\';
            break;
        case 't':
            result += '\t';
            break;
        case 'n':
            result += '\n';
            break;
        case 'r':
            result += '\r';
            break;
        case 'x': {
            if (i + 2 >= text.size())
                return false;
            const int high = HexDigit(text[i + 1]);
            const int low = HexDigit(text[i + 2]);
            if (high < 0 || low < 0)
                return false;
            result += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    *out = std::move(result);
    return true;
}

bool SettingsStore::ParseLine(std::string_view text, Line* line) {
    line->mRaw = std::string(text);
    line->mbParsed = false;
    if (text.empty() || text.front() == '#')
        return false;
    const size_t first = text.find('\t');
    if (first == std::string_view::npos) {
        line->mbKeyOnly = true;
        line->mbParsed = Unescape(text, &line->mKey);
        return line->mbParsed;
    }
    const size_t second = text.find('\t', first + 1);
    if (second == std::string_view::npos || text.find('\t', second + 1) != std::string_view::npos)
        return false;
    line->mbKeyOnly = false;
    line->mbParsed = Unescape(text.substr(0, first), &line->mKey) &&
                     Unescape(text.substr(first + 1, second - first - 1), &line->mName) &&
                     Unescape(text.substr(second + 1), &line->mValue);
    return line->mbParsed;
}

bool SettingsStore::ReadLines(const std::string& path, std::vector<Line>* lines) {
    lines->clear();
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        if (errno == ENOENT)
            return true; // no file yet: no values
        PlatformDisk::RecordError(errno, path);
        return false;
    }
    struct stat info;
    if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) > kMaxFileSize) {
        WindowsError::SetLast(WindowsError::kErrorFileTooLarge);
        close(file);
        return false;
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(file, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            PlatformDisk::RecordError(errno, path);
            close(file);
            return false;
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(got));
        if (bytes.size() > kMaxFileSize) {
            WindowsError::SetLast(WindowsError::kErrorFileTooLarge);
            close(file);
            return false;
        }
    }
    close(file);
    *lines = SplitLines(bytes);
    return true;
}

std::vector<SettingsStore::Line> SettingsStore::SplitLines(std::string_view bytes) {
    std::vector<Line> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view text = bytes.substr(start, end - start);
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        Line line;
        ParseLine(text, &line);
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::vector<SettingsStore::Value> SettingsStore::ParseValues(std::string_view text) {
    std::vector<Value> values;
    for (Line& line : SplitLines(text)) {
        if (line.mbParsed && !line.mbKeyOnly)
            values.push_back({std::move(line.mKey), std::move(line.mName), std::move(line.mValue)});
    }
    return values;
}

size_t SettingsStore::FindValue(const std::vector<Line>& lines, std::string_view key, std::string_view name) {
    // The last of repeated entries wins, as a later write would have replaced the earlier.
    size_t found = kNotFound;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (line.mbParsed && !line.mbKeyOnly && EqualNoCase(line.mKey, key) && EqualNoCase(line.mName, name))
            found = i;
    }
    return found;
}

bool SettingsStore::WriteLines(const std::string& path, const std::vector<Line>& lines) const {
    std::string bytes;
    if (lines.empty() || lines.front().mRaw.rfind('#', 0) != 0)
        bytes = kHeader;
    for (const Line& line : lines) {
        if (!line.mbParsed)
            bytes += line.mRaw;
        else if (line.mbKeyOnly)
            bytes += Escape(line.mKey);
        else
            bytes += Escape(line.mKey) + '\t' + Escape(line.mName) + '\t' + Escape(line.mValue);
        bytes += '\n';
    }

    std::string temporary = PathOf(".settings-XXXXXX");
    const int file = mkstemp(temporary.data());
    if (file < 0) {
        PlatformDisk::RecordError(errno, mFolder);
        return false;
    }
    bool written = WriteAll(file, bytes) && fsync(file) == 0;
    const int writeError = errno;
    if (close(file) != 0)
        written = false;
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        PlatformDisk::RecordError(written ? errno : writeError, path);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool SettingsStore::SetValue(std::string_view key, std::string_view name, std::string_view value) {
    if (mFolder.empty()) {
        WindowsError::SetLast(WindowsError::kErrorPathNotFound);
        return false;
    }
    if (key.size() > kMaxNameSize || name.size() > kMaxNameSize || value.size() > kMaxValueSize) {
        WindowsError::SetLast(WindowsError::kErrorInvalidParameter);
        return false;
    }
    if (!KnownFolders::MakeFolders(mFolder))
        return false;
    WriteLock lock(PathOf(kLockFileName));
    if (!lock.IsHeld())
        return false;

    const std::string path = PathOf(kUserFileName);
    std::vector<Line> lines;
    if (!ReadLines(path, &lines))
        return false;
    if (const size_t found = FindValue(lines, key, name); found != kNotFound) {
        lines[found].mValue = std::string(value);
    } else {
        Line line;
        line.mbParsed = true;
        line.mKey = std::string(key);
        line.mName = std::string(name);
        line.mValue = std::string(value);
        lines.push_back(std::move(line));
    }
    return WriteLines(path, lines);
}

bool SettingsStore::GetValue(std::string_view key, std::string_view name, std::string* value) const {
    if (mFolder.empty())
        return false;
    std::vector<Line> lines;
    if (!ReadLines(PathOf(kUserFileName), &lines))
        return false;
    const size_t found = FindValue(lines, key, name);
    if (found == kNotFound) {
        WindowsError::SetLast(WindowsError::kErrorFileNotFound);
        return false;
    }
    *value = lines[found].mValue;
    return true;
}

bool SettingsStore::HasInstallKey(std::string_view key) const {
    if (mFolder.empty())
        return false;
    std::vector<Line> lines;
    if (!ReadLines(PathOf(kInstallFileName), &lines))
        return false;
    for (const Line& line : lines) {
        if (line.mbParsed && EqualNoCase(line.mKey, key))
            return true;
    }
    return false;
}

bool SettingsStore::GetInstallValue(std::string_view key, std::string_view name, std::string* value) const {
    if (mFolder.empty())
        return false;
    std::vector<Line> lines;
    if (!ReadLines(PathOf(kInstallFileName), &lines))
        return false;
    const size_t found = FindValue(lines, key, name);
    if (found == kNotFound)
        return false;
    *value = lines[found].mValue;
    return true;
}
