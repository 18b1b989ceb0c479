// Writes the keyed-value seeds of the typed_records fuzz target: for each of the seventeen value
// types a keyed value with three keys of different tangent modes as the engine writes it, the
// same as a file without size blocks holds it (value types without a block of their own), and a
// keyed float whose key count the data cannot hold.
// Usage: typed_records_seeds <folder>   (fuzz/corpus/typed_records/)
#include "animation/KeyframedValue.h"
#include "animation/PhonemeKey.h"
#include "animation/ScriptEnum.h"
#include "animation/TransformType.h"
#include "animation/Z4VertexBufferSample.h"
#include "chore/AnimOrChore.h"
#include "chore/AnimOrChoreKeys.h"
#include "chore/PhonemeTable.h"
#include "media/SoundData.h"
#include "mesh/D3DMesh.h"
#include "meta/ColorType.h"
#include "meta/MathTypes.h"
#include "record_stream_support.h"
#include "render/Z4Texture.h"
#include "resources/Handle.h"
#include "resources/ObjCacheMgr.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using PositionSample = Z4VertexBufferSample<Z4PositionSampleData, Z4HeapAllocator>;
using NormalSample = Z4VertexBufferSample<Z4NormalSampleData, Z4HeapAllocator>;

// The fuzz target's first byte: 5 + type with size blocks, 5 + 17 + type without.
constexpr int kPlainRecords = 5;
constexpr int kKeyedTypes = 17;

bool WriteSeed(const std::string& folder, const std::string& name, const std::string& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

// Three values of each type, i = 0, 1, 2.
template <class T> T Value(int i);
template <> bool Value<bool>(int i) {
    return i != 1;
}
template <> int Value<int>(int i) {
    return 10 - 25 * i;
}
template <> float Value<float>(int i) {
    return 0.5f + 2.0f * static_cast<float>(i);
}
template <> Color Value<Color>(int i) {
    return Color(0.25f * static_cast<float>(i), 0.5f, 1.0f, 0.75f);
}
template <> Vector3 Value<Vector3>(int i) {
    return Vector3(static_cast<float>(i), -1.0f, 2.5f);
}
template <> Quaternion Value<Quaternion>(int i) {
    return i == 1 ? Quaternion(0.0f, 0.0f, 0.70710677f, 0.70710677f) : Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
}
template <> Transform Value<Transform>(int i) {
    return Transform(Value<Quaternion>(i), Value<Vector3>(i));
}
template <> String Value<String>(int i) {
    return String(i == 0 ? "open" : i == 1 ? "half" : "shut");
}
template <> ScriptEnum Value<ScriptEnum>(int i) {
    ScriptEnum value;
    value.mCurValue = Value<String>(i);
    return value;
}
template <> PhonemeKey Value<PhonemeKey>(int i) {
    PhonemeKey key;
    key.mPhoneme = Symbol(i == 1 ? "AA" : "MBP");
    key.mFadeInTime = 0.1f * static_cast<float>(i);
    key.mHoldTime = 0.2f;
    return key;
}
template <> AnimOrChore Value<AnimOrChore>(int i) {
    AnimOrChore reference;
    if (i == 1)
        reference.SetChore(Handle<Chore>(String("sit.chore")));
    else
        reference.SetAnimation(Handle<Animation>(String("walk.anm")));
    return reference;
}
template <class R> Handle<R> NamedHandle(int i, const char* extension) {
    return Handle<R>(String("seed") + String(i == 1 ? "b." : "a.") + String(extension));
}
template <> Handle<D3DMesh> Value<Handle<D3DMesh>>(int i) {
    return NamedHandle<D3DMesh>(i, "d3dmesh");
}
template <> Handle<PhonemeTable> Value<Handle<PhonemeTable>>(int i) {
    return NamedHandle<PhonemeTable>(i, "ptable");
}
template <> Handle<SoundData> Value<Handle<SoundData>>(int i) {
    return NamedHandle<SoundData>(i, "wav");
}
template <> Handle<Z4Texture> Value<Handle<Z4Texture>>(int i) {
    return NamedHandle<Z4Texture>(i, "d3dtx");
}
template <class Sample> Sample VertexValue(int i) {
    Sample value;
    if (i == 2)
        return value; // no block
    Z4VertexSampleDataBase* block = Z4VertexSampleDataBase::GetOrCreate(value.mpData);
    if (block != nullptr && block->Resize(2 + i)) {
        for (std::int32_t v = 0; v < 2 + i; ++v)
            block->SetVector(v, Vector3(0.0f, 1.0f, static_cast<float>(v)));
    }
    return value;
}
template <> PositionSample Value<PositionSample>(int i) {
    return VertexValue<PositionSample>(i);
}
template <> NormalSample Value<NormalSample>(int i) {
    return VertexValue<NormalSample>(i);
}

template <class T> std::string KeyedBody() {
    KeyframedValue<T> value;
    value.mName = Symbol("seed target");
    value.mFlags = 0x03000020;
    value.mMinVal = Value<T>(0);
    value.mMaxVal = Value<T>(2);
    const std::int32_t modes[3] = {KeyframedValueInterface::eTangentSmooth, KeyframedValueInterface::eTangentKnot,
                                   KeyframedValueInterface::eTangentFlat};
    for (int i = 0; i < 3; ++i) {
        typename KeyframedValue<T>::Sample* key = value.mSamples.AddNewElement();
        if (key == nullptr)
            return std::string();
        key->mTime = 0.5f * static_cast<float>(i);
        key->mTangentMode = modes[i];
        key->mValue = Value<T>(i);
    }
    return RecordStream::Write(value).mBody;
}

// The body as a file without size blocks holds it, for value types without a block of their
// own (valueSize bytes each): without the two base blocks in front and the block around the keys.
std::string WithoutBlocks(const std::string& body, std::size_t valueSize) {
    const std::size_t keys = 3 * (9 + valueSize);
    if (body.size() < 8 + keys + 8)
        return std::string();
    const std::size_t samplesBlock = body.size() - keys - 8;
    return body.substr(8, samplesBlock - 8) + body.substr(samplesBlock + 4);
}

// valueSize 0: T's values have a size block of their own, so no seed without blocks is built.
template <class T> bool WriteKeyed(const std::string& folder, int type, const char* name, std::size_t valueSize = 0) {
    const std::string body = KeyedBody<T>();
    if (body.empty())
        return false;
    const char blocked = static_cast<char>(kPlainRecords + type);
    if (!WriteSeed(folder, std::string("keyed_") + name, std::string(1, blocked) + body))
        return false;
    if (valueSize == 0)
        return true;
    const std::string bare = WithoutBlocks(body, valueSize);
    const char unblocked = static_cast<char>(kPlainRecords + kKeyedTypes + type);
    return !bare.empty() &&
           WriteSeed(folder, std::string("keyed_") + name + "_no_blocks", std::string(1, unblocked) + bare);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    MemoryFileSystem files;
    ObjCacheMgr cache;
    bool written = true;
    written &= WriteKeyed<bool>(folder, 0, "bool", 1);
    written &= WriteKeyed<int>(folder, 1, "int", 4);
    written &= WriteKeyed<float>(folder, 2, "float", 4);
    written &= WriteKeyed<Color>(folder, 3, "color", 16);
    written &= WriteKeyed<Vector3>(folder, 4, "vector3", 12);
    written &= WriteKeyed<Quaternion>(folder, 5, "quaternion", 16);
    written &= WriteKeyed<Transform>(folder, 6, "transform");
    written &= WriteKeyed<String>(folder, 7, "string");
    written &= WriteKeyed<ScriptEnum>(folder, 8, "script_enum");
    written &= WriteKeyed<PhonemeKey>(folder, 9, "phoneme_key");
    written &= WriteKeyed<AnimOrChore>(folder, 10, "anim_or_chore");
    written &= WriteKeyed<Handle<D3DMesh>>(folder, 11, "mesh_handle");
    written &= WriteKeyed<Handle<PhonemeTable>>(folder, 12, "phoneme_table_handle");
    written &= WriteKeyed<Handle<SoundData>>(folder, 13, "sound_handle");
    written &= WriteKeyed<Handle<Z4Texture>>(folder, 14, "texture_handle");
    written &= WriteKeyed<PositionSample>(folder, 15, "positions");
    written &= WriteKeyed<NormalSample>(folder, 16, "normals");

    // A keyed float whose count asks for far more keys than the bytes that follow.
    std::string hostile = KeyedBody<float>();
    const std::size_t count = hostile.size() - 3 * 13 - 4; // each float key is 13 bytes
    if (hostile.size() < 3 * 13 + 4)
        written = false;
    else
        hostile.replace(count, 4, std::string("\xff\xff\xff\x0f", 4));
    written &=
        WriteSeed(folder, "keyed_float_huge_count", std::string(1, static_cast<char>(kPlainRecords + 2)) + hostile);
    if (!written) {
        std::fprintf(stderr, "%s: could not write every seed into %s\n", argv[0], folder.c_str());
        return 1;
    }
    return 0;
}
