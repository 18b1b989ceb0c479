#pragma once

#include "core/String.h"
#include "resources/KRArchive.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FileInterface;
class FileSys_Directory;

// The work of one rewrite of a KRArchive (building, updating, removing), shared by
// KRArchive_Build.cpp and KRArchive_Update.cpp: the directory image the new file will carry,
// the copy buffer, the work files of the tool directory, and the final write of the archive
// file through a temporary file renamed over it.
//
// The archive's tables stay as they are until the new file is in place; the archive then reads
// that file afresh (Reload), so what it holds is exactly what was written. The destructor
// deletes the work files it made and gives the archive its disabled state back.
class KRArchiveRewrite {
public:
    struct Entry {
        std::string mName;
        int32_t mOffset = 0;
        int32_t mSize = 0;
    };
    // The directory a rewritten file carries; the header's other fields are the archive's.
    struct Image {
        std::vector<std::string> mFolders; // relative to the game data directory
        std::vector<Entry> mEntries;       // any order: written in byte order of the names
        std::vector<int32_t> mChunkTable;  // chunked mode
        int32_t mDataSize = 0;             // chunked mode; stored mode recomputes it
    };

    // Copy pieces: the main thread's scratch buffer when it is free, else a heap block.
    static constexpr uint32_t kHeapPieceSize = 1u << 20;

    // operation names the caller in console lines ("KRArchive::UpdateFiles").
    KRArchiveRewrite(KRArchive& archive, const char* operation);
    ~KRArchiveRewrite();
    KRArchiveRewrite(const KRArchiveRewrite&) = delete;
    KRArchiveRewrite& operator=(const KRArchiveRewrite&) = delete;

    // Logs "<operation>: "<archive path>" is not rewritten: <reason>" once; false.
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool HasFailed() const { return mbFailed; }

    // The archive's present tables as an image.
    Image CurrentImage() const;
    // Header and directory of the image and the archive's header fields, at the output's
    // position. Stored mode sets image.mDataSize to the end of the last entry.
    bool WriteHeader(FileInterface* output, Image& image);

    // A file of the tool directory, opened with mode; one made for writing is deleted when the
    // rewrite ends, and any still open then is closed. Null (failed) without a tool directory
    // or when it cannot be opened.
    FileInterface* OpenWork(const char* name, int mode);
    // Closes a work file (null afterwards); false (failed) when a file written to does not
    // close cleanly.
    bool CloseWork(FileInterface*& file);

    // count bytes from the source's position to the output's; false (failed) on a short read or
    // write. progress, when given, sees 1 - remaining / total after each piece.
    bool Copy(FileInterface* source, FileInterface* output, uint32_t count, const char* what,
              const KRArchive::ProgressCallback* progress = nullptr, uint32_t total = 0, uint32_t done = 0);
    // count bytes of the archive's data stream (stored: the data area; chunked: the
    // uncompressed stream), from offset, to the output.
    bool CopyFromData(int64_t offset, uint32_t count, FileInterface* output);
    // The whole source, cut into chunks of the archive's chunk size (the last one padded with
    // zeros), each raw-deflated at level 9 or stored raw when it does not shrink, enciphered
    // when the archive is; the stored sizes go to the table.
    bool WriteCompressedChunks(FileInterface* output, FileInterface* source,
                               const KRArchive::ProgressCallback* progress, std::vector<int32_t>* table);
    // In chunked mode, compresses the finished uncompressed work file (open for writing; it is
    // closed) into the work file compressedName and answers that, open for reading, with the
    // image's chunk table set; in stored mode answers the uncompressed work file reopened for
    // reading. Null when failed.
    FileInterface* FinishData(FileInterface*& uncompressed, const char* uncompressedName, const char* compressedName,
                              Image& image, const KRArchive::ProgressCallback* progress);
    // Writes the archive file anew from the image and the data file (read whole from its
    // start), pads "user.krarch", and makes the archive read the new file.
    bool WriteArchiveFile(FileInterface* dataFile, Image& image, const KRArchive::ProgressCallback* progress);

    KRArchive& Archive() { return mArchive; }

private:
    bool EnsureBuffer();
    void ReleaseBuffer();
    // The archive reads the file now in place of its old one; the parent is kept.
    bool Reload(FileInterface* file);

    KRArchive& mArchive;
    const char* mpOperation;
    bool mbFailed = false;
    bool mbWasDisabled = false;
    std::vector<String> mWorkFiles;
    std::vector<FileInterface*> mOpenWorkFiles;

    uint8_t* mpBuffer = nullptr;
    uint32_t mBufferSize = 0;
    bool mbScratch = false;
    std::unique_ptr<uint8_t[]> mpHeapBuffer;
};
