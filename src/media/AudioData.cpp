#include "media/AudioData.h"

#include "core/Console.h"
#include "core/memory/StdAllocator.h"
#include "files/FileInterface.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/PlatformPath.h"
#include "resources/FileSysBase.h"
#include "resources/FileSys_Directory.h"

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t, StdAllocator<std::uint8_t>>;

// The stored form around the blocks: a 4-byte magic outside them, then the blocks, whose size
// the stream's version sets; the first block starts with the class count, then one record
// (8-byte type hash, 4-byte version CRC) per class.
constexpr std::uint32_t kMagicBytes = 4;
constexpr std::uint32_t kClassCountBytes = 4;
constexpr std::uint32_t kClassRecordBytes = 12;
constexpr std::uint32_t kWrittenBlockSize = 256;

std::uint32_t BlockSize(int version) {
    return version == 1 ? 64 : version == 2 ? 128 : 256;
}

// Where the payload after an object ending at the stream's position begins.
std::uint32_t PayloadStart(MetaStream& stream) {
    const std::uint32_t position = stream.GetPos();
    if (!stream.IsBlockMode() || position < kMagicBytes)
        return position;
    const std::uint32_t block = BlockSize(stream.GetVersion());
    const std::uint32_t into = (position - kMagicBytes) % block;
    return into == 0 ? position : position + (block - into);
}

// The file's bytes from offset to its end; none when the offset lies at or past the end.
bool ReadPayload(FileSys_Directory* directory, const String& name, std::int32_t offset, Bytes& payload) {
    FileInterface* file = directory->OpenFile(name, FileInterface::kModeRead);
    if (file == nullptr)
        return false;
    const std::uint32_t size = file->GetSize();
    bool ok = true;
    if (offset >= 0 && static_cast<std::uint32_t>(offset) < size) {
        payload.resize(size - static_cast<std::uint32_t>(offset));
        ok = file->Seek(offset, FileInterface::kSeekBegin) == static_cast<std::uint32_t>(offset) &&
             file->Read(payload.data(), static_cast<std::uint32_t>(payload.size())) == payload.size();
    }
    return directory->CloseFile(file) && ok;
}

// Writes the header to the file at path, padded to whole blocks.
bool WriteHeader(AudioData* data, MetaClassDescription* description, const String& path) {
    MetaStream stream;
    if (!stream.Open(path, MetaStream::eModeWrite))
        return false;
    if (AudioData::MetaOperation_Serialize(data, description, nullptr, &stream) == eMetaOp_Fail) {
        stream.Abandon();
        return false;
    }
    const std::uint32_t blocked =
        kClassCountBytes + kClassRecordBytes * static_cast<std::uint32_t>(stream.GetClassCount()) + stream.GetPos();
    const std::uint32_t padding = (kWrittenBlockSize - blocked % kWrittenBlockSize) % kWrittenBlockSize;
    const std::uint8_t zeros[kWrittenBlockSize] = {};
    if (stream.WriteData(zeros, padding) != padding) {
        stream.Abandon();
        return false;
    }
    return stream.Close();
}

// Appends the payload to the named file; its first byte's position goes to offset.
bool AppendPayload(FileSys_Directory* directory, const String& name, const Bytes& payload, std::uint32_t& offset) {
    FileInterface* file = directory->OpenFile(name, FileInterface::kModeAppend);
    if (file == nullptr)
        return false;
    offset = file->GetSize();
    const bool written =
        payload.empty() || file->Write(payload.data(), static_cast<std::uint32_t>(payload.size())) == payload.size();
    return directory->CloseFile(file) && written;
}

} // namespace

void AudioData::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<AudioData> b(description);
    b.Member<&AudioData::mFilename>("mFilename");
    b.Member<&AudioData::mLength>("mLength");
    b.Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
    b.Operation<eMetaOpReserved29>(&MetaOperation_RewriteFile);
}

MetaOpResult AudioData::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData) {
    auto* data = static_cast<AudioData*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (data == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    if (stream->IsRead()) {
        data->mFormat = WaveFormat{};
        data->mFormat.mExtraSize = kExtraSizeOnRead;
    }

    const bool walked = Meta::MetaOperation_Serialize(object, description, member, userData) != eMetaOp_Fail;
    WaveFormat& format = data->mFormat;
    stream->Serialize(format.mChannels);
    stream->Serialize(format.mBitsPerSample);
    stream->Serialize(format.mSamplesPerSec);
    stream->Serialize(format.mAvgBytesPerSec);
    stream->Serialize(format.mBlockAlign);
    stream->Serialize(format.mFormatTag);
    for (int i = 0; i < 2; ++i) {
        std::uint32_t unused = 0;
        stream->Serialize(unused);
    }

    if (stream->IsRead()) {
        data->mStreamFileName = stream->GetFullName();
        const std::uint32_t start = PayloadStart(*stream);
        const std::uint32_t end = stream->GetPos() + stream->GetBytesLeft();
        data->mPayloadOffset = static_cast<std::int32_t>(start);
        data->mPayloadSize = end > start ? static_cast<std::int32_t>(end - start) : 0;
    }
    return walked && !stream->HasFailed() ? eMetaOp_Succeed : eMetaOp_Fail;
}

MetaOpResult AudioData::MetaOperation_RewriteFile(void* object, MetaClassDescription* description,
                                                  MetaMemberDescription*, void*) {
    auto* data = static_cast<AudioData*>(object);
    if (data == nullptr)
        return eMetaOp_Fail;
    const String& path = data->mStreamFileName;
    const String name(PlatformPath::FileNamePart(path));
    FileSysBase* fileSystem = FileSysBase::Get();
    FileSys_Directory* directory = fileSystem != nullptr && !name.empty()
                                       ? fileSystem->FindDirectory(String(PlatformPath::FolderPart(path)))
                                       : nullptr;
    if (directory == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "AudioData::MetaOperation_RewriteFile: Unable to find \"%s\".\n",
                   path.c_str());
        return eMetaOp_Fail;
    }

    Bytes payload;
    if (!ReadPayload(directory, name, data->mPayloadOffset, payload)) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "AudioData::MetaOperation_RewriteFile: Unable to read \"%s\".\n",
                   path.c_str());
        return eMetaOp_Fail;
    }

    // Writable, and still readable: on this platform access 1 alone would lock readers out.
    const int access = directory->GetFileAccess(name);
    directory->SetFileAccess(name, access | FileSys_Directory::kAccessWritable);

    const String newName = name + ".rewrite";
    std::uint32_t offset = 0;
    bool ok = WriteHeader(data, description, String(PlatformPath::FolderPart(path)) + newName) &&
              AppendPayload(directory, newName, payload, offset) && directory->ReplaceFile(newName, name);
    if (!ok)
        directory->DeleteFile(newName);
    directory->SetFileAccess(name, access);

    if (!ok) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "AudioData::MetaOperation_RewriteFile: Unable to write \"%s\".\n",
                   path.c_str());
        return eMetaOp_Fail;
    }
    data->mPayloadOffset = static_cast<std::int32_t>(offset);
    data->mPayloadSize = static_cast<std::int32_t>(payload.size());
    return eMetaOp_Succeed;
}
