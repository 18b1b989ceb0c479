#include "platform/PlatformFile.h"

#include "platform/WindowsError.h"
#include "testsupport/PipeWatchdog.h"
#include "testsupport/ScopedDescriptorLimit.h"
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

using PlatformFile::Handle;
using PlatformFile::kInvalidPosition;
using PlatformFile::kNoHandle;

class PlatformFileTest : public testing::Test {
protected:
    void SetUp() override { WindowsError::SetLast(0); }
    void TearDown() override {
        if (mHandle != kNoHandle)
            PlatformFile::Close(mHandle);
        PlatformFile::ClearInjectedFailures();
    }

    // Opens a name in the folder; the fixture closes it.
    Handle OpenHere(const std::string& name, int mode) {
        mHandle = PlatformFile::Open((mFolder / name).c_str(), mode);
        return mHandle;
    }

    TestTempFolder mFolder;
    Handle mHandle = kNoHandle;
};

TEST_F(PlatformFileTest, EachModeTreatsExistingAndMissingFilesAsItsRuleSays) {
    struct Case {
        int mode;
        bool exists;
        bool opens;
        const char* contentsAfter; // null: no file afterwards
        uint32_t positionAfterOpen;
    };
    const Case cases[] = {
        {PlatformFile::eModeWrite, true, true, "", 0},       // truncated
        {PlatformFile::eModeWrite, false, true, "", 0},      // created
        {PlatformFile::eModeRead, true, true, "hello", 0},   // kept
        {PlatformFile::eModeRead, false, false, nullptr, 0}, // not created
        {PlatformFile::eModeAppend, true, true, "hello", 5}, // kept, at the end
        {PlatformFile::eModeAppend, false, true, "", 0},     // created
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.exists ? " existing" : " missing"));
        TestTempFolder folder;
        if (c.exists)
            folder.WriteFile("f.bin", "hello");
        Handle handle = PlatformFile::Open((folder / "f.bin").c_str(), c.mode);
        EXPECT_EQ(handle != kNoHandle, c.opens);
        if (handle != kNoHandle) {
            EXPECT_EQ(PlatformFile::Seek(handle, 0, PlatformFile::eSeekCurrent), c.positionAfterOpen);
            EXPECT_TRUE(PlatformFile::Close(handle));
        } else {
            EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorFileNotFound);
        }
        EXPECT_EQ(folder.Exists("f.bin"), c.contentsAfter != nullptr);
        if (c.contentsAfter != nullptr) {
            EXPECT_EQ(folder.ReadFile("f.bin"), c.contentsAfter);
        }
    }
}

TEST_F(PlatformFileTest, UnsupportedModesFailWithoutTouchingTheDisk) {
    mFolder.WriteFile("kept.bin", "hello");
    for (int mode : {0, 3, 5, 6, 8, -1}) {
        SCOPED_TRACE(mode);
        WindowsError::SetLast(0);
        EXPECT_EQ(OpenHere("new.bin", mode), kNoHandle);
        EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorInvalidParameter);
        EXPECT_EQ(OpenHere("kept.bin", mode), kNoHandle);
    }
    EXPECT_FALSE(mFolder.Exists("new.bin"));
    EXPECT_EQ(mFolder.ReadFile("kept.bin"), "hello");
}

TEST_F(PlatformFileTest, AMissingFolderIsPathNotFoundAndAMissingFileIsFileNotFound) {
    EXPECT_EQ(OpenHere("nothing.bin", PlatformFile::eModeRead), kNoHandle);
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorFileNotFound);
    EXPECT_EQ(OpenHere("no/such/folder/file.bin", PlatformFile::eModeRead), kNoHandle);
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorPathNotFound);
    EXPECT_EQ(OpenHere("no/file.bin", PlatformFile::eModeWrite), kNoHandle);
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorPathNotFound);
}

TEST_F(PlatformFileTest, AFolderCannotBeOpenedAsAFile) {
    std::filesystem::create_directory(mFolder / "sub");
    for (int mode : {PlatformFile::eModeWrite, PlatformFile::eModeRead, PlatformFile::eModeAppend}) {
        SCOPED_TRACE(mode);
        WindowsError::SetLast(0);
        EXPECT_EQ(OpenHere("sub", mode), kNoHandle);
        EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorAccessDenied);
    }
}

TEST_F(PlatformFileTest, SeeksFollowTheOldRulesAndAFailedSeekLeavesThePosition) {
    mFolder.WriteFile("f.bin", std::string(100, 'x'));
    ASSERT_NE(OpenHere("f.bin", PlatformFile::eModeRead), kNoHandle);
    struct Case {
        int32_t offset;
        int method;
        uint32_t result;
        uint32_t error; // recorded on failure
    };
    const Case cases[] = {
        {10, PlatformFile::eSeekBegin, 10, 0},
        {-5, PlatformFile::eSeekBegin, kInvalidPosition, WindowsError::kErrorNegativeSeek},
        {10, PlatformFile::eSeekCurrent, 20, 0},
        {-21, PlatformFile::eSeekCurrent, kInvalidPosition, WindowsError::kErrorNegativeSeek},
        {-20, PlatformFile::eSeekCurrent, 0, 0},
        {-10, PlatformFile::eSeekEnd, 90, 0},
        {50, PlatformFile::eSeekEnd, 150, 0}, // past the end is allowed
        {-101, PlatformFile::eSeekEnd, kInvalidPosition, WindowsError::kErrorNegativeSeek},
        {0, 3, kInvalidPosition, WindowsError::kErrorInvalidParameter},
    };
    uint32_t position = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " from " << c.method);
        WindowsError::SetLast(0);
        EXPECT_EQ(PlatformFile::Seek(mHandle, c.offset, c.method), c.result);
        EXPECT_EQ(WindowsError::GetLast(), c.error);
        if (c.result != kInvalidPosition)
            position = c.result;
        EXPECT_EQ(PlatformFile::Seek(mHandle, 0, PlatformFile::eSeekCurrent), position);
    }
}

TEST_F(PlatformFileTest, PositionsAndSizesStopJustBelowFourGigabytes) {
    std::error_code error;
    mFolder.WriteFile("big.bin", "");
    std::filesystem::resize_file(mFolder / "big.bin", 0xFFFFFFF0ull, error);
    if (error)
        GTEST_SKIP() << "no sparse file of 4 GB here: " << error.message();
    ASSERT_NE(OpenHere("big.bin", PlatformFile::eModeRead), kNoHandle);
    EXPECT_EQ(PlatformFile::GetSize(mHandle), 0xFFFFFFF0u);
    EXPECT_EQ(PlatformFile::Seek(mHandle, 14, PlatformFile::eSeekEnd), 0xFFFFFFFEu);
    EXPECT_EQ(PlatformFile::Seek(mHandle, 15, PlatformFile::eSeekEnd), kInvalidPosition);
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorInvalidParameter);
    EXPECT_EQ(PlatformFile::Seek(mHandle, 0, PlatformFile::eSeekCurrent), 0xFFFFFFFEu);
}

TEST_F(PlatformFileTest, FilesOfFourGigabytesOrMoreAreRefusedRatherThanToldByTheirLowBits) {
    struct Case {
        uint64_t size;
        int mode;
        bool opens;
    };
    const Case cases[] = {
        {0xFFFFFFFEull, PlatformFile::eModeRead, true}, // the largest size there is a position for
        {0xFFFFFFFFull, PlatformFile::eModeRead, false},
        {0x10000000Aull, PlatformFile::eModeRead, false}, // 4 GB + 10 bytes: its low bits say 10
        {0x10000000Aull, PlatformFile::eModeAppend, false},
        {0x10000000Aull, PlatformFile::eModeWrite, true}, // truncated, so nothing is too large
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.size << " mode " << c.mode);
        std::error_code error;
        mFolder.WriteFile("big.bin", "");
        std::filesystem::resize_file(mFolder / "big.bin", c.size, error);
        if (error)
            GTEST_SKIP() << "no sparse file beyond 4 GB here: " << error.message();
        WindowsError::SetLast(0);
        const Handle handle = PlatformFile::Open((mFolder / "big.bin").c_str(), c.mode);
        EXPECT_EQ(handle != kNoHandle, c.opens);
        if (handle == kNoHandle) {
            EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorFileTooLarge);
            EXPECT_EQ(std::filesystem::file_size(mFolder / "big.bin"), c.size); // untouched
            continue;
        }
        EXPECT_EQ(PlatformFile::GetSize(handle), c.mode == PlatformFile::eModeWrite ? 0u : uint32_t(c.size));
        PlatformFile::Close(handle);
    }

    // A file that grows past the limit while open has no size to tell.
    std::error_code error;
    ASSERT_NE(OpenHere("grown.bin", PlatformFile::eModeWrite), kNoHandle);
    std::filesystem::resize_file(mFolder / "grown.bin", 0x100000005ull, error);
    ASSERT_FALSE(error) << error.message();
    WindowsError::SetLast(0);
    EXPECT_EQ(PlatformFile::GetSize(mHandle), PlatformFile::kInvalidSize);
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorFileTooLarge);
}

TEST_F(PlatformFileTest, OnlyRegularFilesOpenAndAPipeWithoutAWriterDoesNotBlock) {
    ASSERT_EQ(mkfifo((mFolder / "pipe.krarch").c_str(), 0666), 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = mFolder / "socket.zip";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // On a fault the open of the pipe waits for a writer; this one comes after a while.
    PipeWatchdog watchdog({mFolder / "pipe.krarch"});

    const std::string paths[] = {mFolder / "pipe.krarch", socketPath, "/dev/null"};
    for (const std::string& path : paths) {
        for (int mode : {PlatformFile::eModeRead, PlatformFile::eModeWrite, PlatformFile::eModeAppend}) {
            for (bool beneath : {false, true}) {
                SCOPED_TRACE(testing::Message() << path << " mode " << mode << (beneath ? " beneath its folder" : ""));
                WindowsError::SetLast(0);
                const std::string folder(std::filesystem::path(path).parent_path());
                const Handle handle = beneath ? PlatformFile::OpenBeneath(folder, path.c_str(), mode)
                                              : PlatformFile::Open(path.c_str(), mode);
                EXPECT_EQ(handle, kNoHandle);
                if (handle != kNoHandle)
                    PlatformFile::Close(handle);
                // A socket cannot even be opened; it is named as what it is.
                EXPECT_EQ(WindowsError::GetLast(),
                          path == socketPath ? WindowsError::kErrorIsSocket : WindowsError::kErrorNotRegularFile);
            }
        }
    }
    EXPECT_FALSE(watchdog.Released()) << "an open waited for a writer of the pipe";
    close(listener);
}

TEST_F(PlatformFileTest, ADescriptorReserveKeepsDescriptorsForWhatComesAfterTheOthersRunOut) {
    mFolder.WriteFile("f.bin", "x");
    const std::string path = mFolder / "f.bin";
    std::vector<Handle> handles;
    {
        ScopedDescriptorLimit limit(10);
        PlatformFile::DescriptorReserve reserve(4);
        EXPECT_EQ(reserve.GetHeld(), 4);
        for (Handle handle; (handle = PlatformFile::Open(path.c_str(), PlatformFile::eModeRead)) != kNoHandle;)
            handles.push_back(handle);
        EXPECT_EQ(handles.size(), 6u);
        EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorTooManyOpenFiles);
        WindowsError::SetLast(0);
        EXPECT_FALSE(PlatformFile::HasSpareDescriptors(1));
        EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorTooManyOpenFiles);
        reserve.Release();
        EXPECT_TRUE(PlatformFile::HasSpareDescriptors(4));
        EXPECT_FALSE(PlatformFile::HasSpareDescriptors(5));
        for (Handle handle; (handle = PlatformFile::Open(path.c_str(), PlatformFile::eModeRead)) != kNoHandle;)
            handles.push_back(handle);
        EXPECT_EQ(handles.size(), 10u);
        // Only what is free can be held.
        PlatformFile::DescriptorReserve none(4);
        EXPECT_EQ(none.GetHeld(), 0);
    }
    for (Handle handle : handles)
        PlatformFile::Close(handle);
}

TEST_F(PlatformFileTest, ReadsStopAtTheEndWithoutFailing) {
    mFolder.WriteFile("f.bin", "0123456789");
    ASSERT_NE(OpenHere("f.bin", PlatformFile::eModeRead), kNoHandle);
    char buffer[16] = {};
    uint32_t read = 99;
    ASSERT_EQ(PlatformFile::Seek(mHandle, 6, PlatformFile::eSeekBegin), 6u);
    EXPECT_TRUE(PlatformFile::Read(mHandle, buffer, 16, &read));
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_TRUE(PlatformFile::Read(mHandle, buffer, 16, &read));
    EXPECT_EQ(read, 0u);
}

TEST_F(PlatformFileTest, AReadOnlyHandleRefusesWrites) {
    mFolder.WriteFile("f.bin", "abc");
    ASSERT_NE(OpenHere("f.bin", PlatformFile::eModeRead), kNoHandle);
    uint32_t written = 99;
    EXPECT_FALSE(PlatformFile::Write(mHandle, "xyz", 3, &written));
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorAccessDenied);
    EXPECT_EQ(mFolder.ReadFile("f.bin"), "abc");
}

TEST_F(PlatformFileTest, WritesPastTheEndExtendTheFileAndGetSizeSeesThem) {
    ASSERT_NE(OpenHere("f.bin", PlatformFile::eModeWrite), kNoHandle);
    uint32_t written = 0;
    ASSERT_EQ(PlatformFile::Seek(mHandle, 4, PlatformFile::eSeekBegin), 4u);
    EXPECT_TRUE(PlatformFile::Write(mHandle, "ab", 2, &written));
    EXPECT_EQ(written, 2u);
    EXPECT_EQ(PlatformFile::GetSize(mHandle), 6u);
    EXPECT_TRUE(PlatformFile::Flush(mHandle));
    EXPECT_EQ(mFolder.ReadFile("f.bin"), std::string("\0\0\0\0ab", 6));
}

TEST_F(PlatformFileTest, AnUnknownHandleIsInvalid) {
    uint32_t count = 99;
    char buffer[4];
    EXPECT_EQ(PlatformFile::GetSize(kNoHandle), PlatformFile::kInvalidSize);
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorInvalidHandle);
    WindowsError::SetLast(0);
    EXPECT_FALSE(PlatformFile::Read(kNoHandle, buffer, 4, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorInvalidHandle);
    WindowsError::SetLast(0);
    EXPECT_EQ(PlatformFile::Seek(kNoHandle, 0, PlatformFile::eSeekBegin), kInvalidPosition);
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorInvalidHandle);
    WindowsError::SetLast(0);
    EXPECT_FALSE(PlatformFile::Close(kNoHandle));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorInvalidHandle);
}

// Another program may give a file the engine writes a second name anywhere (a hard link):
// writing through the engine's name would change that file too. It is read, never written, and
// nothing of it changes on the refused open (no truncation).
TEST_F(PlatformFileTest, AFileWithOtherNamesIsReadButNeverWritten) {
    mFolder.WriteFile("elsewhere.txt", "kept");
    ASSERT_EQ(link((mFolder / "elsewhere.txt").c_str(), (mFolder / "mine.txt").c_str()), 0);
    const std::string path = mFolder / "mine.txt";
    for (int mode : {PlatformFile::eModeWrite, PlatformFile::eModeAppend}) {
        for (bool beneath : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (beneath ? " beneath" : ""));
            WindowsError::SetLast(0);
            const Handle handle = beneath ? PlatformFile::OpenBeneath(mFolder.Path(), path.c_str(), mode)
                                          : PlatformFile::Open(path.c_str(), mode);
            EXPECT_EQ(handle, kNoHandle);
            if (handle != kNoHandle)
                PlatformFile::Close(handle);
            EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorHardLinked);
        }
    }
    EXPECT_EQ(mFolder.ReadFile("elsewhere.txt"), "kept");
    ASSERT_NE(OpenHere("mine.txt", PlatformFile::eModeRead), kNoHandle);
    // Once the other name is gone the file is the engine's alone, and is written (emptied first).
    PlatformFile::Close(mHandle);
    std::filesystem::remove(mFolder / "elsewhere.txt");
    ASSERT_NE(mHandle = PlatformFile::OpenBeneath(mFolder.Path(), path.c_str(), PlatformFile::eModeWrite), kNoHandle);
    EXPECT_EQ(PlatformFile::GetSize(mHandle), 0u);
}

// Beneath a bound, links that stay inside are followed as the system would; a link out of the
// bound, one leading nowhere, and a rename into a folder out of it are refused, and nothing is
// made, emptied or moved outside.
TEST_F(PlatformFileTest, OpensAndRenamesBeneathABoundStayInsideIt) {
    namespace fs = std::filesystem;
    fs::create_directories(mFolder / "bound/sub");
    fs::create_directories(mFolder / "outside");
    mFolder.WriteFile("bound/sub/in.txt", "in");
    mFolder.WriteFile("outside/secret.txt", "secret");
    fs::create_directory_symlink(mFolder / "bound/sub", mFolder / "bound/inside");
    fs::create_symlink(mFolder / "bound/sub/in.txt", mFolder / "bound/alias.txt");
    fs::create_directory_symlink(mFolder / "outside", mFolder / "bound/out");
    fs::create_symlink(mFolder / "outside/secret.txt", mFolder / "bound/secret.txt");
    fs::create_symlink(mFolder / "outside/none.txt", mFolder / "bound/dangling.txt");
    const std::string bound = mFolder / "bound";
    struct Case {
        const char* mpName;
        int mMode;
        uint32_t mError; // 0: opens
    };
    const Case cases[] = {
        {"sub/in.txt", PlatformFile::eModeAppend, 0},
        {"inside/new.txt", PlatformFile::eModeWrite, 0},
        {"alias.txt", PlatformFile::eModeAppend, 0},
        {"out/secret.txt", PlatformFile::eModeRead, WindowsError::kErrorLeadsOutside},
        {"out/made.txt", PlatformFile::eModeWrite, WindowsError::kErrorLeadsOutside},
        {"secret.txt", PlatformFile::eModeWrite, WindowsError::kErrorLeadsOutside},
        {"dangling.txt", PlatformFile::eModeWrite, WindowsError::kErrorLeadsOutside},
        {"missing/new.txt", PlatformFile::eModeWrite, WindowsError::kErrorPathNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        WindowsError::SetLast(0);
        const std::string path = bound + "/" + c.mpName;
        const Handle handle = PlatformFile::OpenBeneath(bound, path.c_str(), c.mMode);
        EXPECT_EQ(handle != kNoHandle, c.mError == 0);
        if (handle != kNoHandle)
            PlatformFile::Close(handle);
        else
            EXPECT_EQ(WindowsError::GetLast(), c.mError);
    }
    EXPECT_TRUE(mFolder.Exists("bound/sub/new.txt"));
    EXPECT_EQ(mFolder.ReadFile("bound/sub/in.txt"), "in");

    WindowsError::SetLast(0);
    EXPECT_FALSE(PlatformFile::RenameBeneath(bound, (bound + "/sub/in.txt").c_str(), (bound + "/out/in.txt").c_str()));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorLeadsOutside);
    EXPECT_FALSE(
        PlatformFile::RenameBeneath(bound, (bound + "/out/secret.txt").c_str(), (bound + "/sub/taken.txt").c_str()));
    // The link itself is renamed, not what it leads to.
    EXPECT_TRUE(PlatformFile::RenameBeneath(bound, (bound + "/secret.txt").c_str(), (bound + "/moved.txt").c_str()));
    EXPECT_TRUE(fs::is_symlink(mFolder / "bound/moved.txt"));
    EXPECT_TRUE(PlatformFile::RenameBeneath(bound, (bound + "/inside/new.txt").c_str(), (bound + "/new.txt").c_str()));
    std::vector<std::string> outside;
    for (const auto& entry : fs::directory_iterator(mFolder / "outside"))
        outside.push_back(entry.path().filename().string());
    EXPECT_EQ(outside, std::vector<std::string>{"secret.txt"});
    EXPECT_EQ(mFolder.ReadFile("outside/secret.txt"), "secret");
}

TEST_F(PlatformFileTest, RenameReplacesTheTargetInOneStep) {
    mFolder.WriteFile("save.tmp", "new");
    mFolder.WriteFile("save.bin", "old contents");
    EXPECT_TRUE(PlatformFile::Rename((mFolder / "save.tmp").c_str(), (mFolder / "save.bin").c_str()));
    EXPECT_FALSE(mFolder.Exists("save.tmp"));
    EXPECT_EQ(mFolder.ReadFile("save.bin"), "new");
}

TEST_F(PlatformFileTest, RenameAndDeleteReportMissingFilesAndFolders) {
    mFolder.WriteFile("a.bin", "a");
    EXPECT_FALSE(PlatformFile::Rename((mFolder / "none.bin").c_str(), (mFolder / "b.bin").c_str()));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorFileNotFound);
    EXPECT_FALSE(PlatformFile::Rename((mFolder / "a.bin").c_str(), (mFolder / "none/b.bin").c_str()));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorPathNotFound);
    EXPECT_EQ(mFolder.ReadFile("a.bin"), "a");

    EXPECT_FALSE(PlatformFile::Delete((mFolder / "none.bin").c_str()));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorFileNotFound);
    std::filesystem::create_directory(mFolder / "sub");
    EXPECT_FALSE(PlatformFile::Delete((mFolder / "sub").c_str()));
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorAccessDenied);
    EXPECT_TRUE(PlatformFile::Delete((mFolder / "a.bin").c_str()));
    EXPECT_FALSE(mFolder.Exists("a.bin"));
}

TEST_F(PlatformFileTest, InjectedFailuresAreUsedUpOnePerCallOfTheirKind) {
    mFolder.WriteFile("f.bin", "0123456789");
    ASSERT_NE(OpenHere("f.bin", PlatformFile::eModeRead), kNoHandle);
    PlatformFile::InjectFailures(PlatformFile::eOperationRead, 2, WindowsError::kErrorNotReady);
    char buffer[4];
    uint32_t read = 99;
    EXPECT_EQ(PlatformFile::Seek(mHandle, 2, PlatformFile::eSeekBegin), 2u); // other kinds unaffected
    EXPECT_FALSE(PlatformFile::Read(mHandle, buffer, 4, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(WindowsError::GetLast(), WindowsError::kErrorNotReady);
    EXPECT_EQ(PlatformFile::GetInjectedFailures(PlatformFile::eOperationRead), 1);
    EXPECT_FALSE(PlatformFile::Read(mHandle, buffer, 4, &read));
    EXPECT_TRUE(PlatformFile::Read(mHandle, buffer, 4, &read));
    EXPECT_EQ(std::string(buffer, read), "2345"); // the failed calls moved nothing
}

} // namespace
