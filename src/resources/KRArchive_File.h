#pragma once

#include "files/FileInterface.h"

#include <atomic>
#include <cstdint>

class KRArchive;

// One entry of a KRArchive opened as a file: a read-only window onto the archive's data
// stream, window start (data start + entry offset) to window start + size. Reads go through the
// archive (KRArchive::SeekData and ReadData) under the archive's lock, so files of one
// archive may be read from several threads.
//
// Seeks are not clamped (origin 2 counts back from the end: size - offset), but a read only
// ever delivers bytes of the window: at a position before its start or at or past its end it
// reads nothing.
//
// The file stops reading (its size and reads answer 0) once closed or once its archive is
// destroyed, opened anew or rewritten; it is deleted by the directory that opened it.
//
// Threads: one file object is used by one thread at a time, but its archive may be opened
// anew or rewritten on another thread meanwhile: every operation that uses the archive takes
// the archive's lock and checks the archive pointer again under it. Destroying the archive
// while other threads still use its files is not allowed.
class KRArchive_File : public FileInterface {
public:
    KRArchive_File() = default;
    ~KRArchive_File() override;

    // Stores the name; the flags become the given ones with kFlagInArchive and
    // kFlagOpenForRead. True.
    bool Open(const String& name, int mode, uint32_t flags) override;
    // Lets go of the archive; the directory's CloseFile then deletes the object. True.
    bool Close() override;
    // A new file over the same window, at the same position, reading independently.
    FileInterface* GetDataPointer() override;
    // 0: offset; 1: position + offset; 2: size - offset; other origins leave the position.
    // Answers the position (0 without an archive).
    uint32_t Seek(int32_t offset, int origin) override;
    uint32_t Tell() override { return static_cast<uint32_t>(mPosition); }
    // The entry's size (0 without an archive).
    uint32_t GetSize() override;
    bool IsRangeNearReadPosition(uint32_t offset, uint32_t length, uint32_t limit) override;
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t Write(const void* /*buffer*/, uint32_t /*count*/) override { return 0; }
    // The negations of the archive's two stream switches.
    bool GetStreamHintA() override;
    bool GetStreamHintB() override;
    // The archive's symbol code table, or null.
    void* GetStreamData() override;
    bool ShouldRetryAfterError() override;

    // archive holds the entry; opener is the archive the file was asked of (the same, or an
    // archive whose parent chain leads to it). Both learn of the file.
    void SetWindow(KRArchive* archive, KRArchive* opener, int32_t start, int32_t size);
    KRArchive* GetArchive() const { return mpArchive.load(std::memory_order_acquire); }
    int32_t GetWindowStart() const { return mWindowStart; }

private:
    friend class KRArchive;

    // From an archive being destroyed, opened anew or rewritten, under its lock: forget it,
    // and also the directory when it is being destroyed.
    void OnArchiveDestroyed(KRArchive* archive, bool destroyed);
    void Detach();
    // The archive, locked and checked again under its lock; null (nothing locked) when the file
    // has none. The caller leaves the archive's lock.
    KRArchive* LockArchive();

    int32_t mWindowStart = 0;
    int32_t mSize = 0;
    // Wide, so that no seek can wrap it back into the window.
    int64_t mPosition = 0;
    // Cleared from the thread that reopens or rewrites the archive.
    std::atomic<KRArchive*> mpArchive{nullptr};
    std::atomic<KRArchive*> mpOpener{nullptr};
};
