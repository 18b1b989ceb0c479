#include "platform/SystemVersion.h"

#include <fstream>
#include <sys/utsname.h>

namespace SystemVersionInfo {

namespace {

// os-release files are a few hundred bytes.
constexpr std::streamsize kMaxOsReleaseSize = 64 * 1024;

bool ReadSmallFile(const char* path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text->assign(static_cast<size_t>(kMaxOsReleaseSize), '\0');
    in.read(text->data(), kMaxOsReleaseSize);
    text->resize(static_cast<size_t>(in.gcount()));
    return true;
}

std::string Unquote(std::string_view value) {
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
        value.remove_suffix(1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        const char quote = value.front();
        value = value.substr(1, value.size() - 2);
        if (quote == '\'')
            return std::string(value);
        std::string out;
        for (size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            out += value[i];
        }
        return out;
    }
    return std::string(value);
}

} // namespace

bool ParseOsRelease(std::string_view text, std::string_view key, std::string* value) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        const size_t equals = line.find('=');
        if (!line.empty() && line.front() != '#' && equals != std::string_view::npos && line.substr(0, equals) == key) {
            *value = Unquote(line.substr(equals + 1));
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool Read(SystemVersion* version) {
    utsname names{};
    if (uname(&names) != 0)
        return false;
    SystemVersion read;
    read.mKernelName = names.sysname;
    read.mKernelRelease = names.release;
    read.mMachine = names.machine;
    std::string text;
    if (ReadSmallFile("/etc/os-release", &text) || ReadSmallFile("/usr/lib/os-release", &text)) {
        if (!ParseOsRelease(text, "PRETTY_NAME", &read.mPrettyName) || read.mPrettyName.empty()) {
            std::string name;
            std::string number;
            ParseOsRelease(text, "NAME", &name);
            ParseOsRelease(text, "VERSION", &number);
            read.mPrettyName = name.empty() || number.empty() ? name + number : name + " " + number;
        }
    }
    *version = std::move(read);
    return true;
}

} // namespace SystemVersionInfo
