#include "media/VoiceData.h"

#include "containers/DArray.h"
#include "core/Console.h"
#include "core/memory/EngineHeap.h"
#include "files/Blowfish.h"
#include "files/FileInterface.h"
#include "media/PayloadFile.h"
#include "media/SoundData.h"
#include "media/SoundSystem.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/PlatformPath.h"
#include "resources/FileSysBase.h"
#include "resources/FileSys_Directory.h"

#include <speex/speex.h>
#include <speex/speex_bits.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

namespace {

std::atomic<std::uint64_t> sVoiceDecodeCount{0};

// Raw files beyond this are refused: positions and sizes are 32-bit, and the library's
// decoders take signed sizes.
constexpr double kMaxRawFileBytes = 2147483647.0;

} // namespace

// VoiceDecoder ------------------------------------------------------------------------------

void VoiceDecoder::Free() {
    if (mpState != nullptr)
        speex_decoder_destroy(mpState);
    mpState = nullptr;
    if (mpBits != nullptr) {
        speex_bits_destroy(mpBits);
        delete mpBits;
    }
    mpBits = nullptr;
    mLastPacket = -1;
}

// VoiceData ---------------------------------------------------------------------------------

VoiceData::VoiceData(const VoiceData& other)
    : mbEncrypted(other.mbEncrypted), mLength(other.mLength), mAllPacketsSize(other.mAllPacketsSize),
      mPacketSamples(other.mPacketSamples), mSampleRate(other.mSampleRate), mMode(other.mMode),
      mPacketPositions(other.mPacketPositions), mpCacheRecord(other.mpCacheRecord), mFileName(other.mFileName),
      mPacketDataOffset(other.mPacketDataOffset) {}

VoiceData::~VoiceData() {
    std::lock_guard<std::recursive_mutex> lock(GetLock());
    if (mpPacketFile != nullptr)
        FileSysBase::CloseFileGlobal(mpPacketFile);
    mpPacketFile = nullptr;
    EngineHeap::Free(mpPacketBuffer);
    mpPacketBuffer = nullptr;
}

std::recursive_mutex& VoiceData::GetLock() {
    static std::recursive_mutex sLock;
    return sLock;
}

std::uint64_t VoiceData::GetDecodeCount() {
    return sVoiceDecodeCount.load();
}

namespace {

MetaOpResult VoiceGetLength(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    if (object == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    std::lock_guard<std::recursive_mutex> lock(VoiceData::GetLock());
    *static_cast<float*>(userData) = static_cast<VoiceData*>(object)->mLength;
    return eMetaOp_Succeed;
}

MetaOpResult VoiceAddToCache(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    if (object == nullptr)
        return eMetaOp_Fail;
    std::lock_guard<std::recursive_mutex> lock(VoiceData::GetLock());
    static_cast<VoiceData*>(object)->mpCacheRecord = static_cast<HandleObjectInfo*>(userData);
    return eMetaOp_Succeed;
}

} // namespace

void VoiceData::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<VoiceData> b(description);
    b.Member<&VoiceData::mbEncrypted>("mbEncrypted");
    b.Member<&VoiceData::mLength>("mLength");
    b.Member<&VoiceData::mAllPacketsSize>("mAllPacketsSize");
    b.Member<&VoiceData::mPacketSamples>("mPacketSamples");
    b.Member<&VoiceData::mSampleRate>("mSampleRate");
    b.Member<&VoiceData::mMode>("mMode");
    b.Member<&VoiceData::mPacketPositions>("mPacketPositions");
    b.Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
    b.Operation<eMetaOpGetLength>(&VoiceGetLength);
    b.Operation<eMetaOpAddToCache>(&VoiceAddToCache);
    b.Operation<eMetaOpReserved17>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpReserved29>(&MetaOperation_RewriteFile);
}

std::uint32_t VoiceData::GetRawFileSize() const {
    const double bytes = static_cast<double>(mSampleRate) * static_cast<double>(mLength) * 2.0;
    if (!(bytes >= 0.0) || bytes > kMaxRawFileBytes)
        return 0;
    return static_cast<std::uint32_t>(bytes);
}

bool VoiceData::GetPacketRange(int index, std::int32_t& start, std::int32_t& length) const {
    const int count = mPacketPositions.GetSize();
    if (index < 0 || index >= count)
        return false;
    start = mPacketPositions[index];
    const std::int32_t end = index + 1 < count ? mPacketPositions[index + 1] : mAllPacketsSize;
    if (start < 0 || end < start || end > mAllPacketsSize)
        return false;
    length = end - start;
    return true;
}

bool VoiceData::OpenPacketFile() {
    if (mpPacketFile != nullptr)
        return true;
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem == nullptr || mFileName.empty())
        return false;
    // The folder it was read from first: the bare name might find another file of that name.
    const String name(PlatformPath::FileNamePart(mFileName));
    if (FileSys_Directory* directory = fileSystem->FindDirectory(String(PlatformPath::FolderPart(mFileName))))
        mpPacketFile = directory->OpenFile(name, FileInterface::kModeRead);
    if (mpPacketFile == nullptr)
        mpPacketFile = fileSystem->OpenFile(name, FileInterface::kModeRead, FileSysBase::kOpenAnywhere);
    return mpPacketFile != nullptr;
}

bool VoiceData::ReadPacketBytes(std::int32_t start, std::int32_t length, std::uint8_t* out) {
    if (mpPacketBuffer != nullptr) {
        std::memcpy(out, mpPacketBuffer + start, static_cast<std::size_t>(length));
        return true;
    }
    if (!OpenPacketFile())
        return false;
    const std::int64_t position = static_cast<std::int64_t>(mPacketDataOffset) + start;
    if (position > INT32_MAX)
        return false;
    mpPacketFile->Lock();
    const bool ok = mpPacketFile->Seek(static_cast<std::int32_t>(position), FileInterface::kSeekBegin) ==
                        static_cast<std::uint32_t>(position) &&
                    mpPacketFile->Read(out, static_cast<std::uint32_t>(length)) == static_cast<std::uint32_t>(length);
    mpPacketFile->Unlock();
    return ok;
}

void VoiceData::Decipher(int index, std::uint8_t* bytes, std::int32_t length, bool encipher) const {
    if (index % kCipherPacketPeriod != 0 || length <= static_cast<std::int32_t>(Blowfish::kBlockBytes))
        return;
    const std::size_t whole =
        static_cast<std::size_t>(length) - static_cast<std::size_t>(length) % Blowfish::kBlockBytes;
    Blowfish cipher;
    cipher.InitDefaultKey();
    if (encipher)
        cipher.Encrypt(bytes, whole);
    else
        cipher.Decrypt(bytes, whole);
}

int VoiceData::StartCodec(VoiceDecoder& decoder) const {
    // A new state, not the codec's reset request: the wideband decoder's reset clears only its
    // upper band and leaves the narrowband decoder inside it as it was.
    if (decoder.mpState != nullptr)
        speex_decoder_destroy(decoder.mpState);
    decoder.mpState = speex_decoder_init(speex_lib_get_mode(mMode));
    decoder.mLastPacket = -1;
    if (decoder.mpState == nullptr)
        return 0;
    int enhance = 1;
    speex_decoder_ctl(decoder.mpState, SPEEX_SET_ENH, &enhance);
    int frameSize = 0;
    speex_decoder_ctl(decoder.mpState, SPEEX_GET_FRAME_SIZE, &frameSize);
    int rate = mSampleRate;
    speex_decoder_ctl(decoder.mpState, SPEEX_SET_SAMPLING_RATE, &rate);
    return frameSize;
}

bool VoiceData::InitDecoder(VoiceDecoder& decoder) {
    std::lock_guard<std::recursive_mutex> lock(GetLock());
    decoder.Free();
    if (mMode < 0 || mMode >= kModeCount || mSampleRate <= 0 || mSampleRate > kMaxSampleRate) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "VoiceData: \"%s\" has mode %d at %d Hz: no decoder\n",
                   mFileName.c_str(), mMode, mSampleRate);
        return false;
    }
    decoder.mpBits = new (std::nothrow) SpeexBits;
    if (decoder.mpBits == nullptr)
        return false;
    speex_bits_init(decoder.mpBits);
    const int frameSize = StartCodec(decoder);
    if (frameSize <= 0 || frameSize > kVoiceMaxPacketSamples) {
        decoder.Free();
        return false;
    }
    mPacketSamples = frameSize;
    OpenPacketFile();
    return true;
}

int VoiceData::DecodePacket(VoiceDecoder& decoder, int index, std::int16_t* out) {
    std::lock_guard<std::recursive_mutex> lock(GetLock());
    if (!decoder.IsReady() || mPacketSamples <= 0 || mPacketSamples > kVoiceMaxPacketSamples)
        return 0;
    const std::size_t outBytes = static_cast<std::size_t>(mPacketSamples) * sizeof(std::int16_t);
    std::int32_t start = 0;
    std::int32_t length = 0;
    std::uint8_t bytes[kMaxPacketBytes + Blowfish::kBlockBytes];
    bool ok =
        GetPacketRange(index, start, length) && length <= kMaxPacketBytes && ReadPacketBytes(start, length, bytes);
    if (ok) {
        if (mbEncrypted)
            Decipher(index, bytes, length, false);
        speex_bits_read_from(decoder.mpBits, reinterpret_cast<char*>(bytes), length);
        ok = speex_decode_int(decoder.mpState, decoder.mpBits, out) == 0;
        sVoiceDecodeCount.fetch_add(1);
    }
    if (!ok) {
        const String name = mpPacketFile != nullptr ? mpPacketFile->GetName() : String();
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Failed to decode %s\n",
                   name.empty() ? mFileName.c_str() : name.c_str());
        std::memset(out, 0, outBytes);
        return 0;
    }
    return static_cast<int>(outBytes);
}

const std::int16_t* VoiceData::PacketSamples(VoiceDecoder& decoder, int index) {
    if (!decoder.IsReady() || index < 0 || index >= GetPacketCount())
        return nullptr;
    // The codec cannot go back: an earlier packet is reached again from the first one.
    if (index < decoder.mLastPacket && StartCodec(decoder) != mPacketSamples) {
        decoder.Free();
        return nullptr;
    }
    // Skipped packets are decoded too: each one's state carries into the next.
    while (decoder.mLastPacket < index) {
        DecodePacket(decoder, decoder.mLastPacket + 1, decoder.mLastSamples);
        ++decoder.mLastPacket;
    }
    return decoder.mLastSamples;
}

void VoiceData::DecodeBytes(VoiceDecoder& decoder, std::uint32_t position, void* out, std::uint32_t bytes) {
    DecodeSpan(decoder, position, static_cast<std::uint64_t>(position) + bytes, out, bytes);
}

int VoiceData::DecodeRange(VoiceDecoder& decoder, double start, double duration, void* out, std::uint32_t bytes) {
    std::lock_guard<std::recursive_mutex> lock(GetLock());
    // A hair above the truncation: a start given as position / 2 / rate must land on that sample.
    const double rate = static_cast<double>(mSampleRate);
    const double first = std::floor(rate * start + 1e-6);
    const double end = std::floor(rate * (start + duration) + 1e-6);
    if (!(first >= 0.0) || !(end >= first) || end > kMaxRawFileBytes) {
        std::memset(out, 0, bytes);
        return 0;
    }
    DecodeSpan(decoder, static_cast<std::uint64_t>(first) * 2, static_cast<std::uint64_t>(end) * 2, out, bytes);
    return 0;
}

void VoiceData::DecodeSpan(VoiceDecoder& decoder, std::uint64_t startByte, std::uint64_t endByte, void* out,
                           std::uint32_t bytes) {
    std::lock_guard<std::recursive_mutex> lock(GetLock());
    auto* target = static_cast<std::uint8_t*>(out);
    if (target == nullptr)
        return;
    endByte = std::min(endByte, startByte + bytes);
    std::uint64_t written = 0; // bytes of out filled, from its start
    const int count = mPacketPositions.GetSize();
    if (decoder.IsReady() && count > 0 && mPacketSamples > 0 && mPacketSamples <= kVoiceMaxPacketSamples &&
        endByte > startByte) {
        const std::uint64_t packetBytes = static_cast<std::uint64_t>(mPacketSamples) * sizeof(std::int16_t);
        const std::uint64_t firstPacket = startByte / packetBytes;
        const std::uint64_t lastPacket = std::min<std::uint64_t>((endByte - 1) / packetBytes, count - 1);
        for (std::uint64_t d = firstPacket; d <= lastPacket; ++d) {
            const auto* samples = reinterpret_cast<const std::uint8_t*>(PacketSamples(decoder, static_cast<int>(d)));
            if (samples == nullptr)
                break;
            const std::uint64_t o = d * packetBytes;
            const std::uint64_t from = std::max(o, startByte);
            const std::uint64_t to = std::min(o + packetBytes, endByte);
            std::memcpy(target + (from - startByte), samples + (from - o), static_cast<std::size_t>(to - from));
            written = to - startByte;
        }
    }
    // Past the last packet: silence, and the library still gets every byte it asked for.
    if (written < bytes)
        std::memset(target + written, 0, static_cast<std::size_t>(bytes - written));
}

bool VoiceData::Encrypt() {
    std::lock_guard<std::recursive_mutex> lock(GetLock());
    if (mbEncrypted)
        return true;
    ConsoleLog(ConsoleLevel::kMessage, nullptr, "Encrypting \"%s\"\n", mFileName.c_str());
    if (mAllPacketsSize < 0)
        return false;
    auto* buffer = static_cast<std::uint8_t*>(EngineHeap::Alloc(static_cast<std::size_t>(mAllPacketsSize) + 1));
    if (buffer == nullptr)
        return false;
    EngineHeap::Free(mpPacketBuffer);
    mpPacketBuffer = nullptr;
    if (mAllPacketsSize > 0 && !ReadPacketBytes(0, mAllPacketsSize, buffer)) {
        EngineHeap::Free(buffer);
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "VoiceData: Unable to read the packets of \"%s\"\n",
                   mFileName.c_str());
        return false;
    }
    for (int index = 0; index < mPacketPositions.GetSize(); index += kCipherPacketPeriod) {
        std::int32_t start = 0;
        std::int32_t length = 0;
        if (GetPacketRange(index, start, length))
            Decipher(index, buffer + start, length, true);
    }
    mpPacketBuffer = buffer;
    mbEncrypted = true;
    // Cached samples came from the same packets: they stay right.
    return true;
}

MetaOpResult VoiceData::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData) {
    auto* data = static_cast<VoiceData*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (data == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    std::lock_guard<std::recursive_mutex> lock(GetLock());
    const bool walked = Meta::MetaOperation_Serialize(object, description, member, userData) != eMetaOp_Fail;
    if (!stream->IsRead())
        return walked && !stream->HasFailed() ? eMetaOp_Succeed : eMetaOp_Fail;

    data->mFileName = stream->GetFullName();
    const std::uint32_t start = PayloadFile::PayloadStart(*stream);
    const std::uint32_t end = stream->GetPos() + stream->GetBytesLeft();
    data->mPacketDataOffset = static_cast<std::int32_t>(start);
    if (!walked || stream->HasFailed())
        return eMetaOp_Fail;

    // The packet table decides every later read: it must lie within the bytes the file holds.
    const std::int64_t available = end > start ? static_cast<std::int64_t>(end - start) : 0;
    const DArray<std::int32_t>& positions = data->mPacketPositions;
    const char* fault = nullptr;
    if (data->mAllPacketsSize < 0 || data->mAllPacketsSize > available)
        fault = "its packet bytes run past the end of the file";
    for (int i = 0; fault == nullptr && i < positions.GetSize(); ++i) {
        if (positions[i] < 0 || positions[i] > data->mAllPacketsSize ||
            (i + 1 == positions.GetSize() && positions[i] >= data->mAllPacketsSize && data->mAllPacketsSize > 0))
            fault = "a packet starts outside the packet bytes";
        else if (i > 0 && positions[i] < positions[i - 1])
            fault = "its packet positions go backwards";
    }
    if (fault != nullptr) {
        stream->FailWithLine(nullptr, "VoiceData: \"%s\" is damaged: %s\n", data->mFileName.c_str(), fault);
        return eMetaOp_Fail;
    }

    // Archives give a file object of their own to read the packets through; other kinds are
    // opened by name when a decoder is set up.
    if (data->mpPacketFile != nullptr)
        FileSysBase::CloseFileGlobal(data->mpPacketFile);
    data->mpPacketFile = stream->GetFile() != nullptr ? stream->GetFile()->GetDataPointer() : nullptr;
    return eMetaOp_Succeed;
}

MetaOpResult VoiceData::MetaOperation_RewriteFile(void* object, MetaClassDescription* description,
                                                  MetaMemberDescription*, void*) {
    auto* data = static_cast<VoiceData*>(object);
    if (data == nullptr)
        return eMetaOp_Fail;
    std::lock_guard<std::recursive_mutex> lock(GetLock());
    std::int32_t offset = 0;
    std::int32_t size = 0;
    const std::uint32_t bufferBytes =
        data->mpPacketBuffer != nullptr ? static_cast<std::uint32_t>(data->mAllPacketsSize) : 0;
    if (!PayloadFile::Rewrite("VoiceData::MetaOperation_RewriteFile", data, description, &MetaOperation_Serialize,
                              data->mFileName, data->mPacketDataOffset, data->mpPacketBuffer, bufferBytes, offset,
                              size))
        return eMetaOp_Fail;
    data->mPacketDataOffset = offset;
    // The open file object still reads the old file, whose packets sat elsewhere.
    if (data->mpPacketFile != nullptr)
        FileSysBase::CloseFileGlobal(data->mpPacketFile);
    data->mpPacketFile = nullptr;
    return eMetaOp_Succeed;
}

// SoundDataVoxImpl --------------------------------------------------------------------------

namespace {

// The size the library's create-info record has in the engine's build.
constexpr int kVoxCreateInfoSize = 112;
// Longer voices stream (unless loaded whole on request) and take the channel's loop count.
constexpr float kVoxStreamFromSeconds = 0.5f;
constexpr std::uint32_t kVoxCreateMode = Audio::eModeSoftware | Audio::eModeOpenRaw | Audio::eModeLowMem;

// The back end whose library sound is being created: the open callback takes it as its handle.
SoundDataVoxImpl* sVoxHandOver = nullptr;

} // namespace

// The library's file callbacks of voice sounds: the "file" is the decoded speech.
struct SoundDataVoxCallbacks {
    static Audio::Result Open(const char*, std::uint32_t* fileSize, void** handle) {
        std::lock_guard<std::mutex> lock(SoundDataVoxImpl::GetRawVoiceLock());
        SoundDataVoxImpl* impl = sVoxHandOver;
        if (impl == nullptr || impl->mpVoiceData == nullptr)
            return Audio::eErrFileNotFound;
        std::lock_guard<std::recursive_mutex> voice(VoiceData::GetLock());
        *fileSize = impl->mpVoiceData->GetRawFileSize();
        *handle = impl;
        return Audio::eOk;
    }
    static Audio::Result Close(void*) { return Audio::eOk; }
    static Audio::Result Read(void* handle, void* buffer, std::uint32_t size, std::uint32_t* bytesRead) {
        std::lock_guard<std::mutex> lock(SoundDataVoxImpl::GetRawVoiceLock());
        auto* impl = static_cast<SoundDataVoxImpl*>(handle);
        impl->mpVoiceData->DecodeBytes(impl->mDecoder, impl->mPosition, buffer, size);
        *bytesRead = size;
        impl->mPosition += size;
        return Audio::eOk;
    }
    static Audio::Result Seek(void* handle, std::uint32_t position) {
        std::lock_guard<std::mutex> lock(SoundDataVoxImpl::GetRawVoiceLock());
        static_cast<SoundDataVoxImpl*>(handle)->mPosition = position;
        return Audio::eOk;
    }
};

std::mutex& SoundDataVoxImpl::GetRawVoiceLock() {
    static std::mutex sLock;
    return sLock;
}

SoundDataVoxImpl::~SoundDataVoxImpl() {
    Close();
    mDecoder.Free();
    GetMetaClassDescription<VoiceData>()->Delete(mpVoiceData);
}

float SoundDataVoxImpl::GetLength() const {
    if (mpVoiceData == nullptr)
        return 0.0f;
    std::lock_guard<std::recursive_mutex> lock(VoiceData::GetLock());
    return mpVoiceData->mLength;
}

void SoundDataVoxImpl::Open(const String& name, std::uint32_t flags) {
    Close();
    MetaClassDescription* description = GetMetaClassDescription<VoiceData>();
    mDecoder.Free();
    description->Delete(mpVoiceData);
    mpVoiceData = static_cast<VoiceData*>(LoadPrivate(description, name));
    if (mpVoiceData == nullptr)
        return;
    if (!mpVoiceData->InitDecoder(mDecoder)) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "SoundDataVoxImpl::Open: Failed to create %s\n", name.c_str());
        return;
    }
    mPosition = 0;

    Audio::CreateSoundExInfo info;
    info.cbsize = kVoxCreateInfoSize;
    info.numChannels = 1;
    info.defaultFrequency = mpVoiceData->mSampleRate;
    info.format = Audio::eFormatPcm16;
    info.useropen = &SoundDataVoxCallbacks::Open;
    info.userclose = &SoundDataVoxCallbacks::Close;
    info.userread = &SoundDataVoxCallbacks::Read;
    info.userseek = &SoundDataVoxCallbacks::Seek;
    const float length = mpVoiceData->mLength;
    const bool streamed = (flags & SoundData::kFlagAlwaysStream) != 0 ||
                          (length > kVoxStreamFromSeconds && (flags & SoundData::kFlagLoadWhole) == 0);
    {
        std::lock_guard<std::mutex> lock(GetRawVoiceLock());
        sVoxHandOver = this;
    }
    const bool created = CreateLibrarySound("SoundDataVoxImpl::Open", name, kVoxCreateMode, info, streamed);
    {
        std::lock_guard<std::mutex> lock(GetRawVoiceLock());
        sVoxHandOver = nullptr;
    }
    if (created)
        mpSound->setLoopCount(length > kVoxStreamFromSeconds ? -1 : 0);
}
