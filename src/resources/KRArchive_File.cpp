#include "resources/KRArchive_File.h"

#include "files/SymbolCodeTable.h"
#include "resources/FileSysBase.h"
#include "resources/KRArchive.h"

#include <algorithm>

namespace {

// Leaves the archive's lock that KRArchive_File::LockArchive entered.
class ArchiveLock {
public:
    explicit ArchiveLock(KRArchive* archive) : mpArchive(archive) {}
    ~ArchiveLock() {
        if (mpArchive != nullptr)
            mpArchive->GetLock().Leave();
    }
    ArchiveLock(const ArchiveLock&) = delete;
    ArchiveLock& operator=(const ArchiveLock&) = delete;

    KRArchive* Get() const { return mpArchive; }

private:
    KRArchive* mpArchive;
};

} // namespace

KRArchive_File::~KRArchive_File() {
    Detach();
}

KRArchive* KRArchive_File::LockArchive() {
    for (;;) {
        KRArchive* archive = mpArchive.load(std::memory_order_acquire);
        if (archive == nullptr)
            return nullptr;
        archive->GetLock().Enter();
        // Reopened or rewritten while this thread waited: the window no longer means anything.
        if (mpArchive.load(std::memory_order_acquire) == archive)
            return archive;
        archive->GetLock().Leave();
    }
}

void KRArchive_File::Detach() {
    KRArchive* archive = mpArchive.exchange(nullptr, std::memory_order_acq_rel);
    KRArchive* opener = mpOpener.exchange(nullptr, std::memory_order_acq_rel);
    // Under each archive's lock, so an archive that is walking its files waits for this one
    // to leave before the file can go.
    if (archive != nullptr)
        archive->DetachFile(this);
    if (opener != nullptr && opener != archive)
        opener->DetachFile(this);
}

void KRArchive_File::OnArchiveDestroyed(KRArchive* archive, bool destroyed) {
    if (destroyed && GetDirectory() == archive)
        SetDirectory(nullptr);
    KRArchive* expected = archive;
    mpArchive.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    expected = archive;
    mpOpener.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

void KRArchive_File::SetWindow(KRArchive* archive, KRArchive* opener, int32_t start, int32_t size) {
    Detach();
    mWindowStart = start;
    mSize = size;
    mpArchive.store(archive, std::memory_order_release);
    mpOpener.store(opener, std::memory_order_release);
    if (archive != nullptr)
        archive->AttachFile(this);
    if (opener != nullptr && opener != archive)
        opener->AttachFile(this);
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
    KRArchive* archive = mpArchive.load(std::memory_order_acquire);
    if (archive == nullptr)
        return nullptr;
    auto* duplicate = new KRArchive_File();
    duplicate->mName = mName;
    duplicate->SetFlags(mFlags);
    duplicate->SetDirectory(GetDirectory());
    duplicate->mPosition = mPosition;
    // Attached without holding this archive's lock: the opener's lock is always taken first.
    duplicate->SetWindow(archive, mpOpener.load(std::memory_order_acquire), mWindowStart, mSize);
    // An archive reopened before the duplicate was attached has let go of this file; the
    // duplicate's window would read the new tables.
    if (mpArchive.load(std::memory_order_acquire) != archive) {
        duplicate->Detach();
        delete duplicate;
        return nullptr;
    }
    return duplicate;
}

uint32_t KRArchive_File::Seek(int32_t offset, int origin) {
    ArchiveLock lock(LockArchive());
    if (lock.Get() == nullptr)
        return 0;
    if (origin == kSeekBegin)
        mPosition = offset;
    else if (origin == kSeekCurrent)
        mPosition += offset;
    else if (origin == kSeekEnd)
        mPosition = int64_t{mSize} - offset;
    return static_cast<uint32_t>(mPosition);
}

uint32_t KRArchive_File::GetSize() {
    return mpArchive.load(std::memory_order_acquire) != nullptr ? static_cast<uint32_t>(mSize) : 0;
}

bool KRArchive_File::IsRangeNearReadPosition(uint32_t offset, uint32_t length, uint32_t limit) {
    ArchiveLock lock(LockArchive());
    if (lock.Get() == nullptr || offset > uint32_t(mSize))
        return false;
    const uint32_t inWindow = std::min(length, uint32_t(mSize) - offset);
    return lock.Get()->IsRangeNearReadPosition(mWindowStart + int32_t(offset), int32_t(inWindow), limit);
}

uint32_t KRArchive_File::Read(void* buffer, uint32_t count) {
    ArchiveLock lock(LockArchive());
    KRArchive* archive = lock.Get();
    if (archive == nullptr)
        return 0;
    // Outside the window there is nothing of this entry to read.
    if (mPosition < 0 || mPosition >= mSize)
        return 0;
    const uint32_t wanted = static_cast<uint32_t>(std::min<int64_t>(count, mSize - mPosition));
    const int32_t target = mWindowStart + static_cast<int32_t>(mPosition);
    const uint32_t got = archive->ReadLocked(target, buffer, wanted, mName.c_str());
    mPosition += std::min(got, wanted);
    return std::min(got, wanted);
}

bool KRArchive_File::GetStreamHintA() {
    ArchiveLock lock(LockArchive());
    return lock.Get() == nullptr || !lock.Get()->GetFirstStreamSwitch();
}

bool KRArchive_File::GetStreamHintB() {
    ArchiveLock lock(LockArchive());
    return lock.Get() == nullptr || !lock.Get()->GetSecondStreamSwitch();
}

void* KRArchive_File::GetStreamData() {
    ArchiveLock lock(LockArchive());
    return lock.Get() != nullptr ? lock.Get()->GetSymbolTable() : nullptr;
}

bool KRArchive_File::ShouldRetryAfterError() {
    if (!IsRemovableMedia())
        return false;
    FileSysBase* fileSystem = FileSysBase::Get();
    return fileSystem != nullptr && fileSystem->IsDeviceNotReadyError();
}
