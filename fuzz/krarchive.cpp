// Archives: any bytes mounted as an archive file, then every entry read twice, whole and in
// pieces whose sizes come from the input, through the job workers. Reads may end short on
// damaged data but never deliver garbage: what both reads delivered must agree.
#include "resources/KRArchive.h"
#include "core/JobManager_Async.h"
#include "files/FileInterface.h"
#include "resources/FileSysBase.h"
#include "testsupport/MemoryDirectory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Enough to read real entries, little enough to keep every input fast.
constexpr uint32_t kMaxBytesPerInput = 24u << 20;
constexpr uint32_t kMaxEntries = 64;
// Reads of one pass over an entry: small pieces of a large entry are made larger.
constexpr uint32_t kMaxReadsPerEntry = 2048;

struct Setup {
    Setup() : mpWorkers(std::make_shared<JobManager_Async>(2)) {
        mFileSystem.SetDirectory(FileSysBase::kRootGameData, &mFolder);
        mFileSystem.AddDirectory(&mFolder, true);
        KRArchive::SetJobManager(mpWorkers);
    }

    std::shared_ptr<JobManager_Async> mpWorkers;
    FileSysBase mFileSystem;
    MemoryDirectory mFolder{"/fuzz/"};
    // While any archive object lives, the shared staging buffer is kept rather than made
    // and freed for every input.
    KRArchive mKeeper;
};

constexpr uint32_t kMaxPiece = 1u << 20;

uint32_t ReadAll(FileInterface* file, std::string& out, uint32_t piece, uint32_t budget) {
    // One buffer for every read: filling a fresh one each time would cost more than the reads.
    static char* buffer = new char[kMaxPiece];
    piece = std::min(piece, kMaxPiece);
    uint32_t total = 0;
    while (total < budget) {
        const uint32_t want = std::min(piece, budget - total);
        const uint32_t got = file->Read(buffer, want);
        if (got > want)
            std::abort();
        if (got == 0)
            break;
        out.append(buffer, got);
        total += got;
    }
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup* setup = new Setup();
    setup->mFolder.AddFile("fuzz.krarch", std::string(reinterpret_cast<const char*>(data), size));
    // Piece sizes for the second reads, from the input's last bytes.
    const uint32_t pieceSeed = size >= 2 ? uint32_t(data[size - 1]) | uint32_t(data[size - 2]) << 8 : 1;

    KRArchive archive;
    archive.OpenArchive("/fuzz/fuzz.krarch");
    std::vector<String> names;
    for (String name = archive.FindFirstFile("*"); !name.empty() && names.size() < kMaxEntries;
         name = archive.FindNextFile("*"))
        names.push_back(name);
    archive.EndFind();

    uint32_t budget = kMaxBytesPerInput;
    for (std::size_t i = 0; i < names.size() && budget > 0; ++i) {
        FileInterface* whole = archive.OpenFile(names[i], FileInterface::kModeRead);
        // Lookups lower-case the name, so an entry stored with capitals cannot be opened.
        if (whole == nullptr)
            continue;
        const uint32_t entrySize = whole->GetSize();
        std::string first, second;
        budget -= ReadAll(whole, first, kMaxPiece, std::min(budget, entrySize));
        if (first.size() > entrySize)
            std::abort();

        FileInterface* pieces = whole->GetDataPointer();
        pieces->Seek(0, FileInterface::kSeekBegin);
        const uint32_t piece =
            std::max(1 + (pieceSeed * uint32_t(i + 7)) % 70000, uint32_t(first.size()) / kMaxReadsPerEntry + 1);
        budget -= ReadAll(pieces, second, piece, std::min(budget, uint32_t(first.size())));
        const std::size_t common = std::min(first.size(), second.size());
        if (std::memcmp(first.data(), second.data(), common) != 0)
            std::abort();

        // Out of the window nothing reads.
        char byte = 0;
        pieces->Seek(-1, FileInterface::kSeekBegin);
        if (pieces->Read(&byte, 1) != 0)
            std::abort();
        pieces->Seek(0, FileInterface::kSeekEnd);
        if (pieces->Read(&byte, 1) != 0)
            std::abort();
        whole->IsRangeNearReadPosition(0, entrySize, 0);
        archive.IsFileNearReadPosition(names[i], 0);
        archive.CloseFile(pieces);
        archive.CloseFile(whole);
    }
    String expanded = "*";
    archive.ExpandPath(&expanded);
    archive.FindDirectory("/fuzz/fuzz.krarch\\");
    return 0;
}
