#include "files/FileWin32.h"

#include "platform/PlatformFile.h"
#include "platform/WindowsError.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/PipeWatchdog.h"
#include "testsupport/StringFile.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// A fresh folder for each test, a console that records what is logged, and no failures left
// injected afterwards.
class FileWin32Test : public testing::Test {
protected:
    void SetUp() override { WindowsError::SetLast(0); }
    void TearDown() override { PlatformFile::ClearInjectedFailures(); }

    std::string PathOf(const std::string& name) const { return mFolder / name; }
    bool OpenHere(FileWin32& file, const std::string& name, int mode, uint32_t flags = 0) {
        return file.Open(PathOf(name).c_str(), mode, flags);
    }
    std::vector<ConsoleLine> OpenFailureLines(const std::string& path, uint32_t code) const {
        return {
            {0, "", "FileWin32::Open"},
            {0, "", "WINDOWS ERROR: (" + std::to_string(code) + ") " + WindowsError::GetText(code)},
            {0, "FileSystem", "FileWin32::Open:Failed to open \"" + path + "\""},
        };
    }

    TestTempFolder mFolder;
    ConsoleRecorder mConsole;
};

int CountOpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

TEST_F(FileWin32Test, OpeningAMissingFileForReadingFailsWithThreeLinesNamingTheFullPath) {
    FileWin32 file;
    EXPECT_FALSE(OpenHere(file, "missing.bin", FileInterface::kModeRead));
    EXPECT_EQ(mConsole.Lines(), OpenFailureLines(PathOf("missing.bin"), 2));
    EXPECT_EQ(mConsole.Lines()[1].text, "WINDOWS ERROR: (2) The system cannot find the file specified.");
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Tell(), 0u);
    char c;
    EXPECT_EQ(file.Read(&c, 1), 0u);
    EXPECT_FALSE(mFolder.Exists("missing.bin"));

    // The object stays usable.
    mFolder.WriteFile("missing.bin", "now here");
    EXPECT_TRUE(OpenHere(file, "missing.bin", FileInterface::kModeRead));
    EXPECT_EQ(file.GetSize(), 8u);
    EXPECT_TRUE(file.Close());
}

// A socket cannot be opened at all; the line names it as a socket, not as a missing device.
TEST_F(FileWin32Test, ASocketGetsOneLineThatCallsItASocket) {
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = PathOf("socket.krarch");
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    FileWin32 file;
    EXPECT_FALSE(OpenHere(file, "socket.krarch", FileInterface::kModeRead));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorIsSocket);
    const std::vector<ConsoleLine> expected = {
        {0, "FileSystem", "FileWin32::Open: \"" + path + "\" is not opened: it is a socket, not a regular file"}};
    EXPECT_EQ(mConsole.Lines(), expected);
    close(listener);
}

TEST_F(FileWin32Test, WhatTheEngineCannotOpenGetsOneLineThatSaysWhy) {
    ASSERT_EQ(mkfifo(PathOf("pipe.krarch").c_str(), 0666), 0);
    std::error_code error;
    mFolder.WriteFile("huge.zip", "");
    std::filesystem::resize_file(PathOf("huge.zip"), 0x10000000Aull, error);
    if (error)
        GTEST_SKIP() << "no sparse file beyond 4 GB here: " << error.message();
    PipeWatchdog watchdog({PathOf("pipe.krarch")});
    struct Case {
        const char* name;
        uint32_t code;
        const char* reason;
    };
    const Case cases[] = {
        {"pipe.krarch", WindowsError::kErrorNotRegularFile, "it is not a regular file but a pipe, socket or device"},
        {"huge.zip", WindowsError::kErrorFileTooLarge,
         "it is 4 GB or larger, beyond the 32-bit sizes of the engine's files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mConsole.Clear();
        FileWin32 file;
        EXPECT_FALSE(OpenHere(file, c.name, FileInterface::kModeRead));
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(WindowsError::GetLast(), c.code);
        const std::vector<ConsoleLine> expected = {
            {0, "FileSystem", "FileWin32::Open: \"" + PathOf(c.name) + "\" is not opened: " + c.reason}};
        EXPECT_EQ(mConsole.Lines(), expected);
    }
    EXPECT_FALSE(watchdog.Released());

    // Out of descriptors: the line says so, with the limit.
    mConsole.Clear();
    mFolder.WriteFile("plain.bin", "x");
    PlatformFile::InjectFailures(PlatformFile::eOperationOpen, 1, WindowsError::kErrorTooManyOpenFiles);
    FileWin32 file;
    EXPECT_FALSE(OpenHere(file, "plain.bin", FileInterface::kModeRead));
    const std::vector<ConsoleLine> expected = {
        {0, "FileSystem",
         "FileWin32::Open: \"" + PathOf("plain.bin") +
             "\" is not opened: the process has no file descriptor left (limit " +
             std::to_string(PlatformFile::GetDescriptorLimit()) + ")"}};
    EXPECT_EQ(mConsole.Lines(), expected);
}

TEST_F(FileWin32Test, UnsupportedModesAlwaysFail) {
    mFolder.WriteFile("kept.bin", "kept");
    for (int mode : {0, 3, 5, 6, 8}) {
        SCOPED_TRACE(mode);
        for (const char* name : {"kept.bin", "new.bin"}) {
            mConsole.Clear();
            FileWin32 file;
            EXPECT_FALSE(OpenHere(file, name, mode));
            EXPECT_EQ(mConsole.Lines(), OpenFailureLines(PathOf(name), WindowsError::kErrorInvalidParameter));
        }
    }
    EXPECT_EQ(mFolder.ReadFile("kept.bin"), "kept");
    EXPECT_FALSE(mFolder.Exists("new.bin"));
}

TEST_F(FileWin32Test, AppendKeepsTheContentsAndWritesAtTheEnd) {
    mFolder.WriteFile("log.txt", "hello");
    FileWin32 file;
    ASSERT_TRUE(OpenHere(file, "log.txt", FileInterface::kModeAppend));
    EXPECT_EQ(file.Tell(), 5u);
    EXPECT_EQ(file.Write(" world", 6), 6u);
    EXPECT_EQ(file.Tell(), 11u);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(mFolder.ReadFile("log.txt"), "hello world");

    ASSERT_TRUE(OpenHere(file, "new.txt", FileInterface::kModeAppend));
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(mFolder.Exists("new.txt"));
    EXPECT_TRUE(mConsole.Lines().empty());
}

TEST_F(FileWin32Test, EachModeSetsItsOpenFlagOverTheGivenFlags) {
    struct Case {
        int mode;
        bool read;
        bool write;
        const char* contentsAfter;
    };
    const Case cases[] = {
        {FileInterface::kModeWrite, false, true, ""}, // truncated
        {FileInterface::kModeRead, true, false, "hello"},
        {FileInterface::kModeAppend, false, true, "hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        mFolder.WriteFile("f.bin", "hello");
        FileWin32 file;
        file.SetFlags(0x100); // replaced by the open's flags
        ASSERT_TRUE(OpenHere(file, "f.bin", c.mode, FileInterface::kFlagMediaUserStorage));
        EXPECT_EQ(file.IsOpenForRead(), c.read);
        EXPECT_EQ(file.IsOpenForWrite(), c.write);
        EXPECT_TRUE(file.IsUserStorage());
        EXPECT_FALSE(file.IsInArchive());
        EXPECT_EQ(std::string(file.GetName()), PathOf("f.bin"));
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(mFolder.ReadFile("f.bin"), c.contentsAfter);
    }
}

TEST_F(FileWin32Test, SeeksFollowTheSystemRules) {
    mFolder.WriteFile("f.bin", Pattern(100));
    FileWin32 file;
    ASSERT_TRUE(OpenHere(file, "f.bin", FileInterface::kModeRead));
    struct Case {
        int32_t offset;
        int origin;
        uint32_t result;
        uint32_t tellAfter;
    };
    const Case cases[] = {
        {40, 0, 40, 40},
        {10, 1, 50, 50},
        {-10, 2, 90, 90}, // size plus offset
        {5, 2, 105, 105}, // past the end is allowed
        {30, 7, 30, 30},  // unknown origins count from the start
        {-1, 0, FileInterface::kInvalidPosition, 30},
        {-31, 1, FileInterface::kInvalidPosition, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " from origin " << c.origin);
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.result);
        EXPECT_EQ(file.Tell(), c.tellAfter);
    }
    // After a failed seek the file still reads where Tell says.
    char c;
    ASSERT_EQ(file.Read(&c, 1), 1u);
    EXPECT_EQ(c, Pattern(100)[30]);
    EXPECT_TRUE(file.Close());
}

TEST_F(FileWin32Test, ASeekFromTheStartToTheCachedPositionMakesNoSystemCall) {
    mFolder.WriteFile("f.bin", Pattern(100));
    FileWin32 file;
    ASSERT_TRUE(OpenHere(file, "f.bin", FileInterface::kModeRead));
    ASSERT_EQ(file.Seek(25, 0), 25u);
    PlatformFile::InjectFailures(PlatformFile::eOperationSeek, 1, WindowsError::kErrorReadFault);
    EXPECT_EQ(file.Seek(25, 0), 25u);
    EXPECT_EQ(PlatformFile::GetInjectedFailures(PlatformFile::eOperationSeek), 1);
    EXPECT_EQ(file.Seek(26, 0), FileInterface::kInvalidPosition); // this one reaches the system
    EXPECT_EQ(file.Tell(), 25u);
    EXPECT_TRUE(file.Close());
}

TEST_F(FileWin32Test, TellFollowsEveryReadAndWrite) {
    FileWin32 file;
    ASSERT_TRUE(OpenHere(file, "f.bin", FileInterface::kModeWrite));
    const std::string bytes = Pattern(1000);
    uint32_t expected = 0;
    for (uint32_t count : {10u, 0u, 500u, 490u}) {
        expected += file.Write(bytes.data() + expected, count);
        EXPECT_EQ(file.Tell(), expected);
    }
    EXPECT_EQ(expected, 1000u);
    file.Seek(990, 0);
    char buffer[64];
    EXPECT_EQ(file.Read(buffer, 64), 10u); // cut at the end
    EXPECT_EQ(file.Tell(), 1000u);
    EXPECT_EQ(file.Read(buffer, 64), 0u);
    EXPECT_EQ(file.Tell(), 1000u);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(mFolder.ReadFile("f.bin"), bytes);
}

TEST_F(FileWin32Test, AFileOpenForReadingTakesNoWrites) {
    mFolder.WriteFile("f.bin", "abc");
    FileWin32 file;
    ASSERT_TRUE(OpenHere(file, "f.bin", FileInterface::kModeRead));
    EXPECT_EQ(file.Write("xyz", 3), 0u);
    EXPECT_EQ(file.Tell(), 0u);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(mFolder.ReadFile("f.bin"), "abc");
}

TEST_F(FileWin32Test, AClosedFileAnswersZeroOrFalseAndTheSystemSizeFailure) {
    FileWin32 file;
    char c;
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(file.Seek(5, 0), 0u);
    EXPECT_EQ(file.Tell(), 0u);
    EXPECT_EQ(file.Read(&c, 1), 0u);
    EXPECT_EQ(file.Write(&c, 1), 0u);
    EXPECT_EQ(file.GetSize(), PlatformFile::kInvalidSize);
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorInvalidHandle);

    mFolder.WriteFile("f.bin", "abc");
    ASSERT_TRUE(OpenHere(file, "f.bin", FileInterface::kModeRead));
    file.Seek(2, 0);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.Close()); // once only
    EXPECT_EQ(file.Tell(), 0u);
}

TEST_F(FileWin32Test, BackslashesInTheNameSeparateFolders) {
    std::filesystem::create_directory(PathOf("sub"));
    mFolder.WriteFile("sub/f.bin", "inside");
    FileWin32 file;
    const std::string name = mFolder.Path() + "\\sub\\f.bin";
    ASSERT_TRUE(file.Open(name.c_str(), FileInterface::kModeRead, 0));
    EXPECT_EQ(std::string(file.GetName()), name); // kept as given
    EXPECT_EQ(file.GetSize(), 6u);
    EXPECT_TRUE(file.Close());
}

TEST_F(FileWin32Test, NoHandleOutlivesItsObject) {
    mFolder.WriteFile("f.bin", "abc");
    const int before = CountOpenDescriptors();
    {
        FileWin32 file;
        ASSERT_TRUE(OpenHere(file, "f.bin", FileInterface::kModeRead));
        ASSERT_TRUE(OpenHere(file, "f.bin", FileInterface::kModeAppend)); // the first handle goes
        EXPECT_EQ(CountOpenDescriptors(), before + 1);
    } // deleted without Close
    EXPECT_EQ(CountOpenDescriptors(), before);
}

TEST_F(FileWin32Test, OnlyDeviceNotReadyErrorsOnRemovableMediaAreRetried) {
    struct Case {
        uint32_t flags;
        uint32_t code;
        bool retry;
    };
    const Case cases[] = {
        {FileInterface::kFlagMediaRemovable, WindowsError::kErrorNotReady, true},
        {FileInterface::kFlagMediaRemovable, WindowsError::kErrorPathNotFound, true},
        {FileInterface::kFlagMediaRemovable, WindowsError::kErrorReadFault, true},
        {FileInterface::kFlagMediaRemovable, WindowsError::kErrorFileNotFound, false},
        {FileInterface::kFlagMediaRemovable, WindowsError::kErrorAccessDenied, false},
        {0, WindowsError::kErrorNotReady, false},
        {FileInterface::kFlagMediaUserStorage, WindowsError::kErrorNotReady, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " code " << c.code);
        FileWin32 file;
        file.SetFlags(c.flags);
        WindowsError::SetLast(c.code);
        EXPECT_EQ(file.ShouldRetryAfterError(), c.retry);
    }
}

TEST_F(FileWin32Test, RetriesOnRemovableMediaAreBounded) {
    mFolder.WriteFile("f.bin", "0123456789");
    struct Case {
        PlatformFile::Operation operation;
        uint32_t flags;
        int failures;
        int failuresUsed; // one per failed attempt
        bool succeeds;
    };
    const uint32_t removable = FileInterface::kFlagMediaRemovable;
    const Case cases[] = {
        {PlatformFile::eOperationRead, removable, 2, 2, true},
        {PlatformFile::eOperationRead, removable, 100, FileWin32::kMaxAttempts, false},
        {PlatformFile::eOperationRead, 0, 2, 1, false},
        {PlatformFile::eOperationSeek, removable, 3, 3, true},
        {PlatformFile::eOperationSeek, removable, 100, FileWin32::kMaxAttempts, false},
        {PlatformFile::eOperationSeek, 0, 1, 1, false},
        {PlatformFile::eOperationWrite, removable, 1, 1, false}, // writes are never repeated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "operation " << c.operation << " flags " << c.flags << " failures "
                                        << c.failures);
        FileWin32 file;
        ASSERT_TRUE(OpenHere(file, "f.bin", FileInterface::kModeAppend, c.flags));
        file.Seek(2, 0);
        PlatformFile::InjectFailures(c.operation, c.failures, WindowsError::kErrorNotReady);
        char buffer[4] = {};
        switch (c.operation) {
        case PlatformFile::eOperationRead:
            EXPECT_EQ(file.Read(buffer, 4), c.succeeds ? 4u : 0u);
            EXPECT_EQ(file.Tell(), c.succeeds ? 6u : 2u);
            break;
        case PlatformFile::eOperationSeek:
            EXPECT_EQ(file.Seek(7, 0), c.succeeds ? 7u : FileInterface::kInvalidPosition);
            EXPECT_EQ(file.Tell(), c.succeeds ? 7u : 2u);
            break;
        default:
            EXPECT_EQ(file.Write("ab", 2), c.succeeds ? 2u : 0u);
            break;
        }
        EXPECT_EQ(c.failures - PlatformFile::GetInjectedFailures(c.operation), c.failuresUsed);
        PlatformFile::ClearInjectedFailures();
        EXPECT_TRUE(file.Close());
    }
    EXPECT_EQ(mFolder.ReadFile("f.bin"), "0123456789");
    EXPECT_TRUE(mConsole.Lines().empty());
}

TEST_F(FileWin32Test, AnOpenOnRemovableMediaGivesUpAfterAFewAttemptsAndLogsOnce) {
    mFolder.WriteFile("f.bin", "abc");
    FileWin32 file;
    PlatformFile::InjectFailures(PlatformFile::eOperationOpen, 100, WindowsError::kErrorNotReady);
    EXPECT_FALSE(OpenHere(file, "f.bin", FileInterface::kModeRead, FileInterface::kFlagMediaRemovable));
    EXPECT_EQ(100 - PlatformFile::GetInjectedFailures(PlatformFile::eOperationOpen), FileWin32::kMaxAttempts);
    EXPECT_EQ(mConsole.Lines(), OpenFailureLines(PathOf("f.bin"), WindowsError::kErrorNotReady));

    mConsole.Clear();
    PlatformFile::InjectFailures(PlatformFile::eOperationOpen, 2, WindowsError::kErrorNotReady);
    EXPECT_TRUE(OpenHere(file, "f.bin", FileInterface::kModeRead, FileInterface::kFlagMediaRemovable));
    EXPECT_TRUE(mConsole.Lines().empty());
    EXPECT_TRUE(file.Close());

    // A missing folder on removable media is "path not found", which is retried, then logged.
    EXPECT_FALSE(OpenHere(file, "gone/f.bin", FileInterface::kModeRead, FileInterface::kFlagMediaRemovable));
    EXPECT_EQ(mConsole.Lines(), OpenFailureLines(PathOf("gone/f.bin"), WindowsError::kErrorPathNotFound));
}

TEST_F(FileWin32Test, CompareContentsOfFilesOnDisk) {
    const std::string bytes = Pattern(30000);
    std::string changed = bytes;
    changed[17000] = static_cast<char>(changed[17000] + 1);
    mFolder.WriteFile("a.bin", bytes);
    mFolder.WriteFile("b.bin", bytes);
    mFolder.WriteFile("c.bin", changed);
    mFolder.WriteFile("d.bin", bytes.substr(1));
    FileWin32 a, b, c, d;
    ASSERT_TRUE(OpenHere(a, "a.bin", FileInterface::kModeRead));
    ASSERT_TRUE(OpenHere(b, "b.bin", FileInterface::kModeRead));
    ASSERT_TRUE(OpenHere(c, "c.bin", FileInterface::kModeRead));
    ASSERT_TRUE(OpenHere(d, "d.bin", FileInterface::kModeRead));
    a.Seek(11, 0);
    c.Seek(22, 0);
    EXPECT_TRUE(a.CompareContents(&b));
    EXPECT_FALSE(a.CompareContents(&c));
    EXPECT_FALSE(a.CompareContents(&d));
    EXPECT_EQ(a.Tell(), 11u);
    EXPECT_EQ(c.Tell(), 22u);
    for (FileWin32* file : {&a, &b, &c, &d})
        EXPECT_TRUE(file->Close());
}

TEST_F(FileWin32Test, CopyToWritesTheWholeFileToAnotherFile) {
    const std::string bytes = Pattern(100000);
    mFolder.WriteFile("from.bin", bytes);
    FileWin32 from, to;
    ASSERT_TRUE(OpenHere(from, "from.bin", FileInterface::kModeRead));
    ASSERT_TRUE(OpenHere(to, "to.bin", FileInterface::kModeWrite));
    from.Seek(500, 0);
    EXPECT_EQ(from.CopyTo(&to), 100000u);
    EXPECT_EQ(from.Tell(), 500u);
    EXPECT_EQ(to.Tell(), 100000u);
    EXPECT_TRUE(from.Close());
    EXPECT_TRUE(to.Close());
    EXPECT_EQ(mFolder.ReadFile("to.bin"), bytes);

    // Empty: nothing written.
    mFolder.WriteFile("empty.bin", "");
    ASSERT_TRUE(OpenHere(from, "empty.bin", FileInterface::kModeRead));
    ASSERT_TRUE(OpenHere(to, "to.bin", FileInterface::kModeWrite));
    EXPECT_EQ(from.CopyTo(&to), 0u);
    EXPECT_EQ(to.GetSize(), 0u);
    EXPECT_TRUE(from.Close());
    EXPECT_TRUE(to.Close());
}

} // namespace
