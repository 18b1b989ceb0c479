#include "platform/WindowsError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <thread>

namespace {

TEST(WindowsError, LogLineCarriesTheCodeAndTheSystemText) {
    EXPECT_EQ(WindowsError::FormatLogLine(2), "WINDOWS ERROR: (2) The system cannot find the file specified.\n");
    EXPECT_EQ(WindowsError::FormatLogLine(3), "WINDOWS ERROR: (3) The system cannot find the path specified.\n");
    EXPECT_EQ(WindowsError::FormatLogLine(5), "WINDOWS ERROR: (5) Access is denied.\n");
}

TEST(WindowsError, ErrnoValuesMapToTheCodesTheFileCodeTests) {
    struct Case {
        int error;
        uint32_t code;
    };
    const Case cases[] = {
        {0, 0},        {ENOENT, 2},      {ENOTDIR, 3},        {EACCES, 5},  {EPERM, 5},
        {EISDIR, 5},   {EBADF, 6},       {EMFILE, 4},         {ENOMEM, 8},  {EROFS, 19},
        {ENXIO, 20},   {ENOMEDIUM, 21},  {EMEDIUMTYPE, 34},   {EINVAL, 87}, {ENOSPC, 112},
        {EEXIST, 183}, {ENOTEMPTY, 145}, {ENAMETOOLONG, 206}, {EIO, 1117},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(WindowsError::FromErrno(c.error), c.code);
    }
}

TEST(WindowsError, AnErrnoWithoutCounterpartKeepsItsNumberAndText) {
    const uint32_t code = WindowsError::FromErrno(EPROTO);
    EXPECT_EQ(code, WindowsError::kErrnoCodeBit | static_cast<uint32_t>(EPROTO));
    EXPECT_EQ(WindowsError::GetText(code), "Protocol error");
    EXPECT_EQ(WindowsError::GetText(4000), "Unknown error 4000.");
}

TEST(WindowsError, OnlyTheDeviceNotReadyCodesAskForARetry) {
    for (uint32_t code = 0; code < 2000; ++code) {
        SCOPED_TRACE(code);
        const bool expected =
            code == 3 || code == 6 || code == 20 || code == 21 || code == 30 || code == 34 || code == 110;
        EXPECT_EQ(WindowsError::IsDeviceNotReady(code), expected);
    }
}

TEST(WindowsError, TheRecordedCodeBelongsToTheCallingThread) {
    WindowsError::SetLast(21);
    uint32_t seenByOther = 99;
    std::thread other([&] { seenByOther = WindowsError::GetLast(); });
    other.join();
    EXPECT_EQ(seenByOther, 0u);
    EXPECT_EQ(WindowsError::GetLast(), 21u);
    WindowsError::SetLast(0);
}

} // namespace
