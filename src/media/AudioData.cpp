#include "media/AudioData.h"

#include "core/Console.h"
#include "media/PayloadFile.h"
#include "media/SoundData.h"
#include "media/SoundSystem.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

#include <cstdint>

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
        const std::uint32_t start = PayloadFile::PayloadStart(*stream);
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
    std::int32_t offset = 0;
    std::int32_t size = 0;
    if (!PayloadFile::Rewrite("AudioData::MetaOperation_RewriteFile", data, description, &MetaOperation_Serialize,
                              data->mStreamFileName, data->mPayloadOffset, nullptr, 0, offset, size))
        return eMetaOp_Fail;
    data->mPayloadOffset = offset;
    data->mPayloadSize = size;
    return eMetaOp_Succeed;
}

// SoundDataAudImpl ---------------------------------------------------------------------------

namespace {

// The size the library's create-info record has in the engine's build.
constexpr int kAudCreateInfoSize = 112;
// Longer sounds take the channel's loop count; shorter ones play once.
constexpr std::uint32_t kAudLoopingFromMs = 500;

} // namespace

SoundDataAudImpl::~SoundDataAudImpl() {
    Close();
    GetMetaClassDescription<AudioData>()->Delete(mpAudioData);
}

void SoundDataAudImpl::Open(const String& name, std::uint32_t flags) {
    Close();
    // Each file's own header: the recorded name makes headers differ in length, so one file's
    // payload offset would be wrong for the next.
    MetaClassDescription* description = GetMetaClassDescription<AudioData>();
    description->Delete(mpAudioData);
    mpAudioData = static_cast<AudioData*>(LoadPrivate(description, name));
    if (mpAudioData == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "SoundDataAudImpl::Open: Failed to create %s\n", name.c_str());
        return;
    }
    Audio::CreateSoundExInfo info;
    info.cbsize = kAudCreateInfoSize;
    info.fileOffset = static_cast<std::uint32_t>(mpAudioData->mPayloadOffset);
    info.suggestedSoundType = Audio::eSoundTypeOggVorbis;
    const bool streamed = (flags & SoundData::kFlagAlwaysStream) != 0 || (flags & SoundData::kFlagLoadWhole) == 0;
    if (!CreateLibrarySound("SoundDataAudImpl::Open", name, Audio::eModeSoftware | Audio::eModeLowMem, info, streamed))
        return;
    std::uint32_t length = 0;
    mpSound->getLength(&length, Audio::eTimeUnitMs);
    mpSound->setLoopCount(length > kAudLoopingFromMs ? -1 : 0);
}
