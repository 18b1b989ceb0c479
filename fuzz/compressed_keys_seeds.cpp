// Writes the seeds of the packed_keys, vertex_keys and generic_keys targets into
// <corpus>/<target>/, from the tests' encoder of packed streams: tracks of each kind as written,
// cut short, and with the stored forms' edge cases.
#include "compressed_keys_support.h"
#include "seed_files.h"
#include "testsupport/PackedStreamWriter.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using Seeds = std::vector<std::pair<std::string, std::string>>;
using CompressedKeysFuzz::Seed;

std::string LE16(std::uint32_t value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::vector<float> Times(std::size_t count) {
    std::vector<float> times;
    for (std::size_t i = 0; i < count; ++i)
        times.push_back(0.3f * static_cast<float>(i) + (i % 3 == 0 ? 0.05f : 0.0f));
    return times;
}

Seeds PackedKeySeeds() {
    Seeds seeds;
    const int components[3] = {3, 4, 7};
    for (int kind = 0; kind < 3; ++kind) {
        std::vector<std::vector<float>> keys;
        for (int k = 0; k < 12; ++k) {
            std::vector<float> key;
            for (int c = 0; c < components[kind]; ++c)
                key.push_back(0.1f * static_cast<float>((k * 7 + c * 3) % 11) - 0.4f + (c == 3 ? 1.0f : 0.0f));
            keys.push_back(key);
        }
        PackedTest::KeyStreamOptions options;
        options.mbDelta = kind == 1;
        options.mBlockTangents = kind == 2 ? std::vector<std::uint32_t>{2, 3, 0} : std::vector<std::uint32_t>{};
        const PackedTest::EncodedKeys encoded =
            PackedTest::EncodeKeyStream(keys, components[kind], kind == 0 ? 0 : 4, options);
        PackedTest::TimeTrackOptions timeOptions;
        timeOptions.mbDelta = kind != 0;
        const std::string times = PackedTest::EncodeTimeTrack(Times(12), timeOptions).mBytes;
        const std::string whole = PackedTest::StoredStream(encoded.mBytes) + PackedTest::StoredStream(times);
        const std::string name = std::to_string(kind);
        seeds.emplace_back("pose" + name, Seed(static_cast<std::uint8_t>(kind), 3, whole));
        seeds.emplace_back("pose" + name + "_cut",
                           Seed(static_cast<std::uint8_t>(kind), 2,
                                PackedTest::StoredStream(encoded.mBytes.substr(0, encoded.mBytes.size() / 2)) +
                                    PackedTest::StoredStream(times.substr(0, 3))));
        seeds.emplace_back("pose" + name + "_nobuffer_additive", Seed(static_cast<std::uint8_t>(kind), 4, whole));
    }
    std::vector<PackedTest::PhonemeKeyData> phonemes;
    for (std::uint32_t k = 0; k < 9; ++k)
        phonemes.push_back({k % 13, 0.1f * static_cast<float>(k), 0.2f, 0.05f, 0.5f});
    const std::string values = PackedTest::EncodePhonemeStream(phonemes, 4, nullptr);
    seeds.emplace_back("phonemes",
                       Seed(3, 2,
                            PackedTest::StoredStream(values) +
                                PackedTest::StoredStream(PackedTest::EncodeTimeTrack(Times(9), {}).mBytes)));
    return seeds;
}

Seeds VertexKeySeeds() {
    Seeds seeds;
    for (int normals = 0; normals < 2; ++normals) {
        std::vector<PackedTest::Frame> frames;
        for (int f = 0; f < 4; ++f) {
            PackedTest::Frame frame;
            for (int v = 0; v < 9; ++v) {
                if (normals != 0)
                    frame.push_back({0.0f, 0.6f, 0.8f});
                else if (v % 4 == 3)
                    frame.push_back(frame.back());
                else
                    frame.push_back({0.1f * static_cast<float>(v + f), -0.2f * static_cast<float>(v), 1.0f});
            }
            frames.push_back(frame);
        }
        BitWriter w;
        float halfStep = 0.0f;
        PackedTest::FrameOptions options;
        options.mbQuantisedScales = normals != 0;
        PackedTest::EncodeFrames(w, frames, normals != 0, options, halfStep);
        const std::string times = PackedTest::StoredStream(PackedTest::EncodeTimeTrack(Times(4), {}).mBytes);
        const std::string body = LE16(static_cast<std::uint32_t>(w.Bytes().size())) + w.Bytes() + LE16(4) + LE16(9);
        const std::string name = normals != 0 ? "normals" : "positions";
        seeds.emplace_back(name, Seed(static_cast<std::uint8_t>(normals), 2, body + times));
        seeds.emplace_back(name + "_nobuffer", Seed(static_cast<std::uint8_t>(normals), 0, body + times));
        const std::string cut = w.Bytes().substr(0, w.Bytes().size() * 2 / 3);
        seeds.emplace_back(name + "_cut",
                           Seed(static_cast<std::uint8_t>(normals), 3,
                                LE16(static_cast<std::uint32_t>(cut.size())) + cut + LE16(4) + LE16(9) + times));
        // The frames alone, for the decoders.
        BitWriter single;
        PackedTest::EncodeFrames(single, {frames[0]}, normals != 0, options, halfStep);
        seeds.emplace_back(name + "_frame", Seed(static_cast<std::uint8_t>(normals != 0 ? 4 : 2), 9, single.Bytes()));
        seeds.emplace_back(name + "_delta", Seed(static_cast<std::uint8_t>(normals != 0 ? 5 : 3), 9, w.Bytes()));
        // Seven bytes of frames that claim 65535 vertices: no frame is whole, nothing is kept.
        seeds.emplace_back(name + "_huge", Seed(static_cast<std::uint8_t>(normals), 2,
                                                LE16(7) + w.Bytes().substr(0, 7) + LE16(4) + LE16(0xFFFF) + times));
    }
    return seeds;
}

Seeds GenericKeySeeds() {
    Seeds seeds;
    auto keys = [](const std::vector<std::string>& values, std::uint8_t codes) {
        std::string body = LE16(static_cast<std::uint32_t>(values.size()));
        for (std::size_t i = 0; i < values.size(); ++i)
            body += values[i] + F32(0.5f * static_cast<float>(i));
        return body + std::string((values.size() + 3) / 4, static_cast<char>(codes));
    };
    seeds.emplace_back("float", Seed(0, 2, keys({F32(1.0f), F32(-2.0f), F32(4.0f), F32(8.0f), F32(0.0f)}, 0xE4)));
    seeds.emplace_back("bool", Seed(1, 1, keys({"\x01", std::string(1, '\0'), "\x31"}, 0x55)));
    seeds.emplace_back("vector3", Seed(2, 3, keys({F32s({1, 2, 3}), F32s({4, 5, 6}), F32s({0, 0, 0})}, 0xAA)));
    seeds.emplace_back("quaternion", Seed(3, 6, keys({F32s({0, 0, 0, 1}), F32s({0.6f, 0, 0, 0.8f})}, 0x1B)));
    seeds.emplace_back("color", Seed(4, 2, keys({F32s({1, 0, 0, 1}), F32s({0, 1, 0, 0.5f})}, 0xFF)));
    seeds.emplace_back("string", Seed(5, 0, keys({Text("left"), Text("right"), Text("")}, 0x00)));
    const std::string block = LE32(2) + LE32(12) + F32s({0, 0, 0, 1, 1, 1});
    seeds.emplace_back("positions", Seed(6, 2, keys({block, block}, 0x55)));
    seeds.emplace_back("none", Seed(0, 2, LE16(0)));
    seeds.emplace_back("long_count", Seed(2, 1, LE16(60000) + F32s({1, 2, 3, 4})));
    return seeds;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    const std::pair<const char*, Seeds> targets[] = {
        {"packed_keys", PackedKeySeeds()}, {"vertex_keys", VertexKeySeeds()}, {"generic_keys", GenericKeySeeds()}};
    bool written = true;
    for (const auto& [target, seeds] : targets) {
        const std::string folder = root + "/" + target;
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        for (const auto& [name, bytes] : seeds)
            written &= WriteSeed(folder, name, bytes);
    }
    if (!written) {
        std::fprintf(stderr, "compressed_keys_seeds: cannot write into %s\n", root.c_str());
        return 1;
    }
    return 0;
}
