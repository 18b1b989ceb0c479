#pragma once

#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

#include <cstdint>

// The header of an audio data file: a meta stream holding one AudioData, followed to the end of
// the file by the compressed payload that the sound layer plays. The header records the file
// name, the length and the payload's wave format; reading it also notes where the payload lies.
//
// Registered on first use. Copies copy every field.
class AudioData {
public:
    // The payload's format, in the fields of the platform's wave-format record.
    struct WaveFormat {
        std::uint16_t mFormatTag = 0;
        std::uint16_t mChannels = 0;
        std::uint32_t mSamplesPerSec = 0;
        std::uint32_t mAvgBytesPerSec = 0;
        std::uint16_t mBlockAlign = 0;
        std::uint16_t mBitsPerSample = 0;
        std::uint16_t mExtraSize = 0; // not stored
        bool operator==(const WaveFormat&) const = default;
    };

    // The extra size a read header always reports.
    static constexpr std::uint16_t kExtraSizeOnRead = 18;

    AudioData() = default;
    virtual ~AudioData() = default;

    static void RegisterMetaClass(MetaClassDescription* description);

    // Operation eMetaOpSerialize (user data: the MetaStream). The default walk (mFilename, mLength), then the
    // channels (u16), bits per sample (u16), samples per second (u32), average bytes per second
    // (u32), block align (u16), format tag (u16) and two u32 written as 0 and skipped when read.
    // Reading first clears the format and sets the extra size to 18, and afterwards records the
    // stream's full name and where the payload begins: right after the object, or in a
    // block-transformed file at the next block boundary, since a block the payload shared with
    // the header would be read transformed. 1 when the walk succeeded and the stream did not
    // fail.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    // Operation eMetaOpReserved29 (no user data): writes the file the header was read from anew, this header
    // followed by the file's payload. The new file is built beside it and put in its place in
    // one step, so a failure leaves the old file whole; the file's access is made writable
    // during the rewrite and restored afterwards. The header is padded to whole blocks, so the
    // payload follows it untransformed. On success the payload offset and size describe the new
    // file. 0 with a console line when the file cannot be found, read or written.
    static MetaOpResult MetaOperation_RewriteFile(void* object, MetaClassDescription* description,
                                                  MetaMemberDescription* member, void* userData);

    String mFilename;
    float mLength = 0.0f; // seconds
    WaveFormat mFormat;
    String mStreamFileName;          // the full name of the file the header was read from
    std::int32_t mPayloadOffset = 0; // file position of the payload's first byte
    std::int32_t mPayloadSize = 0;   // the bytes from the payload offset to the end of the file
};
META_TYPE_NAME(AudioData, "class AudioData");
