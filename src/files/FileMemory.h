#pragma once

#include "files/FileInterface.h"

#include <cstdint>

// A growable file held in memory in 64 KB pages, usable at once without an open: writers
// build a file here (seeking back to patch sizes) and copy it to its destination afterwards.
// Growth never moves written bytes: a write adds pages and now and then doubles the small
// table of page pointers.
//
// Seeks are clamped to 0..size, so the file has no holes. No operation fails in normal use:
// reads past the end give fewer bytes, writes take every byte. Only when the heap cannot
// supply a page does a write stop short, answering the bytes it took.
//
// No lock of its own: callers sharing one between threads use Lock and Unlock.
class FileMemory : public FileInterface {
public:
    static constexpr uint32_t kPageSize = 0x10000;

    FileMemory();
    // Closes, then frees the page table.
    ~FileMemory() override;

    // Does nothing (not even the name is kept) and answers true.
    bool Open(const String& name, int mode, uint32_t flags) override;
    // Frees every page and empties the file; the page table's storage stays. Answers true.
    bool Close() override;
    // Origin 0 from the start, 1 from the position, 2 back from the end (size minus offset);
    // any other origin keeps the position. The result is clamped to 0..size.
    uint32_t Seek(int32_t offset, int origin) override;
    uint32_t Tell() override { return static_cast<uint32_t>(mPosition); }
    uint32_t GetSize() override { return static_cast<uint32_t>(mSize); }
    uint32_t Read(void* buffer, uint32_t count) override;
    // Overwrites or extends from the position. The file stops at the largest 32-bit signed
    // size: bytes beyond it are not taken.
    uint32_t Write(const void* buffer, uint32_t count) override;
    // As Write, but the bytes are not copied: those written before stay as they were, the new
    // ones are undefined until the owner fills them where they lie (GetWritablePage). For a
    // writer that fills a known length from several threads; the page table does not change
    // until the next Write, Reserve or Close.
    uint32_t Reserve(uint32_t count);
    // One write per page, from the first byte; the position is kept. Answers the bytes the
    // other file took (the size when all went well), stopping at its first short write.
    uint32_t CopyTo(FileInterface* other) override;
    bool ShouldRetryAfterError() override { return false; }

    // Copies the whole contents to a caller's buffer, at most capacity bytes, and answers the
    // bytes copied.
    uint32_t CopyToBuffer(void* buffer, uint32_t capacity) const;

    int32_t GetPageCount() const { return mPageCount; }
    // The bytes of page (0 to GetPageCount() - 1) in place, for readers that need no copy:
    // length is kPageSize, less in the last page. Null for a page out of range or never
    // written (seeks leave no holes, so only as defence).
    const uint8_t* GetPage(int32_t page, uint32_t& length) const;
    // The same, for an owner that changes the bytes where they lie.
    uint8_t* GetWritablePage(int32_t page, uint32_t& length) { return const_cast<uint8_t*>(GetPage(page, length)); }

private:
    // Write from buffer, or Reserve when it is null.
    uint32_t Place(const void* buffer, uint32_t count);
    // Appends one unallocated entry, growing the table (8, 16, 32, ...) when it is full.
    bool AppendPageEntry();

    int32_t mPageCount = 0;
    int32_t mPageCapacity = 0;
    uint8_t** mppPages = nullptr;
    int32_t mPosition = 0;
    int32_t mSize = 0;
};
