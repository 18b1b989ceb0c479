// Key-code maps, the hardware and system descriptions and the assertion box.
#include "app/WindowsSystemInfo.h"

#include "platform/MessageBox.h"
#include "platform/WindowSystem.h"
#include "platform/WindowsConstants.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// The virtual keys whose engine key code is the virtual key itself.
std::set<int32_t> IdentityKeys() {
    std::set<int32_t> keys;
    const std::pair<int32_t, int32_t> ranges[] = {{8, 9},     {12, 13},   {16, 20},   {27, 27},   {32, 40},
                                                  {42, 42},   {44, 47},   {48, 57},   {65, 90},   {96, 105},
                                                  {112, 123}, {144, 145}, {160, 165}, {186, 192}, {219, 222}};
    for (const auto& [first, last] : ranges) {
        for (int32_t key = first; key <= last; ++key)
            keys.insert(key);
    }
    return keys;
}

TEST(KeyCodes, EveryKeyOfTheTableConvertsBothWaysAndEveryOtherHasNoCode) {
    const std::set<int32_t> identity = IdentityKeys();
    for (int32_t virtualKey = -1; virtualKey <= 300; ++virtualKey) {
        SCOPED_TRACE(virtualKey);
        int32_t expected = identity.count(virtualKey) != 0 ? virtualKey : 0;
        if (virtualKey == Win32::kVkLButton)
            expected = 768;
        else if (virtualKey == Win32::kVkRButton)
            expected = 769;
        else if (virtualKey == Win32::kVkMButton)
            expected = 770;
        EXPECT_EQ(VirtualKeyToKeyCode(virtualKey), expected);
        if (expected != 0) {
            EXPECT_EQ(KeyCodeToVirtualKey(expected), virtualKey);
        }
    }
    // Codes that no key has: the buttons' own virtual keys, the code after the buttons,
    // keypad operators, the Windows and menu keys, F13, the X buttons.
    for (int32_t code : {0, 1, 2, 4, 5, 6, 91, 93, 106, 107, 111, 124, 771, 772, 784, 1000, -768})
        EXPECT_EQ(KeyCodeToVirtualKey(code), 0) << code;
    EXPECT_EQ(VirtualKeyToKeyCode(Win32::kVkApps), 0);
    EXPECT_EQ(VirtualKeyToKeyCode(Win32::kVkAdd), 0);
}

OSVersionRecord Windows(uint32_t major, uint32_t minor, uint32_t build, uint8_t productType,
                        uint16_t architecture = OSVersionRecord::kArchitectureIntel, uint16_t suite = 0,
                        uint32_t edition = 0, const char* servicePack = "") {
    OSVersionRecord record;
    record.mPlatformId = OSVersionRecord::kPlatformWin32Nt;
    record.mMajorVersion = major;
    record.mMinorVersion = minor;
    record.mBuildNumber = build;
    record.mProductType = productType;
    record.mProcessorArchitecture = architecture;
    record.mSuiteMask = suite;
    record.mEdition = edition;
    record.mServicePack = servicePack;
    return record;
}

TEST(OSDescription, EachVersionRecordGivesItsText) {
    using R = OSVersionRecord;
    constexpr uint8_t kWorkstation = R::kNtWorkstation;
    constexpr uint8_t kServer = R::kNtServer;
    constexpr uint16_t kX86 = R::kArchitectureIntel;
    constexpr uint16_t kX64 = R::kArchitectureAmd64;
    constexpr uint16_t kIa64 = R::kArchitectureIa64;
    struct Case {
        OSVersionRecord record;
        const char* text;
    };
    const Case cases[] = {
        {Windows(6, 1, 7601, kWorkstation, kX64, 0, 48, "Service Pack 1"),
         "Microsoft Windows 7 Professional Service Pack 1 (build 7601), 64-bit"},
        {Windows(6, 0, 6000, kWorkstation, kX86, 0, 1),
         "Microsoft Windows Vista Ultimate Edition (build 6000), 32-bit"},
        {Windows(6, 0, 6001, kServer, kX64, 0, 8, "Service Pack 1"),
         "Microsoft Windows Server 2008 Datacenter Edition Service Pack 1 (build 6001), 64-bit"},
        {Windows(6, 1, 7600, kServer, kX64, 0, 13),
         "Microsoft Windows Server 2008 R2 Standard Edition (core installation) (build 7600), 64-bit"},
        {Windows(6, 1, 7600, kWorkstation, kX86, 0, 3),
         "Microsoft Windows 7 Home Premium Edition (build 7600), 32-bit"},
        {Windows(6, 1, 7600, kWorkstation, kX86, 0, 10), "Microsoft Windows 7 Enterprise Edition (build 7600), 32-bit"},
        {Windows(6, 1, 7600, kWorkstation, kX86, 0, 99), "Microsoft Windows 7 Unknown (build 7600), 32-bit"},
        // A newer version 6 system: only its edition; an Itanium gives no bitness.
        {Windows(6, 2, 9200, kWorkstation, kX64, 0, 48), "Microsoft Professional (build 9200), 64-bit"},
        {Windows(6, 1, 7600, kServer, kIa64, 0, 15),
         "Microsoft Windows Server 2008 R2 Enterprise Edition for Itanium-based Systems (build 7600)"},
        // A system newer than version 6 follows the same steps.
        {Windows(10, 0, 19045, kWorkstation, kX64, 0, 48), "Microsoft  (build 19045), 64-bit"},
        {Windows(5, 1, 2600, kWorkstation, kX86, R::kSuitePersonal, 0, "Service Pack 3"),
         "Microsoft Windows XP Home Edition Service Pack 3 (build 2600)"},
        {Windows(5, 1, 2600, kWorkstation), "Microsoft Windows XP Professional (build 2600)"},
        {Windows(5, 2, 3790, kWorkstation, kX64), "Microsoft Windows XP Professional x64 Edition (build 3790)"},
        {Windows(5, 2, 3790, kServer, kX86, R::kSuiteEnterprise),
         "Microsoft Windows Server 2003, Enterprise Edition (build 3790)"},
        {Windows(5, 2, 3790, kServer, kX86, R::kSuiteDatacenter | R::kSuiteEnterprise),
         "Microsoft Windows Server 2003, Datacenter Edition (build 3790)"},
        {Windows(5, 2, 3790, kServer, kX86, R::kSuiteComputeServer | R::kSuiteDatacenter),
         "Microsoft Windows Server 2003, Compute Cluster Edition (build 3790)"},
        {Windows(5, 2, 3790, kServer, kX86, R::kSuiteBlade), "Microsoft Windows Server 2003, Web Edition (build 3790)"},
        {Windows(5, 2, 3790, kServer), "Microsoft Windows Server 2003, Standard Edition (build 3790)"},
        {Windows(5, 2, 3790, kServer, kX64), "Microsoft Windows Server 2003, Standard x64 Edition (build 3790)"},
        {Windows(5, 2, 3790, kServer, kX64, R::kSuiteDatacenter),
         "Microsoft Windows Server 2003, Datacenter x64 Edition (build 3790)"},
        {Windows(5, 2, 3790, kServer, kIa64, R::kSuiteEnterprise),
         "Microsoft Windows Server 2003, Enterprise Edition for Itanium-based Systems (build 3790)"},
        {Windows(5, 2, 3790, kServer, kIa64), "Microsoft Windows Server 2003,  (build 3790)"},
        // The storage server's name runs into the edition: the steps append both as they are.
        {Windows(5, 2, 3790, kServer, kX86, R::kSuiteStorageServer),
         "Microsoft Windows Storage Server 2003Standard Edition (build 3790)"},
        {Windows(5, 0, 2195, kWorkstation, kX86, 0, 0, "Service Pack 4"),
         "Microsoft Windows 2000 Professional Service Pack 4 (build 2195)"},
        {Windows(5, 0, 2195, kServer, kX86, R::kSuiteEnterprise),
         "Microsoft Windows 2000 Advanced Server (build 2195)"},
        {Windows(5, 0, 2195, kServer, kX86, R::kSuiteDatacenter),
         "Microsoft Windows 2000 Datacenter Server (build 2195)"},
        {Windows(5, 0, 2195, R::kNtDomainController), "Microsoft Windows 2000 Server (build 2195)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        String out = "unchanged";
        EXPECT_EQ(FormatOSDescription(c.record, out), 1);
        EXPECT_EQ(out, c.text);
    }
}

TEST(OSDescription, OlderSystemsAreNotSupportedAndLeaveTheTextUntouched) {
    OSVersionRecord windows98 = Windows(4, 10, 2222, 0);
    windows98.mPlatformId = 1;
    for (const OSVersionRecord& record : {windows98, Windows(4, 0, 1381, OSVersionRecord::kNtWorkstation)}) {
        String out = "unchanged";
        EXPECT_EQ(FormatOSDescription(record, out), 0);
        EXPECT_EQ(out, "unchanged");
    }
}

TEST(OSDescription, TheTextIsCutAt255Characters) {
    const std::string servicePack(300, 's');
    String out;
    EXPECT_EQ(FormatOSDescription(Windows(6, 1, 7601, OSVersionRecord::kNtWorkstation,
                                          OSVersionRecord::kArchitectureAmd64, 0, 48, servicePack.c_str()),
                                  out),
              1);
    const std::string head = "Microsoft Windows 7 Professional ";
    EXPECT_EQ(std::string(out.c_str()), head + std::string(kMaxOSDescription - head.size(), 's'));
}

TEST(OSDescription, ThisSystemIsTheDistributionAndTheKernel) {
    OSVersionRecord record;
    record.mPlatformId = OSVersionRecord::kPlatformLinux;
    record.mSystemName = "Debian GNU/Linux 12 (bookworm)";
    record.mKernelName = "Linux";
    record.mKernelRelease = "6.1.0-18-amd64";
    record.mProcessorArchitecture = OSVersionRecord::kArchitectureAmd64;
    String out;
    EXPECT_EQ(FormatOSDescription(record, out), 1);
    EXPECT_EQ(out, "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64), 64-bit");

    record.mSystemName.clear();
    record.mProcessorArchitecture = OSVersionRecord::kArchitectureArm64;
    EXPECT_EQ(FormatOSDescription(record, out), 1);
    EXPECT_EQ(out, "Linux (kernel 6.1.0-18-amd64)");

    // This machine's own record is readable and described.
    ASSERT_TRUE(ReadOSVersionRecord(&record));
    EXPECT_EQ(record.mPlatformId, OSVersionRecord::kPlatformLinux);
    out.clear();
    EXPECT_EQ(GetOSDescriptionText(out), 1);
    EXPECT_NE(out.find(String(" (kernel ") + record.mKernelRelease + ")"), String::npos) << out;
}

TEST(GraphicsAdapter, TheDescriptionGivesWholeMegabytesOfBothSizes) {
    EXPECT_EQ(FormatGraphicsAdapterDescription("ATI Radeon HD 4800", 0, 0), "ATI Radeon HD 4800 0MB (0MB dedidcated)");
    EXPECT_EQ(FormatGraphicsAdapterDescription("X", 512u * 1048576u + 1, 256u * 1048576u - 1),
              "X 512MB (255MB dedidcated)");
    EXPECT_EQ(FormatGraphicsAdapterDescription("X", 0xFFFFFFFFu, 0), "X 4095MB (0MB dedidcated)");
}

TEST(GraphicsAdapter, TheWindowSystemNamesTheAdapterAndHeadlessThereIsNone) {
    String out = "unchanged";
    WindowSystem headless;
    WindowSystem::Set(&headless);
    EXPECT_FALSE(GetGraphicsAdapterDescription(out));
    EXPECT_EQ(out, "unchanged");

    class WithAdapter : public WindowSystem {
    public:
        bool GetDisplayAdapter(DisplayAdapterInfo* adapter) const override {
            adapter->mName = "Test Adapter";
            adapter->mVideoMemoryBytes = 1024u * 1048576u;
            adapter->mDedicatedVideoMemoryBytes = 768u * 1048576u;
            return true;
        }
    } withAdapter;
    WindowSystem::Set(&withAdapter);
    EXPECT_TRUE(GetGraphicsAdapterDescription(out));
    EXPECT_EQ(out, "Test Adapter 1024MB (768MB dedidcated)");
    WindowSystem::Set(nullptr);
}

// Answers a second assertion while the first box is up, then shows the box headless.
class AssertingSink : public MessageBox::Sink {
public:
    int Show(const char* text, const char* caption, uint32_t flags) override {
        std::fprintf(stderr, "second box answered %d\n", ShowAssertBox("again", 0, 0, "again"));
        return MessageBox::ShowHeadless(text, caption, flags);
    }
};

TEST(AssertBox, TheBoxIsShownOnceAndEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            AssertingSink sink;
            MessageBox::SetSink(&sink);
            ShowAssertBox("Enountered Assert", 1, 2, "the text is not shown");
            std::exit(0);
        },
        testing::ExitedWithCode(1), "^second box answered 4\nQuillfen Games: A fatal error has occurred\\.\n$");
}

} // namespace
