#pragma once

#include "core/String.h"

#include <cstdint>

// What the platform tells of the machine, in the forms the engine kept from its first system:
// the maps between virtual keys and engine key codes, the processor, graphics and
// operating-system descriptions stored as usage statistics, and the assertion box.

// Engine key codes of the mouse buttons. Every other key the engine knows has the key code of
// its virtual key (Win32::kVk...); the rest have none (0).
constexpr int32_t kKeyCodeMouseLeft = 768;
constexpr int32_t kKeyCodeMouseRight = 769;
constexpr int32_t kKeyCodeMouseMiddle = 770;

int32_t VirtualKeyToKeyCode(int32_t virtualKey);
// The exact inverse: 0 for a code that no virtual key has.
int32_t KeyCodeToVirtualKey(int32_t keyCode);

// The processor's name (ProcessorInfo); false with out untouched when there is none.
bool GetProcessorName(String& out);

// "<name> <total>MB (<dedicated>MB dedidcated)" with both sizes in whole megabytes (rounded
// down), the form the usage statistics have always stored.
String FormatGraphicsAdapterDescription(const char* name, uint32_t videoMemoryBytes, uint32_t dedicatedBytes);
// The window system's graphics adapter in that form; false with out untouched when there is
// none (always, headless).
bool GetGraphicsAdapterDescription(String& out);

// What the operating-system description is made from: the version record of the first system,
// or, for this one, the distribution's name and the kernel.
struct OSVersionRecord {
    static constexpr uint32_t kPlatformWin32Nt = 2;
    // Not a number of the first system: marks a record of this one.
    static constexpr uint32_t kPlatformLinux = 0x100;
    // Product types.
    static constexpr uint8_t kNtWorkstation = 1;
    static constexpr uint8_t kNtDomainController = 2;
    static constexpr uint8_t kNtServer = 3;
    // Suite mask bits.
    static constexpr uint16_t kSuiteEnterprise = 0x0002;
    static constexpr uint16_t kSuiteDatacenter = 0x0080;
    static constexpr uint16_t kSuitePersonal = 0x0200;
    static constexpr uint16_t kSuiteBlade = 0x0400;
    static constexpr uint16_t kSuiteStorageServer = 0x2000;
    static constexpr uint16_t kSuiteComputeServer = 0x4000;
    // Processor architectures.
    static constexpr uint16_t kArchitectureIntel = 0;
    static constexpr uint16_t kArchitectureIa64 = 6;
    static constexpr uint16_t kArchitectureAmd64 = 9;
    static constexpr uint16_t kArchitectureArm64 = 12;
    static constexpr uint16_t kArchitectureUnknown = 0xFFFF;
    // Editions of the product-information query.
    static constexpr uint32_t kEditionUltimate = 1;
    static constexpr uint32_t kEditionProfessional = 48;

    uint32_t mPlatformId = 0;
    uint32_t mMajorVersion = 0;
    uint32_t mMinorVersion = 0;
    uint32_t mBuildNumber = 0;
    String mServicePack;
    uint16_t mSuiteMask = 0;
    uint8_t mProductType = 0;
    uint16_t mProcessorArchitecture = kArchitectureUnknown;
    uint32_t mEdition = 0;
    // This system: the distribution's name ("" when unknown), the kernel's name and release.
    String mSystemName;
    String mKernelName;
    String mKernelRelease;
};

// The description as a pure function of the record, at most kMaxOSDescription characters (each
// piece is cut to fit). 1 with out set; 0, out untouched, for a record of the first system's
// kind that is older than its NT family releases 5 and 6.
constexpr size_t kMaxOSDescription = 255;
int32_t FormatOSDescription(const OSVersionRecord& record, String& out);
// The record of this machine from /etc/os-release and uname; false when they cannot be read.
bool ReadOSVersionRecord(OSVersionRecord* record);
// FormatOSDescription of this machine. When the record cannot be read: 1, out untouched. When
// the record is not supported: a notice on standard output, and 0.
int32_t GetOSDescriptionText(String& out);

// The assertion box: answers 1 when a start-up command is running (and ignores every later
// assertion), 4 when the box was shown already; otherwise shows "A fatal error has occurred."
// and ends the process at once with exit code 1, after the console's last line is out. The
// title, values and text are not shown.
int32_t ShowAssertBox(const char* title, int32_t value1, int32_t value2, const char* text);
