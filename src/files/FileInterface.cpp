#include "files/FileInterface.h"

#include "core/GameEngineCore.h"
#include "core/memory/EngineHeap.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kCompareHalf = 0x2000;
constexpr uint32_t kCompareArea = 0x4000;
constexpr uint32_t kCompareHeapArea = 16400;
constexpr uint32_t kCopyPiece = 0x10000;

} // namespace

FileInterface::~FileInterface() {
    mpDirectory = nullptr;
}

bool FileInterface::CompareContents(FileInterface* other) {
    if (other == nullptr)
        return false;
    if (other == this)
        return true;
    const uint32_t size = GetSize();
    if (size != other->GetSize())
        return false;

    // The scratch buffer belongs to the main thread; elsewhere the heap serves.
    uint8_t* area = nullptr;
    bool fromScratch = false;
    if (GameEngineCore::IsMainThread() && !GameEngineCore::IsTempBufferLocked() &&
        GameEngineCore::GetTempBufferFree() >= kCompareArea) {
        area = static_cast<uint8_t*>(GameEngineCore::LockTempBuffer());
        fromScratch = area != nullptr;
    }
    if (area == nullptr)
        area = static_cast<uint8_t*>(EngineHeap::Alloc(kCompareHeapArea));
    if (area == nullptr)
        return false;

    const uint32_t position = Tell();
    const uint32_t otherPosition = other->Tell();
    Seek(0, kSeekBegin);
    other->Seek(0, kSeekBegin);

    bool same = true;
    for (uint32_t compared = 0; compared < size;) {
        const uint32_t wanted = std::min(kCompareHalf, size - compared);
        const uint32_t read = Read(area, wanted);
        const uint32_t otherRead = other->Read(area + kCompareHalf, wanted);
        // A read that comes back empty before the end would otherwise never finish.
        if (read != otherRead || read == 0 || std::memcmp(area, area + kCompareHalf, read) != 0) {
            same = false;
            break;
        }
        compared += read;
    }

    Seek(static_cast<int32_t>(position), kSeekBegin);
    other->Seek(static_cast<int32_t>(otherPosition), kSeekBegin);
    if (fromScratch)
        GameEngineCore::UnlockTempBuffer();
    else
        EngineHeap::Free(area);
    return same;
}

uint32_t FileInterface::CopyTo(FileInterface* other) {
    if (other == nullptr || other == this)
        return 0;
    const uint32_t size = GetSize();
    if (size == 0)
        return 0;
    // A piece at a time: the size of a file is no promise that its bytes fit in memory.
    const uint32_t pieceSize = std::min(size, kCopyPiece);
    auto* piece = static_cast<uint8_t*>(EngineHeap::Alloc(pieceSize));
    if (piece == nullptr)
        return 0;

    const uint32_t position = Tell();
    Seek(0, kSeekBegin);
    uint32_t copied = 0;
    while (copied < size) {
        const uint32_t wanted = std::min(pieceSize, size - copied);
        const uint32_t read = Read(piece, wanted);
        if (read == 0)
            break;
        const uint32_t written = other->Write(piece, read);
        copied += written;
        if (written != read || read != wanted)
            break;
    }
    Seek(static_cast<int32_t>(position), kSeekBegin);
    EngineHeap::Free(piece);
    return copied;
}
