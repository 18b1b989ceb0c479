#include "app/WindowsSystemInfo.h"

#include "app/GameEngine.h"
#include "app/Platform.h"
#include "platform/MessageBox.h"
#include "platform/ProcessorInfo.h"
#include "platform/SystemVersion.h"
#include "platform/WindowSystem.h"
#include "platform/WindowsConstants.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

bool HasKeyCode(int32_t virtualKey) {
    using namespace Win32;
    return virtualKey == kVkBack || virtualKey == kVkTab || virtualKey == kVkClear || virtualKey == kVkReturn ||
           (virtualKey >= kVkShift && virtualKey <= kVkCapital) || virtualKey == kVkEscape ||
           (virtualKey >= kVkSpace && virtualKey <= kVkDown) || virtualKey == kVkPrint ||
           (virtualKey >= kVkSnapshot && virtualKey <= kVkHelp) || (virtualKey >= kVk0 && virtualKey <= kVk9) ||
           (virtualKey >= kVkA && virtualKey <= kVkZ) || (virtualKey >= kVkNumpad0 && virtualKey <= kVkNumpad9) ||
           (virtualKey >= kVkF1 && virtualKey <= kVkF12) || virtualKey == kVkNumLock || virtualKey == kVkScroll ||
           (virtualKey >= kVkLShift && virtualKey <= kVkRMenu) || (virtualKey >= kVkOem1 && virtualKey <= kVkOem3) ||
           (virtualKey >= kVkOem4 && virtualKey <= kVkOem7);
}

// Appends as much of the text as fits the description's fixed size.
void AppendCut(String& out, std::string_view text) {
    const size_t room = out.size() < kMaxOSDescription ? kMaxOSDescription - out.size() : 0;
    out.append(text.substr(0, room));
}

const char* EditionText(uint32_t edition) {
    switch (edition) {
    case 1:
        return "Ultimate Edition";
    case 2:
        return "Home Basic Edition";
    case 3:
        return "Home Premium Edition";
    case 4:
    case 10:
        return "Enterprise Edition";
    case 6:
        return "Business Edition";
    case 7:
        return "Standard Edition";
    case 8:
        return "Datacenter Edition";
    case 9:
        return "Small Business Server";
    case 11:
        return "Starter Edition";
    case 12:
        return "Datacenter Edition (core installation)";
    case 13:
        return "Standard Edition (core installation)";
    case 14:
        return "Enterprise Edition (core installation)";
    case 15:
        return "Enterprise Edition for Itanium-based Systems";
    case 17:
        return "Web Server Edition";
    case 18:
        return "Cluster Server Edition";
    case 48:
        return "Professional";
    default:
        return "Unknown";
    }
}

void AppendVersion5(const OSVersionRecord& record, String& out) {
    using R = OSVersionRecord;
    const bool workstation = record.mProductType == R::kNtWorkstation;
    const uint16_t suite = record.mSuiteMask;
    if (record.mMinorVersion == 2) {
        if ((suite & R::kSuiteStorageServer) != 0)
            AppendCut(out, "Windows Storage Server 2003");
        else if (workstation && record.mProcessorArchitecture == R::kArchitectureAmd64)
            AppendCut(out, "Windows XP Professional x64 Edition");
        else
            AppendCut(out, "Windows Server 2003, ");
        if (workstation)
            return;
        if (record.mProcessorArchitecture == R::kArchitectureIa64) {
            if ((suite & R::kSuiteDatacenter) != 0)
                AppendCut(out, "Datacenter Edition for Itanium-based Systems");
            else if ((suite & R::kSuiteEnterprise) != 0)
                AppendCut(out, "Enterprise Edition for Itanium-based Systems");
        } else if (record.mProcessorArchitecture == R::kArchitectureAmd64) {
            if ((suite & R::kSuiteDatacenter) != 0)
                AppendCut(out, "Datacenter x64 Edition");
            else if ((suite & R::kSuiteEnterprise) != 0)
                AppendCut(out, "Enterprise x64 Edition");
            else
                AppendCut(out, "Standard x64 Edition");
        } else if ((suite & R::kSuiteComputeServer) != 0) {
            AppendCut(out, "Compute Cluster Edition");
        } else if ((suite & R::kSuiteDatacenter) != 0) {
            AppendCut(out, "Datacenter Edition");
        } else if ((suite & R::kSuiteEnterprise) != 0) {
            AppendCut(out, "Enterprise Edition");
        } else if ((suite & R::kSuiteBlade) != 0) {
            AppendCut(out, "Web Edition");
        } else {
            AppendCut(out, "Standard Edition");
        }
    } else if (record.mMinorVersion == 1) {
        AppendCut(out, "Windows XP ");
        AppendCut(out, (suite & R::kSuitePersonal) != 0 ? "Home Edition" : "Professional");
    } else if (record.mMinorVersion == 0) {
        AppendCut(out, "Windows 2000 ");
        if (workstation)
            AppendCut(out, "Professional");
        else if ((suite & R::kSuiteDatacenter) != 0)
            AppendCut(out, "Datacenter Server");
        else if ((suite & R::kSuiteEnterprise) != 0)
            AppendCut(out, "Advanced Server");
        else
            AppendCut(out, "Server");
    }
}

void AppendBitness(uint16_t architecture, String& out) {
    if (architecture == OSVersionRecord::kArchitectureAmd64)
        AppendCut(out, ", 64-bit");
    else if (architecture == OSVersionRecord::kArchitectureIntel)
        AppendCut(out, ", 32-bit");
}

uint16_t ArchitectureOfMachine(const std::string& machine) {
    if (machine == "x86_64" || machine == "amd64")
        return OSVersionRecord::kArchitectureAmd64;
    if (machine == "i386" || machine == "i486" || machine == "i586" || machine == "i686")
        return OSVersionRecord::kArchitectureIntel;
    if (machine == "ia64")
        return OSVersionRecord::kArchitectureIa64;
    if (machine == "aarch64" || machine == "arm64")
        return OSVersionRecord::kArchitectureArm64;
    return OSVersionRecord::kArchitectureUnknown;
}

std::atomic<bool> gbAssertBoxShown{false};
std::atomic<bool> gbAssertsIgnored{false};

} // namespace

int32_t VirtualKeyToKeyCode(int32_t virtualKey) {
    switch (virtualKey) {
    case Win32::kVkLButton:
        return kKeyCodeMouseLeft;
    case Win32::kVkRButton:
        return kKeyCodeMouseRight;
    case Win32::kVkMButton:
        return kKeyCodeMouseMiddle;
    default:
        return HasKeyCode(virtualKey) ? virtualKey : 0;
    }
}

int32_t KeyCodeToVirtualKey(int32_t keyCode) {
    switch (keyCode) {
    case kKeyCodeMouseLeft:
        return Win32::kVkLButton;
    case kKeyCodeMouseRight:
        return Win32::kVkRButton;
    case kKeyCodeMouseMiddle:
        return Win32::kVkMButton;
    default:
        return HasKeyCode(keyCode) ? keyCode : 0;
    }
}

bool GetProcessorName(String& out) {
    std::string name;
    if (!ProcessorInfo::GetProcessorName(&name))
        return false;
    // The name is read into 512 bytes, terminator included.
    out = String(name.substr(0, 511));
    return true;
}

String FormatGraphicsAdapterDescription(const char* name, uint32_t videoMemoryBytes, uint32_t dedicatedBytes) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%s %dMB (%dMB dedidcated)", name != nullptr ? name : "",
                  static_cast<int>(videoMemoryBytes / 1048576u), static_cast<int>(dedicatedBytes / 1048576u));
    return String(buffer);
}

bool GetGraphicsAdapterDescription(String& out) {
    DisplayAdapterInfo adapter;
    if (!WindowSystem::Get().GetDisplayAdapter(&adapter))
        return false;
    out = FormatGraphicsAdapterDescription(adapter.mName.c_str(), adapter.mVideoMemoryBytes,
                                           adapter.mDedicatedVideoMemoryBytes);
    return true;
}

int32_t FormatOSDescription(const OSVersionRecord& record, String& out) {
    String text;
    if (record.mPlatformId == OSVersionRecord::kPlatformLinux) {
        if (!record.mSystemName.empty())
            AppendCut(text, record.mSystemName);
        else
            AppendCut(text, !record.mKernelName.empty() ? record.mKernelName : String("Linux"));
        if (!record.mKernelRelease.empty()) {
            AppendCut(text, " (kernel ");
            AppendCut(text, record.mKernelRelease);
            AppendCut(text, ")");
        }
        AppendBitness(record.mProcessorArchitecture, text);
        out = text;
        return 1;
    }
    if (record.mPlatformId != OSVersionRecord::kPlatformWin32Nt || record.mMajorVersion <= 4)
        return 0;

    AppendCut(text, "Microsoft ");
    if (record.mMajorVersion == 6) {
        const bool workstation = record.mProductType == OSVersionRecord::kNtWorkstation;
        if (record.mMinorVersion == 0)
            AppendCut(text, workstation ? "Windows Vista " : "Windows Server 2008 ");
        else if (record.mMinorVersion == 1)
            AppendCut(text, workstation ? "Windows 7 " : "Windows Server 2008 R2 ");
        AppendCut(text, EditionText(record.mEdition));
    } else if (record.mMajorVersion == 5) {
        AppendVersion5(record, text);
    }
    if (!record.mServicePack.empty()) {
        AppendCut(text, " ");
        AppendCut(text, record.mServicePack);
    }
    char build[32];
    std::snprintf(build, sizeof build, " (build %d)", static_cast<int>(record.mBuildNumber));
    AppendCut(text, build);
    if (record.mMajorVersion > 5)
        AppendBitness(record.mProcessorArchitecture, text);
    out = text;
    return 1;
}

bool ReadOSVersionRecord(OSVersionRecord* record) {
    SystemVersion version;
    if (!SystemVersionInfo::Read(&version))
        return false;
    OSVersionRecord read;
    read.mPlatformId = OSVersionRecord::kPlatformLinux;
    read.mSystemName = String(version.mPrettyName);
    read.mKernelName = String(version.mKernelName);
    read.mKernelRelease = String(version.mKernelRelease);
    read.mProcessorArchitecture = ArchitectureOfMachine(version.mMachine);
    *record = read;
    return true;
}

int32_t GetOSDescriptionText(String& out) {
    OSVersionRecord record;
    if (!ReadOSVersionRecord(&record))
        return 1;
    const int32_t result = FormatOSDescription(record, out);
    if (result == 0)
        std::fputs("This sample does not support this version of Windows.\n", stdout);
    return result;
}

int32_t ShowAssertBox(const char* /*title*/, int32_t /*value1*/, int32_t /*value2*/, const char* /*text*/) {
    if (GameEngine::IsRunningFromCommandLine()) {
        gbAssertsIgnored.store(true);
        return 1;
    }
    if (gbAssertsIgnored.load())
        return 1;
    // One box however many threads assert at once.
    if (gbAssertBoxShown.exchange(true))
        return 4;
    MessageBox::Show("A fatal error has occurred.", "Quillfen Games", Win32::kMbTaskModal | Win32::kMbIconWarning);
    Platform::EndProcess(1);
}
