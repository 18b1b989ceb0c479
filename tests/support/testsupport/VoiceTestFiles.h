#pragma once

#include "files/Blowfish.h"
#include "media/PayloadFile.h"
#include "media/VoiceData.h"
#include "meta/MetaClassDescription_Typed.h"
#include "testsupport/MemoryFileSystem.h"

#include <speex/speex.h>
#include <speex/speex_bits.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Voice files made at run time: speech packets encoded by the codec's own encoder, behind a
// header that the engine's writer stores. For the media suite and the fuzz seeds.
namespace VoiceTestFiles {

// Samples per packet of each mode (narrowband, wideband, ultra-wideband).
inline int FrameSamples(int mode) {
    return mode == 0 ? 160 : mode == 1 ? 320 : 640;
}

// A voice-like signal: two tones that glide, loud enough for the codec to keep.
inline std::vector<std::int16_t> Speech(int samples, int rate) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / rate;
        out[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(
            6000.0 * std::sin(2.0 * M_PI * (220.0 + 80.0 * t) * t) + 3000.0 * std::sin(2.0 * M_PI * 710.0 * t));
    }
    return out;
}

// One packet per frame of the mode; samples past the last whole frame are dropped.
inline std::vector<std::string> EncodePackets(int mode, const std::vector<std::int16_t>& samples, int quality = 8) {
    void* encoder = speex_encoder_init(speex_lib_get_mode(mode));
    speex_encoder_ctl(encoder, SPEEX_SET_QUALITY, &quality);
    int frame = 0;
    speex_encoder_ctl(encoder, SPEEX_GET_FRAME_SIZE, &frame);
    SpeexBits bits;
    speex_bits_init(&bits);
    std::vector<std::string> packets;
    std::vector<std::int16_t> input(static_cast<std::size_t>(frame));
    for (std::size_t at = 0; at + static_cast<std::size_t>(frame) <= samples.size(); at += frame) {
        input.assign(samples.begin() + static_cast<std::ptrdiff_t>(at),
                     samples.begin() + static_cast<std::ptrdiff_t>(at) + frame);
        speex_bits_reset(&bits);
        speex_encode_int(encoder, input.data(), &bits);
        char bytes[2048];
        const int length = speex_bits_write(&bits, bytes, sizeof(bytes));
        packets.emplace_back(bytes, static_cast<std::size_t>(length));
    }
    speex_bits_destroy(&bits);
    speex_encoder_destroy(encoder);
    return packets;
}

struct Voice {
    int mMode = 0;
    int mRate = 8000;
    float mLength = 0.0f;         // 0: the packets' own length
    int mStoredPacketSamples = 0; // what the header claims (decoders replace it)
    bool mbEncrypted = false;
    std::vector<std::string> mPackets;
};

// Enciphers, as the engine's tool does, every 64th packet longer than one block over its
// whole blocks.
inline void EncipherPackets(std::vector<std::string>& packets) {
    Blowfish cipher;
    cipher.InitDefaultKey();
    for (std::size_t i = 0; i < packets.size(); i += 64) {
        std::string& packet = packets[i];
        if (packet.size() > 8)
            cipher.Encrypt(packet.data(), packet.size() - packet.size() % 8);
    }
}

// The header of a voice (its packet table from the packets), filled in.
inline void FillHeader(VoiceData& data, const Voice& voice) {
    data.mbEncrypted = voice.mbEncrypted;
    data.mMode = voice.mMode;
    data.mSampleRate = voice.mRate;
    data.mPacketSamples = voice.mStoredPacketSamples;
    data.mLength = voice.mLength > 0.0f ? voice.mLength
                                        : static_cast<float>(voice.mPackets.size() * FrameSamples(voice.mMode)) /
                                              static_cast<float>(voice.mRate);
    std::int32_t at = 0;
    for (const std::string& packet : voice.mPackets) {
        data.mPacketPositions.Add(at);
        at += static_cast<std::int32_t>(packet.size());
    }
    data.mAllPacketsSize = at;
}

// A file of a header object as the engine's writer stores it (padded to whole blocks), then the
// payload. Empty when the header cannot be written.
template <class T> std::string PayloadFileBytes(T& header, MetaOperation serialize, const std::string& payload) {
    MemoryFileSystem files;
    if (!PayloadFile::WriteHeader(&header, GetMetaClassDescription<T>(), serialize, "mem/written.bin"))
        return std::string();
    return files.mFiles["written.bin"] + payload;
}

// The bytes of a voice file: its header, then the packets, enciphered when the voice says so.
// tamper may change the header first (damaged files).
template <class Tamper> std::string VoxFile(const Voice& voice, Tamper tamper) {
    std::vector<std::string> stored = voice.mPackets;
    if (voice.mbEncrypted)
        EncipherPackets(stored);
    std::string packets;
    for (const std::string& packet : stored)
        packets += packet;
    VoiceData data;
    FillHeader(data, voice);
    tamper(data);
    return PayloadFileBytes(data, &VoiceData::MetaOperation_Serialize, packets);
}
inline std::string VoxFile(const Voice& voice) {
    return VoxFile(voice, [](VoiceData&) {});
}

// What one decoder of the mode (enhancer on) makes of the packets at indices, in that order; it
// is reset before each index that does not follow the one before (a reader that jumps).
inline std::vector<std::int16_t> DecodeSequence(int mode, const std::vector<std::string>& packets,
                                                const std::vector<int>& indices) {
    void* decoder = speex_decoder_init(speex_lib_get_mode(mode));
    int enhance = 1;
    speex_decoder_ctl(decoder, SPEEX_SET_ENH, &enhance);
    SpeexBits bits;
    speex_bits_init(&bits);
    std::vector<std::int16_t> out;
    std::vector<std::int16_t> frame(static_cast<std::size_t>(FrameSamples(mode)));
    int last = -1;
    for (int index : indices) {
        if (index != last + 1)
            speex_decoder_ctl(decoder, SPEEX_RESET_STATE, nullptr);
        last = index;
        const std::string& packet = packets[static_cast<std::size_t>(index)];
        speex_bits_read_from(&bits, packet.data(), static_cast<int>(packet.size()));
        speex_decode_int(decoder, &bits, frame.data());
        out.insert(out.end(), frame.begin(), frame.end());
    }
    speex_bits_destroy(&bits);
    speex_decoder_destroy(decoder);
    return out;
}

// All packets, one after the other, by a fresh decoder.
inline std::vector<std::int16_t> DecodeAll(int mode, const std::vector<std::string>& packets) {
    std::vector<int> indices(packets.size());
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<int>(i);
    return DecodeSequence(mode, packets, indices);
}

} // namespace VoiceTestFiles
