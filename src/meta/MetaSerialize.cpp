#include "meta/MetaSerialize.h"

#include "core/Console.h"
#include "files/FileInterface.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaConversion.h"
#include "meta/MetaHooks.h"
#include "meta/MetaStream.h"
#include "meta/SerializedVersionInfo.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Meta {

namespace {

// Nesting of default serialises that read, per thread: a file can describe data nested without
// end (a layout that contains itself, containers of records of containers), so the depth is
// bounded rather than left to the stack.
thread_local int tReadDepth = 0;

class ReadDepthScope {
public:
    ReadDepthScope() { ++tReadDepth; }
    ~ReadDepthScope() { --tReadDepth; }
    ReadDepthScope(const ReadDepthScope&) = delete;
    ReadDepthScope& operator=(const ReadDepthScope&) = delete;

    bool TooDeep() const { return tReadDepth > kMaxSerializeDepth; }
};

void* MemberAddress(void* object, const MetaMemberDescription* member) {
    return static_cast<char*>(object) + member->mOffset;
}

void SkipForward(MetaStream& stream, std::uint32_t count) {
    while (count > 0) {
        const std::uint32_t step = std::min<std::uint32_t>(count, std::numeric_limits<std::int32_t>::max());
        stream.Advance(static_cast<std::int32_t>(step));
        count -= step;
    }
}

// An unblocked member read by an older layout must have taken the bytes the layout gives it,
// unless its type's size in memory says nothing about its stored size.
void CheckConsumedSize(MetaStream& stream, std::uint32_t start, const SerializedVersionInfo::MemberDesc& stored,
                       const MetaClassDescription* type, const MetaClassDescription* host) {
    if ((type->mFlags & (kMetaClassNoSizeBlock | kMetaClassNoSizeCheck)) != 0)
        return;
    const std::uint32_t consumed = stream.GetPos() - start;
    if (consumed != stored.mSize)
        stream.FailWithLine(nullptr, "(\"%s\") Member \"%s\" of \"%s\" took %u bytes where its layout gives %u.\n",
                            stream.GetFileName().c_str(), stored.mName.c_str(), host->GetTypeName().c_str(), consumed,
                            stored.mSize);
}

MetaOpResult SerializeCurrentLayout(void* object, MetaClassDescription* description, MetaStream& stream,
                                    bool sections) {
    MetaOpResult result = eMetaOp_Succeed;
    for (MetaMemberDescription* m = description->mpFirstMember; m != nullptr; m = m->mpNextMember) {
        MetaClassDescription* type = m->GetMemberType();
        if (type == nullptr || (type->mFlags & kMetaClassNotSerialized) != 0 ||
            (m->mFlags & kMetaMemberNotSerialized) != 0)
            continue;
        const bool blocked =
            sections && (type->mFlags & kMetaClassNoSizeBlock) == 0 && (m->mFlags & kMetaMemberNoSizeBlock) == 0;
        if (blocked)
            stream.BeginBlock();
        if (PerformSerialize(MemberAddress(object, m), type, m, stream) == eMetaOp_Fail)
            result = eMetaOp_Fail;
        if (blocked)
            stream.EndBlock();
    }
    return result;
}

// A stored member the type no longer has (or whose stored type is unknown here).
void SkipGoneMember(MetaStream& stream, const SerializedVersionInfo::MemberDesc& stored, bool sections,
                    const MetaClassDescription* host) {
    const bool blocked = stored.mbBlocked && sections;
    if (blocked)
        stream.BeginBlock();
    if (stream.HasMissingMemberHandler() && stream.CallMissingMemberHandler(stored)) {
        if (blocked)
            stream.EndBlock();
        return;
    }
    if (!stored.mbBlocked) {
        SkipForward(stream, stored.mSize);
    } else if (blocked) {
        stream.SkipToBlockEnd();
        stream.EndBlock();
    } else {
        // Without size blocks nothing tells where a blocked member ends; reading on would take
        // its bytes for the next member's.
        stream.FailWithLine(nullptr,
                            "(\"%s\") Member \"%s\" of \"%s\" is gone and cannot be skipped without size blocks.\n",
                            stream.GetFileName().c_str(), stored.mName.c_str(), host->GetTypeName().c_str());
    }
}

MetaOpResult SerializeChangedLayout(void* object, MetaClassDescription* description, MetaStream& stream,
                                    const MetaStream::ClassEntry& entry, bool sections) {
    SerializedVersionInfo* layout =
        SerializedVersionInfo::Retrieve(static_cast<std::uint32_t>(entry.mTypeSymbolCrc),
                                        static_cast<std::uint32_t>(entry.mTypeSymbolCrc >> 32), entry.mVersionCrc);
    if (layout == nullptr) {
        // Nothing tells how many bytes the old layout took, so every later read would be out of
        // step: the stream fails rather than hand back an object filled from misplaced bytes.
        stream.FailWithLine(nullptr, "(\"%s\") Older layout of \"%s\" (version %08X) not found; it cannot be read.\n",
                            stream.GetFileName().c_str(), description->GetTypeName().c_str(), entry.mVersionCrc);
        return eMetaOp_Fail;
    }

    MetaOpResult result = eMetaOp_Succeed;
    for (const SerializedVersionInfo::MemberDesc& stored : layout->mMembers) {
        MetaMemberDescription* current = description->FindMember(stored.mName);
        MetaClassDescription* type = current != nullptr ? current->GetMemberType() : nullptr;
        const bool gone = type == nullptr || (current->mFlags & kMetaMemberNotSerialized) != 0 ||
                          (type->mFlags & kMetaClassNotSerialized) != 0;
        const bool blocked = stored.mbBlocked && sections;

        if (!gone && stored.mTypeSymbolCrc == type->mHash) {
            const std::uint32_t start = stream.GetPos();
            if (blocked)
                stream.BeginBlock();
            if (PerformSerialize(MemberAddress(object, current), type, current, stream) == eMetaOp_Fail)
                result = eMetaOp_Fail;
            if (blocked)
                stream.EndBlock();
            else
                CheckConsumedSize(stream, start, stored, type, description);
            continue;
        }

        if (!gone) {
            ConsoleLog(ConsoleLevel::kDetail, nullptr, "(\"%s\") The type of %s has changed.\n",
                       stream.GetFileName().c_str(), stored.mName.c_str());
            MetaClassDescription* storedType =
                MetaClassDescription::FindByHash(static_cast<std::uint32_t>(stored.mTypeSymbolCrc),
                                                 static_cast<std::uint32_t>(stored.mTypeSymbolCrc >> 32));
            // A stored type without New has nothing to read into: it is skipped like an unknown one.
            void* temporary = storedType != nullptr ? storedType->New() : nullptr;
            if (temporary != nullptr) {
                const std::uint32_t start = stream.GetPos();
                if (blocked)
                    stream.BeginBlock();
                if (PerformSerialize(temporary, storedType, nullptr, stream) == eMetaOp_Fail)
                    result = eMetaOp_Fail;
                ConvertFrom source{temporary, storedType};
                MetaOperation convert = type->FindOperation(eMetaOpConvertFrom);
                if (convert == nullptr)
                    convert = &MetaOperation_ConvertFrom;
                if (convert(MemberAddress(object, current), type, nullptr, &source) == eMetaOp_Fail)
                    result = eMetaOp_Fail;
                storedType->Delete(temporary);
                if (blocked)
                    stream.EndBlock();
                else
                    CheckConsumedSize(stream, start, stored, storedType, description);
                continue;
            }
        }

        SkipGoneMember(stream, stored, sections, description);
    }
    return result;
}

} // namespace

bool UsesSizeBlocks(MetaStream& stream) {
    // Archives may be built without size blocks; files that say so are read without them.
    if (stream.IsWrite())
        return true;
    FileInterface* file = stream.GetFile();
    return file == nullptr || file->GetStreamHintB();
}

MetaOpResult PerformSerialize(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                              MetaStream& stream) {
    MetaOperation serialize = description != nullptr ? description->FindOperation(eMetaOpSerialize) : nullptr;
    if (serialize == nullptr)
        serialize = &MetaOperation_Serialize;
    return serialize(object, description, member, &stream);
}

MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                     void* userData) {
    if (void (*updateLoading)() = GetMetaHooks().mpUpdateLoading)
        updateLoading();
    auto* stream = static_cast<MetaStream*>(userData);
    if (description == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    if ((description->mFlags & kMetaClassNotSerialized) != 0 ||
        (member != nullptr && (member->mFlags & kMetaMemberNotSerialized) != 0))
        return eMetaOp_NotHandled;
    if (object == nullptr)
        return eMetaOp_Fail;
    SerializedVersionInfo* info = description->GetVersionInfo();
    if (info == nullptr)
        return eMetaOp_Fail;
    const bool sections = UsesSizeBlocks(*stream);

    // A walk during which the stream failed (a read cut short, a section or size that did not
    // match) answers failure, whatever its members answered.
    const bool failedBefore = stream->HasFailed();
    const auto checked = [&](MetaOpResult result) {
        return !failedBefore && stream->HasFailed() ? eMetaOp_Fail : result;
    };
    if (stream->IsWrite()) {
        stream->AddClassEntry(*info);
        return checked(SerializeCurrentLayout(object, description, *stream, sections));
    }

    const ReadDepthScope depth;
    if (depth.TooDeep()) {
        stream->FailWithLine(nullptr, "(\"%s\") \"%s\" is nested more than %d levels deep.\n",
                             stream->GetFileName().c_str(), description->GetTypeName().c_str(), kMaxSerializeDepth);
        return eMetaOp_Fail;
    }
    const MetaStream::ClassEntry* entry = stream->FindClassEntry(description);
    if (entry == nullptr) {
        stream->FailWithLine(nullptr, "(\"%s\") Version information \"%s\" not found.\n", stream->GetFileName().c_str(),
                             description->GetTypeName().c_str());
        return eMetaOp_Fail;
    }
    if (entry->mVersionCrc == info->mVersionCrc)
        return checked(SerializeCurrentLayout(object, description, *stream, sections));
    return checked(SerializeChangedLayout(object, description, *stream, *entry, sections));
}

MetaOpResult MetaOperation_LoadDefault(void*, MetaClassDescription* description, MetaMemberDescription*,
                                       void* userData) {
    auto* request = static_cast<LoadRequest*>(userData);
    if (request == nullptr || description == nullptr)
        return eMetaOp_Fail;
    request->mpObject = nullptr;
    request->mbLoaded = false;
    request->mBytesConsumed = 0;

    MetaStream stream;
    if (!stream.Open(request->mFileName, MetaStream::eModeRead, 0))
        return eMetaOp_Fail;
    const std::uint32_t start = stream.GetPos();
    void* object = description->New();
    if (object == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "(\"%s\") An object of \"%s\" cannot be created.\n",
                   stream.GetFileName().c_str(), description->GetTypeName().c_str());
        return eMetaOp_Fail;
    }
    PerformSerialize(object, description, nullptr, stream);
    request->mBytesConsumed = static_cast<std::int32_t>(stream.GetPos() - start);
    stream.Close();
    if (stream.HasFailed()) {
        description->Delete(object);
        return eMetaOp_Fail;
    }
    request->mpObject = object;
    request->mbLoaded = true;
    return eMetaOp_Succeed;
}

} // namespace Meta
