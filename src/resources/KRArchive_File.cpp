#include "resources/KRArchive_File.h"

#include "files/SymbolCodeTable.h"
#include "resources/FileSysBase.h"
#include "resources/KRArchive.h"

#include <algorithm>

KRArchive_File::~KRArchive_File() {
    Detach();
}

void KRArchive_File::Detach() {
    if (mpArchive != nullptr)
        mpArchive->DetachFile(this);
    if (mpOpener != nullptr && mpOpener != mpArchive)
        mpOpener->DetachFile(this);
    mpArchive = nullptr;
    mpOpener = nullptr;
}

void KRArchive_File::OnArchiveDestroyed(KRArchive* archive) {
    if (GetDirectory() == archive)
        SetDirectory(nullptr);
    if (mpArchive == archive)
        mpArchive = nullptr;
    if (mpOpener == archive)
        mpOpener = nullptr;
}

void KRArchive_File::SetWindow(KRArchive* archive, KRArchive* opener, int32_t start, int32_t size) {
    Detach();
    mpArchive = archive;
    mpOpener = opener;
    mWindowStart = start;
    mSize = size;
    if (mpArchive != nullptr)
        mpArchive->AttachFile(this);
    if (mpOpener != nullptr && mpOpener != mpArchive)
        mpOpener->AttachFile(this);
}

bool KRArchive_File::Open(const String& name, int /*mode*/, uint32_t flags) {
    mName = name;
    SetFlags(flags | kFlagInArchive | kFlagOpenForRead);
    return true;
}

bool KRArchive_File::Close() {
    Detach();
    return true;
}

FileInterface* KRArchive_File::GetDataPointer() {
    if (mpArchive == nullptr)
        return nullptr;
    auto* duplicate = new KRArchive_File();
    duplicate->mName = mName;
    duplicate->SetFlags(mFlags);
    duplicate->SetDirectory(GetDirectory());
    duplicate->mPosition = mPosition;
    duplicate->SetWindow(mpArchive, mpOpener, mWindowStart, mSize);
    return duplicate;
}

uint32_t KRArchive_File::Seek(int32_t offset, int origin) {
    if (mpArchive == nullptr)
        return 0;
    CriticalSectionLock lock(mpArchive->GetLock());
    if (origin == kSeekBegin)
        mPosition = offset;
    else if (origin == kSeekCurrent)
        mPosition += offset;
    else if (origin == kSeekEnd)
        mPosition = int64_t{mSize} - offset;
    return static_cast<uint32_t>(mPosition);
}

uint32_t KRArchive_File::GetSize() {
    return mpArchive != nullptr ? static_cast<uint32_t>(mSize) : 0;
}

bool KRArchive_File::IsRangeNearReadPosition(uint32_t offset, uint32_t length, uint32_t limit) {
    if (mpArchive == nullptr || offset > uint32_t(mSize))
        return false;
    const uint32_t inWindow = std::min(length, uint32_t(mSize) - offset);
    return mpArchive->IsRangeNearReadPosition(mWindowStart + int32_t(offset), int32_t(inWindow), limit);
}

uint32_t KRArchive_File::Read(void* buffer, uint32_t count) {
    if (mpArchive == nullptr)
        return 0;
    CriticalSectionLock lock(mpArchive->GetLock());
    // Outside the window there is nothing of this entry to read.
    if (mPosition < 0 || mPosition >= mSize)
        return 0;
    const uint32_t wanted = static_cast<uint32_t>(std::min<int64_t>(count, mSize - mPosition));
    const int32_t target = mWindowStart + static_cast<int32_t>(mPosition);
    if (mpArchive->SeekData(target, kSeekBegin) != static_cast<uint32_t>(target))
        return 0;
    const uint32_t got = mpArchive->ReadData(buffer, wanted);
    mPosition += std::min(got, wanted);
    return std::min(got, wanted);
}

bool KRArchive_File::GetStreamHintA() {
    return mpArchive == nullptr || !mpArchive->GetFirstStreamSwitch();
}

bool KRArchive_File::GetStreamHintB() {
    return mpArchive == nullptr || !mpArchive->GetSecondStreamSwitch();
}

void* KRArchive_File::GetStreamData() {
    return mpArchive != nullptr ? mpArchive->GetSymbolTable() : nullptr;
}

bool KRArchive_File::ShouldRetryAfterError() {
    if (!IsRemovableMedia())
        return false;
    FileSysBase* fileSystem = FileSysBase::Get();
    return fileSystem != nullptr && fileSystem->IsDeviceNotReadyError();
}
