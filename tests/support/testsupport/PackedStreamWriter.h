#pragma once

// A small encoder of the packed animation key streams (time tracks, Vector3 / Quaternion /
// Transform and phoneme keys, vertex frames), written from their bit tables for round trips and
// fuzz seeds: it shares no code with the decoders. Each encoder quantises against the values a reader will
// rebuild (closed loop), so every decoded value lies within one quantisation step of its input.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Bits appended from the least significant bit of each byte on.
class BitWriter {
public:
    void Put(std::uint64_t value, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i, ++mBits) {
            if (mBits % 8 == 0)
                mBytes.push_back(0);
            if ((value >> i) & 1u)
                mBytes.back() = static_cast<char>(mBytes.back() | (1 << (mBits % 8)));
        }
    }
    void PutFloat(float value) {
        std::uint32_t raw = 0;
        std::memcpy(&raw, &value, 4);
        Put(raw, 32);
    }
    const std::string& Bytes() const { return mBytes; }
    std::size_t BitCount() const { return mBits; }

private:
    std::string mBytes;
    std::size_t mBits = 0;
};

namespace PackedTest {

inline double Mask(std::uint32_t bits) {
    return std::ldexp(1.0, static_cast<int>(bits)) - 1.0;
}

// The code of width bits nearest to value on the grid -scale + 2 scale code / mask.
inline std::uint32_t SignedCode(float value, float scale, std::uint32_t width) {
    if (width == 0 || scale <= 0.0f)
        return 0;
    const double mask = Mask(width);
    double code = std::round((static_cast<double>(value) + scale) / (2.0 * scale) * mask);
    if (code < 0.0)
        code = 0.0;
    if (code > mask)
        code = mask;
    return static_cast<std::uint32_t>(code);
}
// The value a reader rebuilds from such a code, in single precision.
inline float SignedValue(std::uint32_t code, float scale, std::uint32_t width) {
    if (width == 0)
        return 0.0f;
    return -scale + 2.0f * scale * static_cast<float>(code) / static_cast<float>(Mask(width));
}
// Half the grid spacing of signed codes: the most a closed-loop value is off.
inline float SignedHalfStep(float scale, std::uint32_t width) {
    return static_cast<float>(scale / Mask(width));
}

// A time-key track. Steps are coded in blocks of keysPerBlock keys with width-bit codes and a
// raw float scale (scale index 7), as changes of the step when delta is set. Each block's scale
// is the smallest tried that codes every key without clipping.
struct TimeTrackOptions {
    std::uint32_t mWidth = 7;
    std::uint32_t mKeysPerBlock = 4;
    bool mbDelta = false;
};

struct EncodedTimes {
    std::string mBytes;
    std::vector<float> mDecoded;   // the times a reader rebuilds
    std::vector<float> mTolerance; // per key: half the code spacing of its block
};

inline EncodedTimes EncodeTimeTrack(const std::vector<float>& times, const TimeTrackOptions& options) {
    EncodedTimes out;
    BitWriter w;
    w.Put(3, 3);                       // width size: widths up to 7
    w.Put(8 - 1, 3);                   // count size - 1: 8-bit block key counts
    w.Put(0, 4);                       // scale size (unused with raw scales)
    w.Put(7, 3);                       // scale index 7: raw float scales
    float decodedTime = -1.0f / 30.0f; // the reader's running time
    float decodedStep = 1.0f / 30.0f;  // and step
    const double mask = Mask(options.mWidth);
    for (std::size_t first = 0; first < times.size(); first += options.mKeysPerBlock) {
        const std::size_t end = std::min(times.size(), first + options.mKeysPerBlock);
        // Codes of the block at scale, with the reader's time and step after it; false on clipping.
        auto code = [&](float scale, std::vector<std::uint32_t>& codes, float& time, float& step) {
            codes.clear();
            bool clipped = false;
            for (std::size_t k = first; k < end; ++k) {
                const float wanted = times[k] - time;
                double c = options.mbDelta
                               ? std::round((static_cast<double>(wanted - step) + scale) / (2.0 * scale) * mask)
                               : std::round(static_cast<double>(wanted) / scale * mask);
                clipped = clipped || c < 0.0 || c > mask;
                c = std::min(std::max(c, 0.0), mask);
                const float f = static_cast<float>(c) / static_cast<float>(mask);
                const float v = options.mbDelta ? -scale + 2.0f * scale * f : scale * f;
                step = options.mbDelta ? step + v : v;
                time = time + step;
                codes.push_back(static_cast<std::uint32_t>(c));
            }
            return !clipped;
        };
        float scale = 0.01f;
        std::vector<std::uint32_t> codes;
        float time = decodedTime;
        float step = decodedStep;
        while (true) {
            time = decodedTime;
            step = decodedStep;
            if (code(scale, codes, time, step) || scale > 1e6f)
                break;
            scale *= 1.5f;
        }
        w.Put(options.mbDelta ? 1 : 0, 1);
        w.Put(options.mWidth, 3);
        w.Put(end - first == 256 ? 0 : end - first, 8);
        w.PutFloat(scale);
        // Replay to record what the reader sees per key.
        float replayTime = decodedTime;
        float replayStep = decodedStep;
        for (std::size_t k = first; k < end; ++k) {
            const std::uint32_t c = codes[k - first];
            w.Put(c, options.mWidth);
            const float f = static_cast<float>(c) / static_cast<float>(mask);
            const float v = options.mbDelta ? -scale + 2.0f * scale * f : scale * f;
            replayStep = options.mbDelta ? replayStep + v : v;
            replayTime = replayTime + replayStep;
            out.mDecoded.push_back(replayTime);
            out.mTolerance.push_back(static_cast<float>((options.mbDelta ? scale : scale / 2.0) / mask) * 1.001f +
                                     1e-5f);
        }
        decodedTime = time;
        decodedStep = step;
    }
    out.mBytes = w.Bytes();
    return out;
}

// The stored form of a packed stream: an 8-bit count, or 0xFF and a 16-bit count.
inline std::string StoredStream(const std::string& bytes) {
    std::string out;
    if (bytes.size() < 0xFF) {
        out.push_back(static_cast<char>(bytes.size()));
    } else {
        out.push_back(static_cast<char>(0xFF));
        out.push_back(static_cast<char>(bytes.size() & 0xFF));
        out.push_back(static_cast<char>(bytes.size() >> 8));
    }
    return out + bytes;
}

// A Vector3, Quaternion or Transform stream of components-wide keys (component values in the
// order the stream stores them). Blocks of keysPerBlock keys share width bits per component and a
// raw float scale; keys are first differences, or second differences with delta. Quaternion
// components (the first four of seven, or all four) are normalised after each key as the reader
// does, with the identity before the first key.
struct KeyStreamOptions {
    std::uint32_t mWidth = 12;
    std::uint32_t mKeysPerBlock = 5;
    bool mbDelta = false;
    std::uint32_t mDefaultTangent = 1;         // stored form: knot
    std::vector<std::uint32_t> mBlockTangents; // one per block: carried in the block headers
};

struct EncodedKeys {
    std::string mBytes;
    std::vector<std::vector<float>> mDecoded; // what a reader rebuilds
    float mHalfStep = 0.0f;                   // the largest SignedHalfStep of any block
};

inline void NormalizeQuaternionPart(std::vector<float>& key, int quaternionComponents) {
    if (quaternionComponents == 0)
        return;
    double sum = 0.0;
    for (int i = 0; i < 4; ++i)
        sum += static_cast<double>(key[i]) * key[i];
    const float length = static_cast<float>(std::sqrt(sum));
    if (length < 1e-20f) {
        key[0] = key[1] = key[2] = 0.0f;
        key[3] = 1.0f;
        return;
    }
    const float inverse = 1.0f / length;
    for (int i = 0; i < 4; ++i)
        key[i] *= inverse;
}

// quaternionComponents: 0 for Vector3, 4 when the first four components form a rotation.
inline EncodedKeys EncodeKeyStream(const std::vector<std::vector<float>>& keys, int components,
                                   int quaternionComponents, const KeyStreamOptions& options) {
    EncodedKeys out;
    BitWriter w;
    const bool tangents = !options.mBlockTangents.empty();
    w.Put(keys.size(), 14);
    for (int i = 0; i < components; ++i)
        w.Put(4, 3); // width sizes: widths up to 15 bits
    w.Put(0, 4);     // scale size
    w.Put(15, 4);    // scale index 15: raw float scales
    w.Put(8 - 1, 3); // count size - 1
    w.Put(options.mDefaultTangent, 2);
    w.Put(tangents ? 1 : 0, 1);
    std::vector<float> previous(components, 0.0f);
    if (quaternionComponents != 0)
        previous[3] = 1.0f;
    std::vector<float> running(components, 0.0f);
    std::size_t block = 0;
    for (std::size_t first = 0; first < keys.size(); first += options.mKeysPerBlock, ++block) {
        const std::size_t end = std::min(keys.size(), first + options.mKeysPerBlock);
        // The block coded at scale: codes, decoded keys, the state after it; false on clipping.
        struct Coded {
            std::vector<std::uint32_t> mCodes;
            std::vector<std::vector<float>> mKeys;
            std::vector<float> mPrevious, mRunning;
        };
        auto code = [&](float scale, Coded& coded) {
            coded = Coded{{}, {}, previous, running};
            bool clipped = false;
            for (std::size_t k = first; k < end; ++k) {
                std::vector<float> decoded = coded.mPrevious;
                for (int c = 0; c < components; ++c) {
                    const float wanted = keys[k][c] - coded.mPrevious[c];
                    const float change = options.mbDelta ? wanted - coded.mRunning[c] : wanted;
                    clipped = clipped || std::fabs(change) > scale;
                    const std::uint32_t codeValue = SignedCode(change, scale, options.mWidth);
                    const float value = SignedValue(codeValue, scale, options.mWidth);
                    coded.mRunning[c] = options.mbDelta ? coded.mRunning[c] + value : value;
                    decoded[c] = coded.mPrevious[c] + coded.mRunning[c];
                    coded.mCodes.push_back(codeValue);
                }
                NormalizeQuaternionPart(decoded, quaternionComponents);
                coded.mKeys.push_back(decoded);
                coded.mPrevious = decoded;
            }
            return !clipped;
        };
        float scale = 0.01f;
        Coded coded;
        while (!code(scale, coded) && scale < 1e6f)
            scale *= 1.5f;
        out.mHalfStep = std::max(out.mHalfStep, SignedHalfStep(scale, options.mWidth));
        w.Put(options.mbDelta ? 1 : 0, 1);
        for (int c = 0; c < components; ++c)
            w.Put(options.mWidth, 4);
        w.Put(end - first, 8);
        w.PutFloat(scale);
        if (tangents)
            w.Put(options.mBlockTangents[block % options.mBlockTangents.size()], 2);
        for (std::uint32_t c : coded.mCodes)
            w.Put(c, options.mWidth);
        for (const std::vector<float>& key : coded.mKeys)
            out.mDecoded.push_back(key);
        previous = coded.mPrevious;
        running = coded.mRunning;
    }
    out.mBytes = w.Bytes();
    return out;
}

// A phoneme key as the tables store it: phoneme index, fade-in, hold, fade-out, contribution.
struct PhonemeKeyData {
    std::uint32_t mIndex;
    float mFadeIn, mHold, mFadeOut, mContribution;
};

// Blocks of keysPerBlock keys with 10-bit codes of every field and a raw scale that covers the
// block's times.
inline std::string EncodePhonemeStream(const std::vector<PhonemeKeyData>& keys, std::uint32_t keysPerBlock,
                                       std::vector<PhonemeKeyData>* decoded) {
    const std::uint32_t width = 10;
    const double mask = Mask(width);
    BitWriter w;
    w.Put(keys.size(), 14);
    for (int i = 0; i < 4; ++i)
        w.Put(4, 3); // width sizes
    w.Put(8 - 1, 3); // count size - 1
    w.Put(4, 3);     // phoneme index size
    for (std::size_t first = 0; first < keys.size(); first += keysPerBlock) {
        const std::size_t end = std::min(keys.size(), first + keysPerBlock);
        float scale = 0.01f;
        for (std::size_t k = first; k < end; ++k)
            scale = std::max({scale, keys[k].mFadeIn, keys[k].mHold, keys[k].mFadeOut});
        for (int i = 0; i < 4; ++i)
            w.Put(width, 4);
        w.Put(end - first, 8);
        w.PutFloat(scale);
        for (std::size_t k = first; k < end; ++k) {
            const PhonemeKeyData& key = keys[k];
            auto code = [&](float value, float range) {
                return static_cast<std::uint32_t>(std::min(mask, std::max(0.0, std::round(value / range * mask))));
            };
            const std::uint32_t codes[4] = {code(key.mFadeIn, scale), code(key.mHold, scale), code(key.mFadeOut, scale),
                                            code(key.mContribution, 1.0f)};
            w.Put(key.mIndex, 4);
            for (std::uint32_t c : codes)
                w.Put(c, width);
            if (decoded != nullptr) {
                const float m = static_cast<float>(mask);
                decoded->push_back({key.mIndex, scale * static_cast<float>(codes[0]) / m,
                                    scale * static_cast<float>(codes[1]) / m, scale * static_cast<float>(codes[2]) / m,
                                    static_cast<float>(codes[3]) / m});
            }
        }
    }
    return w.Bytes();
}

} // namespace PackedTest

namespace PackedTest {

// Frames of vertex positions or normals: runs of runLength vertices with raw float scales (or,
// with quantisedScales, codes of 6 bits over the range [0, 8]), component widths of width bits.
struct FrameOptions {
    std::uint32_t mWidth = 12;
    std::uint32_t mRunLength = 7;
    bool mbQuantisedScales = false;
};

using Frame = std::vector<std::array<float, 3>>;

// The run scale a reader rebuilds from a code of bits over [lo, hi].
inline float RangeValue(std::uint32_t code, std::uint32_t bits, float lo, float hi) {
    const double mask = Mask(bits);
    if (code == static_cast<std::uint32_t>(mask))
        return hi;
    if (code == 0)
        return lo;
    return std::min(hi, std::max(lo, lo + (hi - lo) * static_cast<float>(code) / static_cast<float>(mask)));
}

// Writes frames one after another into w: frame 0 absolute, the others from the frame before as
// the reader holds it. components: 3 for positions, 2 angles for absolute normals. Returns the
// frames the reader rebuilds; halfStep receives the largest half code spacing of any run.
inline std::vector<Frame> EncodeFrames(BitWriter& w, const std::vector<Frame>& frames, bool normals,
                                       const FrameOptions& options, float& halfStep) {
    constexpr float kLo = 0.0f;
    constexpr float kHi = 8.0f;
    constexpr std::uint32_t kScaleBits = 6;
    std::vector<Frame> decoded;
    halfStep = 0.0f;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const bool absolute = f == 0;
        const int components = normals && absolute ? 2 : 3;
        const Frame& target = frames[f];
        Frame out(target.size());
        w.Put(kScaleBits, 4);
        for (int c = 0; c < components; ++c)
            w.Put(4, 3);
        w.Put(8, 4); // run lengths of 8 bits
        w.PutFloat(kLo);
        w.PutFloat(kHi);
        // Running state of the reader.
        std::array<float, 3> previous = {0.0f, 0.0f, 0.0f}; // absolute positions; normal angles
        std::array<float, 3> lastSource = {0.0f, 0.0f, 0.0f};
        std::array<float, 3> lastOutput = {0.0f, 0.0f, 0.0f};
        for (std::size_t first = 0; first < target.size(); first += options.mRunLength) {
            const std::size_t end = std::min(target.size(), first + options.mRunLength);
            // One run coded at scale into bits (a writer of its own); false on clipping.
            struct Coded {
                BitWriter mBits;
                Frame mOut;
                std::array<float, 3> mPrevious, mLastSource, mLastOutput;
            };
            auto code = [&](float scale, Coded& coded) {
                coded = Coded{{}, {}, previous, lastSource, lastOutput};
                bool clipped = false;
                auto put = [&](float change) {
                    clipped = clipped || std::fabs(change) > scale;
                    const std::uint32_t c = SignedCode(change, scale, options.mWidth);
                    coded.mBits.Put(c, options.mWidth);
                    return SignedValue(c, scale, options.mWidth);
                };
                for (std::size_t v = first; v < end; ++v) {
                    const std::array<float, 3>& t = target[v];
                    std::array<float, 3> result{};
                    if (absolute && !normals) {
                        const std::array<float, 3> before = v > 0 ? target[v - 1] : std::array<float, 3>{};
                        if (t == before) {
                            coded.mBits.Put(1, 1);
                        } else {
                            coded.mBits.Put(0, 1);
                            for (int c = 0; c < 3; ++c)
                                coded.mPrevious[c] = coded.mPrevious[c] + put(t[c] - coded.mPrevious[c]);
                        }
                        result = coded.mPrevious;
                    } else if (absolute) {
                        const float azimuth = std::atan2(t[1], t[0]);
                        const float polar = std::acos(std::min(1.0f, std::max(-1.0f, t[2])));
                        coded.mPrevious[0] += put(azimuth - coded.mPrevious[0]);
                        coded.mPrevious[1] += put(polar - coded.mPrevious[1]);
                        const float s = std::sin(coded.mPrevious[1]);
                        result = {std::cos(coded.mPrevious[0]) * s, std::sin(coded.mPrevious[0]) * s,
                                  std::cos(coded.mPrevious[1])};
                    } else {
                        const std::array<float, 3>& source = decoded.back()[v];
                        const float dx = source[0] - coded.mLastSource[0];
                        const float dy = source[1] - coded.mLastSource[1];
                        const float dz = source[2] - coded.mLastSource[2];
                        if (!normals && dx * dx + dy * dy + dz * dz < 1e-8f) {
                            result = coded.mLastOutput;
                        } else {
                            for (int c = 0; c < 3; ++c)
                                result[c] = source[c] + put(t[c] - source[c]);
                            if (normals) {
                                const float length =
                                    std::sqrt(result[0] * result[0] + result[1] * result[1] + result[2] * result[2]);
                                if (!(length < 1e-20f))
                                    result = {result[0] / length, result[1] / length, result[2] / length};
                            }
                            coded.mLastOutput = result;
                            coded.mLastSource = source;
                        }
                    }
                    coded.mOut.push_back(result);
                }
                return !clipped;
            };
            float scale = 0.01f;
            std::uint32_t scaleCode = 0;
            Coded coded;
            while (true) {
                if (options.mbQuantisedScales) {
                    // The smallest range code at or above the scale wanted.
                    scaleCode = 0;
                    while (scaleCode < 63 && RangeValue(scaleCode, kScaleBits, kLo, kHi) < scale)
                        ++scaleCode;
                    scale = RangeValue(scaleCode, kScaleBits, kLo, kHi);
                }
                if (code(scale, coded) || scale > 1e6f)
                    break;
                scale *= 1.5f;
            }
            halfStep = std::max(halfStep, SignedHalfStep(scale, options.mWidth));
            if (options.mbQuantisedScales) {
                w.Put(1, 1);
                w.Put(scaleCode, kScaleBits);
            } else {
                w.Put(0, 1);
                w.PutFloat(scale);
            }
            for (int c = 0; c < components; ++c)
                w.Put(options.mWidth, 4);
            w.Put(end - first, 8);
            for (std::size_t bit = 0; bit < coded.mBits.BitCount(); ++bit)
                w.Put((static_cast<unsigned char>(coded.mBits.Bytes()[bit / 8]) >> (bit % 8)) & 1u, 1);
            for (std::size_t v = first; v < end; ++v)
                out[v] = coded.mOut[v - first];
            previous = coded.mPrevious;
            lastSource = coded.mLastSource;
            lastOutput = coded.mLastOutput;
        }
        decoded.push_back(out);
    }
    return decoded;
}

} // namespace PackedTest
