#pragma once

#include <cstdint>
#include <string_view>

// Files on disk, shaped like the system calls the engine's file objects were written against:
// three open modes, 32-bit positions with the old seek rules, whole-count reads and writes,
// and a recorded error code per failure (WindowsError::GetLast). Paths use '/'; they are
// used as given (no case folding, no search). Safe from any thread; one handle is not meant
// to be used by two threads at once.
namespace PlatformFile {

using Handle = int;
constexpr Handle kNoHandle = -1;

// What Seek and GetSize answer on failure. Positions and sizes therefore stop below 4 GB.
constexpr uint32_t kInvalidPosition = 0xFFFFFFFF;
constexpr uint32_t kInvalidSize = 0xFFFFFFFF;

enum OpenMode {
    eModeWrite = 1,  // create the file, or truncate it; read and write
    eModeRead = 2,   // an existing file, read only
    eModeAppend = 4, // open or create, positioned at the end; read and write
};

enum SeekMethod {
    eSeekBegin = 0,
    eSeekCurrent = 1,
    eSeekEnd = 2, // from the end: size plus offset
};

// kNoHandle on failure. Any mode other than the three fails with kErrorInvalidParameter.
// Only regular files open: a folder fails with kErrorAccessDenied; a pipe or device with
// kErrorNotRegularFile, at once (a pipe without a writer would block the open for ever); a
// socket with kErrorIsSocket.
// A file of kInvalidSize bytes or more fails to open for reading or appending with
// kErrorFileTooLarge: its size and positions do not fit 32 bits. Writing and appending refuse a
// file with other names (hard links) with kErrorHardLinked, before anything of it changes: the
// write would change the file they name too. Running out of descriptors is
// kErrorTooManyOpenFiles. While open for writing, the file may still be read and written by
// others: POSIX has no share modes.
Handle Open(const char* path, int mode);
// The same for an absolute path inside the bound folder, placed there now (the folders' links
// and a last component that is a link resolved, BeneathFolder::Locate) and opened from the
// bound's descriptor following no link: a path that leads out of the bound, or a link swapped
// into it meanwhile, fails with kErrorLeadsOutside instead of opening anything outside.
Handle OpenBeneath(std::string_view bound, const char* path, int mode);
// What a descriptor the engine opened non-blocking (O_NONBLOCK, so a pipe or device never holds
// the open) and without O_TRUNC must be before it is used: a regular file (kErrorAccessDenied
// for a folder, kErrorNotRegularFile otherwise) and, for writing, one without other names
// (kErrorHardLinked). It is then made blocking and, with truncate, emptied. False with the code
// recorded; the caller closes the descriptor either way.
bool PrepareOpened(Handle fd, bool writing, bool truncate);
// Releases the handle whatever the outcome; false (kErrorInvalidHandle) for an unknown one.
bool Close(Handle handle);

// The new position, or kInvalidPosition with the position unchanged: a target before the
// start fails with kErrorNegativeSeek, one at or beyond 4 GB - 1 with kErrorInvalidParameter,
// an unknown method with kErrorInvalidParameter. Seeking past the end is allowed.
uint32_t Seek(Handle handle, int32_t offset, int method);

// Reads until count bytes, the end of the file or an error; *read gets the bytes moved in
// every case (also on failure). Reaching the end is not a failure.
bool Read(Handle handle, void* buffer, uint32_t count, uint32_t* read);
// Writes all count bytes or fails; *written gets the bytes that reached the file.
bool Write(Handle handle, const void* buffer, uint32_t count, uint32_t* written);

// The size, or kInvalidSize: kErrorInvalidHandle for an unknown handle, kErrorFileTooLarge
// when the file has grown to kInvalidSize bytes or more since it was opened.
uint32_t GetSize(Handle handle);

// Pushes written bytes to the device, so a file renamed over another after it is complete.
bool Flush(Handle handle);

// Renames a file, replacing a file that has the new name, in one step when both lie in the
// same folder: a reader sees the old file or the new one, never a mixture.
bool Rename(const char* from, const char* to);
// The same for absolute paths inside the bound folder, neither last component followed (see
// OpenBeneath).
bool RenameBeneath(std::string_view bound, const char* from, const char* to);
// Deletes a file (not a folder).
bool Delete(const char* path);

// How many descriptors the process may hold open (its soft limit); 0 when unknown.
uint32_t GetDescriptorLimit();
// Whether count more descriptors could be opened now (it opens and closes them); false with
// kErrorTooManyOpenFiles when they could not.
bool HasSpareDescriptors(int count);

// Holds a few descriptors while work that opens files one after another (mounting archives)
// runs, so that when that work runs out the engine still has these for what it must open
// afterwards (its boot script, the folders it lists). Release gives them back; the
// destructor too. Holds fewer, or none, when the process has fewer to spare.
class DescriptorReserve {
public:
    explicit DescriptorReserve(int count);
    ~DescriptorReserve();
    DescriptorReserve(const DescriptorReserve&) = delete;
    DescriptorReserve& operator=(const DescriptorReserve&) = delete;

    void Release();
    int GetHeld() const { return mHeld; }

    static constexpr int kMaxCount = 64;

private:
    Handle mHandles[kMaxCount];
    int mHeld = 0;
};

// Test support: the next count calls of one kind on the calling thread fail with the given
// code before reaching the system (reads and writes move no bytes).
enum Operation { eOperationOpen, eOperationSeek, eOperationRead, eOperationWrite, eOperationCount };
void InjectFailures(Operation operation, int count, uint32_t code);
// Injected failures not yet used up; a test reads how many calls were made from it.
int GetInjectedFailures(Operation operation);
void ClearInjectedFailures();

} // namespace PlatformFile
