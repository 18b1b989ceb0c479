// Zips: any bytes mounted as a zip file, then every entry read twice at once through two pooled
// handles, whole and in pieces whose sizes come from the input, and more entries opened than
// the pool holds. No read may pass an entry's size, and what both reads delivered must agree.
#include "files/FileInterface.h"
#include "resources/DirectoryZip.h"
#include "resources/FileSysBase.h"
#include "testsupport/MemoryDirectory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Enough to inflate real entries, little enough to keep every input fast.
constexpr uint32_t kMaxBytesPerInput = 32u << 20;
constexpr std::size_t kMaxEntries = 64;
constexpr uint32_t kMaxPiece = 1u << 20;
constexpr uint32_t kMaxReadsPerEntry = 2048;

struct Setup {
    Setup() {
        mFileSystem.SetDirectory(FileSysBase::kRootGameData, &mFolder);
        mFileSystem.AddDirectory(&mFolder, true);
    }

    FileSysBase mFileSystem;
    MemoryDirectory mFolder{"/fuzz/"};
};

uint32_t ReadAll(FileInterface* file, std::string& out, uint32_t piece, uint32_t budget) {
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
    setup->mFolder.AddFile("fuzz.zip", std::string(reinterpret_cast<const char*>(data), size));
    const uint32_t pieceSeed = size >= 2 ? uint32_t(data[size - 1]) | uint32_t(data[size - 2]) << 8 : 1;

    DirectoryZip zip;
    zip.OpenZip("/fuzz/fuzz.zip");
    std::vector<String> names;
    for (String name = zip.FindFirstFile("*"); !name.empty() && names.size() < kMaxEntries;
         name = zip.FindNextFile("*"))
        names.push_back(name);
    zip.EndFind();

    uint32_t budget = kMaxBytesPerInput;
    for (std::size_t i = 0; i < names.size() && budget > 0; ++i) {
        FileInterface* whole = zip.OpenFile(names[i], FileInterface::kModeRead);
        FileInterface* pieces = zip.OpenFile(names[i], FileInterface::kModeRead);
        // An entry the library refuses is refused on every open.
        if ((whole == nullptr) != (pieces == nullptr))
            std::abort();
        if (whole == nullptr)
            continue;
        const uint32_t entrySize = whole->GetSize();
        if (pieces->GetSize() != entrySize)
            std::abort();
        std::string first, second;
        budget -= ReadAll(whole, first, kMaxPiece, std::min(budget, entrySize));
        if (first.size() > entrySize || whole->Tell() != first.size())
            std::abort();
        const uint32_t piece =
            std::max(1 + (pieceSeed * uint32_t(i + 7)) % 70000, uint32_t(first.size()) / kMaxReadsPerEntry + 1);
        budget -= ReadAll(pieces, second, piece, std::min(budget, entrySize));
        if (second.size() > entrySize)
            std::abort();
        const std::size_t common = std::min(first.size(), second.size());
        if (std::memcmp(first.data(), second.data(), common) != 0)
            std::abort();
        // Past the end nothing more comes.
        char byte = 0;
        if (first.size() == entrySize && whole->Read(&byte, 1) != 0)
            std::abort();
        zip.CloseFile(pieces);
        zip.CloseFile(whole);
    }
    if (zip.GetHandlesInUse() != 0)
        std::abort();

    // More open at once than the pool holds: the ones without a handle read nothing.
    if (!names.empty()) {
        std::vector<FileInterface*> open;
        for (int i = 0; i <= DirectoryZip::kPoolSize; ++i) {
            if (FileInterface* file =
                    zip.OpenFile(names[static_cast<std::size_t>(i) % names.size()], FileInterface::kModeRead))
                open.push_back(file);
        }
        for (FileInterface* file : open) {
            char bytes[16];
            if (file->Read(bytes, sizeof bytes) > std::min<uint32_t>(sizeof bytes, file->GetSize()))
                std::abort();
            zip.CloseFile(file);
        }
    }
    Set<String> collected;
    zip.CollectFileNames(collected, "*.*");
    for (const String& folder : zip.GetFolders())
        zip.FindDirectory(folder);
    return 0;
}
