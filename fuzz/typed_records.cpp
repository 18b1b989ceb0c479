// Small typed records read from meta stream bodies: the first byte picks the record (a note, an
// audio data header, idle slot defaults, movie-capture settings, a string filter, or a keyed
// value of one of the seventeen value types, read from a file with or without size blocks), the
// rest is its body, after a class table listing the current layouts of the types it holds. Notes
// are read from a file named "Fuzz.note", so the file-name check runs. A keyed value is evaluated
// around its keys. A record read without error is written, read back into a fresh record and
// written again: both writes must be equal and the second read must not fail.
#include "animation/ComputedValue.h"
#include "animation/IdleSlotDefaults.h"
#include "animation/KeyframedValue.h"
#include "animation/PhonemeKey.h"
#include "animation/ScriptEnum.h"
#include "animation/TransformType.h"
#include "animation/Z4VertexBufferSample.h"
#include "chore/AnimOrChore.h"
#include "chore/AnimOrChoreKeys.h"
#include "chore/PhonemeTable.h"
#include "keyed_value_probe.h"
#include "media/AudioData.h"
#include "media/MovieCaptureInfo.h"
#include "media/SoundData.h"
#include "media/StringFilter.h"
#include "mesh/D3DMesh.h"
#include "meta/ColorType.h"
#include "meta/MathTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "record_stream_support.h"
#include "render/Z4Texture.h"
#include "resources/Handle.h"
#include "resources/ObjCacheMgr.h"
#include "services/Note.h"
#include "testsupport/MemoryFileSystem.h"
#include "testsupport/StreamTestFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

HintedMemoryFileSystem* gFileSystem = nullptr;

using RecordStream::Read;
using RecordStream::Write;
using RecordStream::Written;

// The class table of a record holding one of everything it can hold.
template <class T> const std::vector<StreamClass>& Classes(T (*makeFull)()) {
    static const std::vector<StreamClass> classes = [makeFull] {
        T full = makeFull();
        return Write(full).mClasses;
    }();
    return classes;
}

template <class T> void Inspect(T&) {}

template <class T> void Inspect(KeyframedValue<T>& value) {
    EvaluateKeyedValueAround(value);
}

// sizeBlocks: whether the file read first claims to hold size blocks; what is written always has
// them.
template <class T> void RoundTrip(const std::string& body, T (*makeFull)(), const char* name, bool sizeBlocks = true) {
    gFileSystem->mFiles[name] = StreamFile(Classes(makeFull), body);
    gFileSystem->mbSections = sizeBlocks;
    T read;
    const bool readWell = Read(read, name);
    gFileSystem->mbSections = true;
    if (!readWell)
        return;
    Inspect(read);
    const Written first = Write(read);

    gFileSystem->mFiles[name] = StreamFile(first.mClasses, first.mBody);
    T again;
    if (!Read(again, name))
        std::abort();
    if (Write(again).mBody != first.mBody)
        std::abort();
}

Note FullNote() {
    Note note;
    note.AddEntry();
    return note;
}
AudioData FullAudioData() {
    return AudioData();
}
IdleSlotDefaults FullIdleSlotDefaults() {
    return IdleSlotDefaults();
}
MovieCaptureInfo FullMovieCaptureInfo() {
    return MovieCaptureInfo();
}
StringFilter FullStringFilter() {
    StringFilter filter;
    filter.mFilterStrings.insert(String("x"));
    return filter;
}
// One default key: the class table then lists the key and the value type too.
template <class T> KeyframedValue<T> FullKeyed() {
    KeyframedValue<T> value;
    value.mSamples.AddNewElement();
    return value;
}

template <class T> void KeyedRoundTrip(const std::string& body, bool sizeBlocks) {
    RoundTrip(body, &FullKeyed<T>, "in.anm", sizeBlocks);
}

constexpr int kPlainRecords = 5;
constexpr int kKeyedTypes = 17;

void ReadKeyed(int type, const std::string& body, bool sizeBlocks) {
    using PositionSample = Z4VertexBufferSample<Z4PositionSampleData, Z4HeapAllocator>;
    using NormalSample = Z4VertexBufferSample<Z4NormalSampleData, Z4HeapAllocator>;
    switch (type) {
    case 0:
        return KeyedRoundTrip<bool>(body, sizeBlocks);
    case 1:
        return KeyedRoundTrip<int>(body, sizeBlocks);
    case 2:
        return KeyedRoundTrip<float>(body, sizeBlocks);
    case 3:
        return KeyedRoundTrip<Color>(body, sizeBlocks);
    case 4:
        return KeyedRoundTrip<Vector3>(body, sizeBlocks);
    case 5:
        return KeyedRoundTrip<Quaternion>(body, sizeBlocks);
    case 6:
        return KeyedRoundTrip<Transform>(body, sizeBlocks);
    case 7:
        return KeyedRoundTrip<String>(body, sizeBlocks);
    case 8:
        return KeyedRoundTrip<ScriptEnum>(body, sizeBlocks);
    case 9:
        return KeyedRoundTrip<PhonemeKey>(body, sizeBlocks);
    case 10:
        return KeyedRoundTrip<AnimOrChore>(body, sizeBlocks);
    case 11:
        return KeyedRoundTrip<Handle<D3DMesh>>(body, sizeBlocks);
    case 12:
        return KeyedRoundTrip<Handle<PhonemeTable>>(body, sizeBlocks);
    case 13:
        return KeyedRoundTrip<Handle<SoundData>>(body, sizeBlocks);
    case 14:
        return KeyedRoundTrip<Handle<Z4Texture>>(body, sizeBlocks);
    case 15:
        return KeyedRoundTrip<PositionSample>(body, sizeBlocks);
    default:
        return KeyedRoundTrip<NormalSample>(body, sizeBlocks);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Keyed handles enter their names in the cache, which each input empties again.
    static ObjCacheMgr* cache = new ObjCacheMgr();
    if (gFileSystem == nullptr)
        gFileSystem = new HintedMemoryFileSystem();
    gFileSystem->mFiles.clear();
    if (size == 0)
        return 0;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    // 0 to 4: the plain records; 5 on: a keyed value type, with size blocks, then without.
    if (data[0] >= kPlainRecords) {
        const int keyed = (data[0] - kPlainRecords) % (2 * kKeyedTypes);
        ReadKeyed(keyed % kKeyedTypes, body, keyed < kKeyedTypes);
        cache->FlushCache();
        return 0;
    }
    switch (data[0]) {
    case 0:
        RoundTrip(body, &FullNote, "Fuzz.note");
        break;
    case 1:
        RoundTrip(body, &FullAudioData, "in.aud");
        break;
    case 2:
        RoundTrip(body, &FullIdleSlotDefaults, "in.bin");
        break;
    case 3:
        RoundTrip(body, &FullMovieCaptureInfo, "in.bin");
        break;
    default:
        RoundTrip(body, &FullStringFilter, "in.bin");
        break;
    }
    return 0;
}
