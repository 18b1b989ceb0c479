#include "meta/SerializedVersionInfo.h"

#include "core/Crc.h"
#include "core/EngineHeap.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription.h"

#include <cstring>
#include <new>

void SerializedVersionInfo::RegisterMetaClass(MetaClassDescription*) {}

SerializedVersionInfo* SerializedVersionInfo::New() {
    void* memory = EngineHeap::Alloc(sizeof(SerializedVersionInfo));
    if (memory == nullptr)
        return nullptr;
    return new (memory) SerializedVersionInfo();
}

void SerializedVersionInfo::Delete(SerializedVersionInfo* record) {
    if (record == nullptr)
        return;
    record->~SerializedVersionInfo();
    EngineHeap::Free(record);
}

SerializedVersionInfo* MetaClassDescription::GetVersionInfo() {
    if (mpSerializedVersionInfo != nullptr)
        return mpSerializedVersionInfo;
    SerializedVersionInfo* record = SerializedVersionInfo::New();
    if (record == nullptr)
        return nullptr;
    // Cached before it is built, so a member chain that leads back to this type ends here
    // instead of recursing for ever (it then sees the record unfinished).
    mpSerializedVersionInfo = record;
    MetaOperation build = FindOperation(eMetaOpSerializedVersionInfo);
    if (build == nullptr)
        build = &Meta::MetaOperation_BuildVersionInfo;
    build(nullptr, this, nullptr, record);
    return record;
}

void MetaClassDescription::ReleaseVersionInfo(MetaClassDescription* description) {
    SerializedVersionInfo::Delete(description->mpSerializedVersionInfo);
    description->mpSerializedVersionInfo = nullptr;
}

namespace Meta {

namespace {

std::uint32_t ContinueCrcWithWord(std::uint32_t crc, std::uint32_t word) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
                                    static_cast<unsigned char>(word >> 16), static_cast<unsigned char>(word >> 24)};
    return CRC32(crc, bytes, sizeof bytes);
}

} // namespace

MetaOpResult MetaOperation_BuildVersionInfo(void*, MetaClassDescription* description, MetaMemberDescription* member,
                                            void* userData) {
    auto* record = static_cast<SerializedVersionInfo*>(userData);
    if (description == nullptr || record == nullptr)
        return eMetaOp_Fail;
    if ((description->mFlags & kMetaClassNotSerialized) != 0 ||
        (member != nullptr && (member->mFlags & kMetaMemberNotSerialized) != 0))
        return eMetaOp_NotHandled;

    record->mTypeSymbolCrc = description->mHash;
    record->mSize = description->mClassSize;
    record->mbBlocked = (description->mFlags & kMetaClassNoSizeBlock) == 0;
    record->mVersionCrc = ContinueCrcWithWord(record->mVersionCrc, record->mbBlocked ? 0xFFFFFFFFu : 0u);

    for (MetaMemberDescription* m = description->mpFirstMember; m != nullptr; m = m->mpNextMember) {
        if ((m->mFlags & kMetaMemberNotSerialized) != 0)
            continue;
        MetaClassDescription* type = m->GetMemberType();
        if (type == nullptr || (type->mFlags & kMetaClassNotSerialized) != 0)
            continue;
        SerializedVersionInfo* typeInfo = type->GetVersionInfo();
        const std::uint32_t typeCrc = typeInfo != nullptr ? typeInfo->mVersionCrc : 0;

        SerializedVersionInfo::MemberDesc stored;
        stored.mName = m->mpName;
        stored.mTypeSymbolCrc = type->mHash;
        stored.mbBlocked = (type->mFlags & kMetaClassNoSizeBlock) == 0 && (m->mFlags & kMetaMemberNoSizeBlock) == 0;
        stored.mSize = type->mClassSize;
        stored.mVersionCrc = typeCrc;
        record->mMembers.push_back(std::move(stored));

        if (m->mpName != nullptr)
            record->mVersionCrc = CRC32(record->mVersionCrc, m->mpName, std::strlen(m->mpName));
        record->mVersionCrc = ContinueCrcWithWord(record->mVersionCrc, typeCrc);
    }
    return eMetaOp_Succeed;
}

} // namespace Meta
