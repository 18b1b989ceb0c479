#pragma once

#include <string>
#include <string_view>

// What the operating system says of itself: the distribution's os-release file and uname.
struct SystemVersion {
    std::string mPrettyName;    // os-release PRETTY_NAME, else NAME and VERSION; may be empty
    std::string mKernelName;    // "Linux"
    std::string mKernelRelease; // "6.1.0-18-amd64"
    std::string mMachine;       // "x86_64"
};

namespace SystemVersionInfo {

// Fills the record from /etc/os-release (else /usr/lib/os-release) and uname; false when uname
// fails. A missing os-release file leaves the name empty.
bool Read(SystemVersion* version);

// The value of one key of an os-release text, with its quotes and backslash escapes undone;
// false when the key is absent.
bool ParseOsRelease(std::string_view text, std::string_view key, std::string* value);

} // namespace SystemVersionInfo
