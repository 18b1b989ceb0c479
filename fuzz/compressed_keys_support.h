#pragma once

// Loading compressed animation tracks from fuzz input as an animation loads them: the bytes are
// the body of a meta stream (whose class table lists the layouts element types walk) read by the
// track's Serialize with a load context over a data buffer. The first input byte chooses the
// track kind, the second how large the data buffer is (none, small, large) and whether the track
// is additive; the rest is the track's stored form.
#include "animation/AnimationLoadContext.h"
#include "animation/AnimationValueInterfaceBase.h"
#include "animation/Z4VertexSampleDataBase.h"
#include "core/math/Color.h"
#include "meta/ColorType.h"
#include "meta/Meta.h"
#include "meta/MetaHooks.h"
#include "meta/MetaStream.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/MemoryFileSystem.h"
#include "testsupport/StreamTestFiles.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace CompressedKeysFuzz {

struct Input {
    std::uint8_t mKind = 0;
    std::uint8_t mOptions = 0;
    std::string mBody;
};

inline Input Split(const uint8_t* data, size_t size) {
    Input input;
    if (size > 0)
        input.mKind = data[0];
    if (size > 1)
        input.mOptions = data[1];
    if (size > 2)
        input.mBody.assign(reinterpret_cast<const char*>(data + 2), size - 2);
    return input;
}

// The stored bytes of a seed: kind, options, body.
inline std::string Seed(std::uint8_t kind, std::uint8_t options, const std::string& body) {
    return std::string{static_cast<char>(kind), static_cast<char>(options)} + body;
}

// Keeps the memory file system and every data buffer for as long as the tracks that borrow them.
class Loader {
public:
    Loader() {
        static HintedMemoryFileSystem* fileSystem = [] {
            RegisterMetaTypes();
            return new HintedMemoryFileSystem();
        }();
        mpFiles = fileSystem;
    }

    MetaOpResult Load(AnimationValueInterfaceBase& value, const Input& input) {
        static const std::vector<StreamClass> classes = {
            CurrentClass(GetMetaClassDescription<Color>()),
            CurrentClass(GetMetaClassDescription<Z4VertexSampleDataBase>())};
        mpFiles->mFiles["in.bin"] = StreamFile(classes, input.mBody);
        MetaStream stream;
        if (!stream.Open("in.bin", MetaStream::eModeRead))
            std::abort();
        const std::uint32_t sizes[4] = {0, 64, 4096, 1u << 17};
        const std::uint32_t size = sizes[input.mOptions & 3];
        mBuffers.emplace_back(size);
        AnimationLoadContext context(stream, size != 0 ? mBuffers.back().data() : nullptr, size);
        if ((input.mOptions & 4) != 0)
            value.mFlags |= AnimationValueInterfaceBase::kValueAdditive;
        return value.Serialize(context, 0);
    }

private:
    HintedMemoryFileSystem* mpFiles = nullptr;
    std::vector<std::vector<std::uint8_t>> mBuffers;
};

// Times forward, back, at the ends and beyond them.
inline const std::vector<float>& Times() {
    static const std::vector<float> times = {
        0.0f, 0.02f, 0.5f, 1.0f, 3.25f, 1.5f, 100.0f,
        0.1f, -1.0f, 2.0f, 1e9f, -1e9f, 7.5f, std::numeric_limits<float>::quiet_NaN(),
        0.7f, 40.0f, 0.0f};
    return times;
}

} // namespace CompressedKeysFuzz
