#pragma once

#include "animation/KeyframedValue.h"
#include "animation/Z4VertexBufferSample.h"
#include "animation/Z4VertexSampleDataBase.h"
#include "core/math/Vector3.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaHooks.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "meta/SerializedVersionInfo.h"
#include "meta/StreamTestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using PositionSample = Z4VertexBufferSample<Z4PositionSampleData, Z4HeapAllocator>;
using NormalSample = Z4VertexBufferSample<Z4NormalSampleData, Z4HeapAllocator>;
using KeyedPositions = KeyframedValue<PositionSample>;
using KeyedNormals = KeyframedValue<NormalSample>;

// A block of its own holding the vectors, referred to by the returned pointer alone.
inline Ptr<Z4VertexSampleDataBase> MakeBlock(std::initializer_list<Vector3> vectors) {
    Ptr<Z4VertexSampleDataBase> block(Z4VertexSampleDataBase::Create(Z4VertexSampleDataBase::GetHeapAllocator()));
    block->Resize(static_cast<std::int32_t>(vectors.size()));
    std::int32_t i = 0;
    for (const Vector3& v : vectors)
        block->SetVector(i++, v);
    return block;
}

template <class Sample> Sample MakeSample(std::initializer_list<Vector3> vectors) {
    Sample sample;
    sample.mpData = MakeBlock(vectors);
    return sample;
}

// The vectors of a block; empty for null.
inline std::vector<Vector3> Vectors(const Z4VertexSampleDataBase* block) {
    std::vector<Vector3> vectors;
    if (block == nullptr)
        return vectors;
    for (std::int32_t i = 0; i < block->mNumVerts; ++i)
        vectors.push_back(block->GetVector(i));
    return vectors;
}
inline std::vector<Vector3> Vectors(const Z4VertexBufferSampleBase& sample) {
    return Vectors(sample.mpData.Get());
}

inline void ExpectVectorsNear(const std::vector<Vector3>& actual, const std::vector<Vector3>& expected,
                              float tolerance = 1e-5f) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(actual[i].x, expected[i].x, tolerance);
        EXPECT_NEAR(actual[i].y, expected[i].y, tolerance);
        EXPECT_NEAR(actual[i].z, expected[i].z, tolerance);
    }
}

// Appends a key.
template <class T> void AddKey(KeyframedValue<T>& value, float time, std::int32_t tangentMode, const T& sample) {
    auto* key = value.mSamples.AddNewElement();
    key->mTime = time;
    key->mTangentMode = tangentMode;
    key->mValue = sample;
}

// Streams through a memory file system, as the engine writes and reads typed data files.
class AnimationStreams {
public:
    AnimationStreams() {
        SerializedVersionInfo::ClearCache();
        RegisterMetaTypes();
    }
    ~AnimationStreams() { SerializedVersionInfo::ClearCache(); }

    // Writes object with its type's operation 20 (or the default walk) to "out.bin" and answers
    // the operation's result; the file's class table and body are then in Written().
    template <class T> MetaOpResult Write(T& object) {
        MetaStream stream;
        EXPECT_TRUE(stream.Open("mem/out.bin", MetaStream::eModeWrite));
        const MetaOpResult result = Meta::PerformSerialize(&object, GetMetaClassDescription<T>(), nullptr, stream);
        EXPECT_TRUE(stream.Close());
        mWritten = ReadStreamFile("out.bin");
        return result;
    }
    const StreamContents& Written() const { return mWritten; }

    // Reads object from the file just written.
    template <class T> MetaOpResult ReadBack(T& object) { return ReadFile(object, mFileSystem.mFiles["out.bin"]); }
    // Reads object from a stream file made of the classes and body.
    template <class T> MetaOpResult Read(T& object, const std::vector<StreamClass>& classes, const std::string& body) {
        return ReadFile(object, StreamFile(classes, body));
    }

    std::uint32_t ErrorFlags() const { return mErrorFlags; }
    std::uint32_t BytesRead() const { return mBytesRead; }

private:
    template <class T> MetaOpResult ReadFile(T& object, const std::string& file) {
        mFileSystem.mFiles["in.bin"] = file;
        MetaStream stream;
        EXPECT_TRUE(stream.Open("in.bin", MetaStream::eModeRead));
        const std::uint32_t start = stream.GetPos();
        const MetaOpResult result = Meta::PerformSerialize(&object, GetMetaClassDescription<T>(), nullptr, stream);
        mErrorFlags = stream.GetErrorFlags();
        mBytesRead = stream.GetPos() - start;
        return result;
    }

    HintedMemoryFileSystem mFileSystem;
    StreamContents mWritten;
    std::uint32_t mErrorFlags = 0;
    std::uint32_t mBytesRead = 0;
};
