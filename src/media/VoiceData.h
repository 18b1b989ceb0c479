#pragma once

#include "containers/DArray.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

class FileInterface;
class HandleObjectInfo;
struct SpeexBits;

// Samples one packet may give at most (and so the room a reader keeps for one).
inline constexpr int kVoiceMaxPacketSamples = 1024;

// What one reader of a voice keeps between reads: the codec's bit buffer and decoder state, the
// packet it decoded last and that packet's samples. The codec's state carries what came before
// into every packet (a held vowel for seconds), so a packet sounds as recorded only after every
// packet before it: reads go forward through the packets, and one that goes back starts the
// decoder afresh at the first packet. Owned by one voice back end; used under the voice-data lock.
struct VoiceDecoder {
    VoiceDecoder() = default;
    VoiceDecoder(const VoiceDecoder&) = delete;
    VoiceDecoder& operator=(const VoiceDecoder&) = delete;
    ~VoiceDecoder() { Free(); }
    void Free();
    bool IsReady() const { return mpState != nullptr; }

    SpeexBits* mpBits = nullptr;
    void* mpState = nullptr;
    int mLastPacket = -1;
    std::int16_t mLastSamples[kVoiceMaxPacketSamples] = {}; // of mLastPacket
};

// The header of a voice file: a meta stream holding one VoiceData, followed by the speech
// packets (one codec frame each). Packet i runs from mPacketPositions[i] to the next start, the
// last to mAllPacketsSize. With mbEncrypted, every packet whose index is a multiple of
// kCipherPacketPeriod and whose length exceeds one cipher block is enciphered over its whole
// blocks under the default key.
//
// Packets are read from the file and decoded on demand, never held whole (except after Encrypt).
// Threads: every operation takes the voice-data lock (GetLock), so the main thread may query a
// voice while the sound library decodes it on its own thread.
class VoiceData {
public:
    static constexpr int kCipherPacketPeriod = 64;
    // A packet longer than this is damaged: the codec's frames are a few hundred bytes at most.
    static constexpr int kMaxPacketBytes = 4096;
    static constexpr int kMaxSampleRate = 192000;
    // Modes: narrowband, wideband, ultra-wideband.
    static constexpr int kModeCount = 3;

    VoiceData() = default;
    // Takes the stored members, the cache record, the file name and the packet offset; no packet
    // buffer and no packet file (it opens the file by name when it needs packets).
    VoiceData(const VoiceData& other);
    VoiceData& operator=(const VoiceData&) = delete;
    // Closes the packet file and frees the packet buffer.
    virtual ~VoiceData();

    static void RegisterMetaClass(MetaClassDescription* description);

    // Every voice object and its readers' decoders. Taken after the raw-voice lock of the
    // library's callbacks and before any file's or archive's lock.
    static std::recursive_mutex& GetLock();

    // Sets up decoder for this voice: mode mMode with the perceptual enhancer on; mPacketSamples
    // becomes the decoder's frame size and the decoder runs at mSampleRate. Opens the packet
    // file by name when none is open. False, with a console line, for a mode or rate out of range.
    bool InitDecoder(VoiceDecoder& decoder);
    // Decodes one packet into out (room for mPacketSamples samples), going on from the decoder's
    // state as it stands (the reads below keep packets in order); the bytes written
    // (mPacketSamples x 2), or 0 when the index, the file or the decoder fails (then out is
    // silence and the console says "Failed to decode <file>").
    int DecodePacket(VoiceDecoder& decoder, int index, std::int16_t* out);
    // Fills bytes of out with the samples from start seconds for duration seconds, the rest with
    // silence (reads past the last packet give silence). Never writes past bytes. Answers 0.
    // Every sample is what decoding the packets in order from the first gives, wherever the read
    // starts: a read ahead decodes the packets it skips, one that goes back decodes again from
    // the first packet, and one inside the packet decoded last decodes nothing.
    int DecodeRange(VoiceDecoder& decoder, double start, double duration, void* out, std::uint32_t bytes);
    // The same range in bytes of the raw 16-bit sample file the library reads: bytes from byte
    // position on. Exact for any position (seconds are not).
    void DecodeBytes(VoiceDecoder& decoder, std::uint32_t position, void* out, std::uint32_t bytes);

    // A tool step: reads every packet into a packet buffer, enciphers the packets a reader
    // deciphers and sets mbEncrypted, so that a rewrite stores the enciphered form. Nothing when
    // already enciphered; false with a console line when the packets cannot be read.
    bool Encrypt();

    // Bytes of the raw sample file the library sees: truncate(rate x length x 2); 0 for a
    // length or rate that is negative or gives more than 2 GiB.
    std::uint32_t GetRawFileSize() const;
    int GetPacketCount() const { return mPacketPositions.GetSize(); }
    // Packets decoded by every voice since start.
    static std::uint64_t GetDecodeCount();

    // Operation eMetaOpSerialize (user data: the MetaStream). The default walk of the stored
    // members. Reading also records the file name and where the packets begin, takes a
    // duplicate of the stream's file when its kind gives one, and checks the packet table: a
    // count or a size the file cannot hold, positions out of order or out of the packet bytes
    // fail the stream with one console line. Writing stores the header only; the packets follow
    // it through the rewrite (a block-form stream would transform them).
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    // Operation eMetaOpReserved29: writes the file anew, this header followed by the packet
    // buffer (after Encrypt) or else the file's own packets, beside the old file and then in its
    // place; the access is made writable meanwhile and restored. 0 with a console line on failure.
    static MetaOpResult MetaOperation_RewriteFile(void* object, MetaClassDescription* description,
                                                  MetaMemberDescription* member, void* userData);

    bool mbEncrypted = false;
    float mLength = 0.0f; // seconds
    std::int32_t mAllPacketsSize = 0;
    std::int32_t mPacketSamples = 0;
    std::int32_t mSampleRate = 0;
    std::int32_t mMode = 0;
    DArray<std::int32_t> mPacketPositions;

    HandleObjectInfo* mpCacheRecord = nullptr;
    String mFileName;                   // full name of the file the header was read from
    std::int32_t mPacketDataOffset = 0; // file position of the first packet byte

private:
    // The packet's bounds; false for an index out of range.
    bool GetPacketRange(int index, std::int32_t& start, std::int32_t& length) const;
    // Bytes [startByte, endByte) of the raw sample file into out, the rest of its bytes silence.
    void DecodeSpan(VoiceDecoder& decoder, std::uint64_t startByte, std::uint64_t endByte, void* out,
                    std::uint32_t bytes);
    // The codec's state for mMode made anew (the enhancer on, at mSampleRate); its frame size, 0
    // when it cannot be made.
    int StartCodec(VoiceDecoder& decoder) const;
    // The samples of packet index as recorded (see DecodeRange), kept in decoder; null without a
    // decoder or for an index out of range.
    const std::int16_t* PacketSamples(VoiceDecoder& decoder, int index);
    bool OpenPacketFile();
    bool ReadPacketBytes(std::int32_t start, std::int32_t length, std::uint8_t* out);
    void Decipher(int index, std::uint8_t* bytes, std::int32_t length, bool encipher) const;

    std::uint8_t* mpPacketBuffer = nullptr; // set only by Encrypt
    FileInterface* mpPacketFile = nullptr;
};
META_TYPE_NAME(VoiceData, "class VoiceData");
