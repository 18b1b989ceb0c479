#include "meta/SerializedVersionInfo.h"

#include "core/ByteOrder.h"
#include "core/Console.h"
#include "core/Crc.h"
#include "core/Symbol.h"
#include "core/memory/EngineHeap.h"
#include "files/FileInterface.h"
#include "files/FileSystemAccess.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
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

namespace {

constexpr std::uint32_t kVersionFileMarker = 0xFFFFFFFF;
constexpr std::uint32_t kVersionFileFormat = 1;

// The fewest bytes one stored member takes: name length, type (a u64 hash in format 1, a name
// length in format 0, nothing in other formats), size, blocked byte, version CRC.
std::uint32_t MinimumMemberBytes(std::uint32_t format) {
    const std::uint32_t typeBytes = format == 1 ? 8 : format == 0 ? 4 : 0;
    return 4 + typeBytes + 4 + 1 + 4;
}

using VersionFileCache = std::map<std::uint64_t, std::map<std::uint32_t, SerializedVersionInfo>>;

VersionFileCache& Cache() {
    static VersionFileCache sCache;
    return sCache;
}

String Base36(std::uint32_t value) {
    char digits[8];
    std::size_t count = 0;
    do {
        const std::uint32_t digit = value % 36;
        digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + (digit - 10));
        value /= 36;
    } while (value != 0);
    String text;
    while (count > 0)
        text += digits[--count];
    return text;
}

bool FileExists(const String& name) {
    FileSystemAccess* fileSystem = GetFileSystemAccess();
    if (name.empty() || fileSystem == nullptr)
        return false;
    FileInterface* file = fileSystem->OpenFile(name, FileInterface::kModeRead, 1);
    if (file == nullptr)
        return false;
    fileSystem->CloseFile(file);
    return true;
}

// A format-0 file names types: the hash of the description the name (or its upgraded form)
// finds, 0 when none does.
std::uint64_t HashOfStoredName(const String& name) {
    MetaClassDescription* description = MetaClassDescription::FindBySymbol(Symbol(name));
    if (description == nullptr)
        description = MetaClassDescription::FindBySymbol(Symbol(MetaClassDescription::UpgradeTypeName(name)));
    return description != nullptr ? description->mHash : 0;
}

// Little-endian fields of a version file. A short read gives zeros and fails the stream.
class VersionFileReader {
public:
    explicit VersionFileReader(MetaStream& stream) : mStream(stream) {}

    std::uint32_t U32() {
        std::uint32_t value = 0;
        mStream.Serialize(value);
        return value;
    }
    std::uint64_t U64() {
        std::uint64_t value = 0;
        mStream.Serialize(value);
        return value;
    }
    // Only the character '1' counts as true.
    bool Flag() {
        std::uint8_t byte = 0;
        mStream.Serialize(byte);
        return byte == '1';
    }
    String Text() {
        String text;
        mStream.SerializeString(text);
        return text;
    }
    void Skip(std::uint32_t count) {
        while (count > 0) {
            const std::uint32_t step = std::min<std::uint32_t>(count, std::numeric_limits<std::int32_t>::max());
            mStream.Advance(static_cast<std::int32_t>(step));
            count -= step;
        }
    }
    std::uint32_t BytesLeft() {
        FileInterface* file = mStream.GetFile();
        if (file == nullptr)
            return 0;
        const std::uint32_t size = file->GetSize();
        const std::uint32_t position = mStream.GetPos();
        return size > position ? size - position : 0;
    }
    bool Failed() const { return mStream.HasFailed(); }

private:
    MetaStream& mStream;
};

// Fills record from the body of an open version file; false when the file is damaged.
bool ReadVersionFile(MetaStream& stream, SerializedVersionInfo& record) {
    VersionFileReader in(stream);
    const std::uint32_t marker = in.U32();
    std::uint32_t format = 0;
    if (marker == kVersionFileMarker) {
        format = in.U32();
    } else {
        // The older form starts with a string that nothing reads.
        if (marker > in.BytesLeft()) {
            ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                       "SerializedVersionInfo: \"%s\" starts with a text of %u bytes in %u.\n",
                       record.mFileName.c_str(), marker, in.BytesLeft());
            return false;
        }
        in.Skip(marker);
    }

    if (format == 0)
        record.mTypeSymbolCrc = HashOfStoredName(in.Text());
    else if (format == 1)
        record.mTypeSymbolCrc = in.U64();
    record.mVersionCrc = in.U32();
    record.mSize = in.U32();
    record.mbBlocked = in.Flag();
    const std::uint32_t count = in.U32();
    if (in.Failed())
        return false;
    const std::uint32_t left = in.BytesLeft();
    if (count > left / MinimumMemberBytes(format)) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "SerializedVersionInfo: \"%s\" lists %u members in %u bytes.\n", record.mFileName.c_str(), count,
                   left);
        return false;
    }
    record.mMembers.reserve(count);
    for (std::uint32_t i = 0; i < count && !in.Failed(); ++i) {
        SerializedVersionInfo::MemberDesc& member = record.mMembers.emplace_back();
        member.mName = in.Text();
        if (format == 0)
            member.mTypeSymbolCrc = HashOfStoredName(in.Text());
        else if (format == 1)
            member.mTypeSymbolCrc = in.U64();
        member.mSize = in.U32();
        member.mbBlocked = in.Flag();
        member.mVersionCrc = in.U32();
    }
    return !in.Failed();
}

void WriteU32(MetaStream& stream, std::uint32_t value) {
    stream.Serialize(value);
}

void WriteU64(MetaStream& stream, std::uint64_t value) {
    stream.Serialize(value);
}

void WriteFlag(MetaStream& stream, bool value) {
    std::uint8_t byte = value ? '1' : '0';
    stream.Serialize(byte);
}

void WriteText(MetaStream& stream, const String& text) {
    String copy(text);
    stream.SerializeString(copy);
}

} // namespace

String SerializedVersionInfo::GetFileName(std::uint32_t hashLow, std::uint32_t hashHigh, std::uint32_t versionCrc,
                                          bool useCompilerName) {
    MetaClassDescription* description = MetaClassDescription::FindByHash(hashLow, hashHigh);
    if (description == nullptr)
        return String();
    String name = useCompilerName ? String(description->mpTypeInfoName) : description->GetTypeName();
    name = name + "(" + Base36(versionCrc) + ").vers";
    name.ReplaceAll("class ", "");
    name.MakeSafeFileName();
    return name;
}

SerializedVersionInfo* SerializedVersionInfo::Retrieve(std::uint32_t hashLow, std::uint32_t hashHigh,
                                                       std::uint32_t versionCrc) {
    const std::uint64_t hash = std::uint64_t{hashHigh} << 32 | hashLow;
    std::map<std::uint32_t, SerializedVersionInfo>& layouts = Cache()[hash];
    const auto cached = layouts.find(versionCrc);
    if (cached != layouts.end())
        return &cached->second;

    String name = GetFileName(hashLow, hashHigh, versionCrc, false);
    if (name.empty())
        return nullptr;
    if (!FileExists(name))
        name = GetFileName(hashLow, hashHigh, versionCrc, true);

    // Nothing is cached until the file has been read whole, so a missing or damaged file is
    // tried again on the next request.
    MetaStream stream;
    if (!stream.Open(name, MetaStream::eModeRead, 0))
        return nullptr;
    SerializedVersionInfo record;
    record.mTypeSymbolCrc = hash;
    record.mVersionCrc = versionCrc;
    record.mFileName = name;
    if (!ReadVersionFile(stream, record))
        return nullptr;
    stream.Close();
    return &layouts.emplace(versionCrc, std::move(record)).first->second;
}

void SerializedVersionInfo::ClearCache() {
    Cache().clear();
}

bool SerializedVersionInfo::Save() const {
    const auto hashLow = static_cast<std::uint32_t>(mTypeSymbolCrc);
    const auto hashHigh = static_cast<std::uint32_t>(mTypeSymbolCrc >> 32);
    const String name = GetFileName(hashLow, hashHigh, mVersionCrc, false);
    if (name.empty() || FileExists(name))
        return false;
    FileSystemAccess* fileSystem = GetFileSystemAccess();
    const String folder = fileSystem != nullptr ? fileSystem->GetDirectoryPath(FileSystemAccess::kRootTool) : String();

    MetaStream stream;
    if (!stream.Open(folder + "Meta\\" + name, MetaStream::eModeWrite, 0)) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "SerializedVersionInfo::Save: Unable to open \"%s\" for writing.\n", name.c_str());
        return false;
    }
    WriteU32(stream, kVersionFileMarker);
    WriteU32(stream, kVersionFileFormat);
    WriteU64(stream, mTypeSymbolCrc);
    WriteU32(stream, mVersionCrc);
    WriteU32(stream, mSize);
    WriteFlag(stream, mbBlocked);
    WriteU32(stream, static_cast<std::uint32_t>(mMembers.size()));
    for (const MemberDesc& member : mMembers) {
        WriteText(stream, member.mName);
        WriteU64(stream, member.mTypeSymbolCrc);
        WriteU32(stream, member.mSize);
        WriteFlag(stream, member.mbBlocked);
        WriteU32(stream, member.mVersionCrc);
    }
    return stream.Close();
}

void MetaClassDescription::ReleaseVersionInfo(MetaClassDescription* description) {
    SerializedVersionInfo::Delete(description->mpSerializedVersionInfo);
    description->mpSerializedVersionInfo = nullptr;
}

namespace Meta {

namespace {

std::uint32_t ContinueCrcWithWord(std::uint32_t crc, std::uint32_t word) {
    std::uint8_t bytes[4];
    StoreLE32(bytes, word);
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
