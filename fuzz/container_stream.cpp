// Containers read from meta stream bodies: any bytes, after a plain header without classes, are
// read as a nest of containers (an array of maps of arrays), then a set, a list of arrays, a
// fixed array and an array of counted pointers, as records holding them would read them. What
// was read is written, read back into fresh containers and written again: the two writes must
// be equal, and the second read must neither fail nor leave bytes behind.
#include "containers/DArray.h"
#include "containers/DCArray.h"
#include "containers/List.h"
#include "containers/Map.h"
#include "containers/Ptr.h"
#include "containers/SArray.h"
#include "containers/Set.h"
#include "files/FileMemory.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaStream.h"
#include "testsupport/MemoryFileSystem.h"

#include <compare>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A 32-bit value stored as its four bytes, little-endian, by its own operation eMetaOpSerialize.
struct FuzzWord {
    static void RegisterMetaClass(MetaClassDescription* description);
    std::uint32_t mValue = 0;
    friend auto operator<=>(const FuzzWord&, const FuzzWord&) = default;
};

// Pointed to by the counted pointers; never created.
struct FuzzTarget {
    static void RegisterMetaClass(MetaClassDescription*) {}
};

} // namespace

META_TYPE_NAME(FuzzWord, "struct FuzzWord");
META_TYPE_NAME(FuzzTarget, "struct FuzzTarget");

namespace {

MetaOpResult SerializeFuzzWord(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* word = static_cast<FuzzWord*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    stream->Serialize(word->mValue);
    return eMetaOp_Succeed;
}

void FuzzWord::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<FuzzWord> b(description);
    b.Member<&FuzzWord::mValue>("mValue");
    b.Operation<eMetaOpSerialize>(&SerializeFuzzWord);
}

struct Contents {
    DCArray<Map<FuzzWord, DCArray<FuzzWord>>> mNest;
    Set<FuzzWord> mSet;
    List<DCArray<FuzzWord>> mList;
    DArray<FuzzWord> mPlain;
    SArray<FuzzWord, 2> mFixed;
    DCArray<Ptr<FuzzTarget>> mPointers;
};

template <class T> void Serialize(T& object, MetaStream& stream) {
    Meta::PerformOperation(&object, GetMetaClassDescription<T>(), nullptr, eMetaOpSerialize, &stream);
}

void SerializeAll(Contents& contents, MetaStream& stream) {
    Serialize(contents.mNest, stream);
    Serialize(contents.mSet, stream);
    Serialize(contents.mList, stream);
    Serialize(contents.mPlain, stream);
    Serialize(contents.mFixed, stream);
    Serialize(contents.mPointers, stream);
}

std::string Write(Contents& contents) {
    MetaStream stream;
    if (!stream.Open("mem/out.bin", MetaStream::eModeWrite))
        std::abort();
    SerializeAll(contents, stream);
    auto* body = static_cast<FileMemory*>(stream.GetFile());
    std::string bytes(body->GetSize(), '\0');
    body->CopyToBuffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

const std::string kHeader("ERTM\0\0\0\0", 8); // "MTRE", no classes

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFileSystem* fileSystem = new MemoryFileSystem();
    fileSystem->mFiles.clear();
    fileSystem->mFiles["in.bin"] = kHeader + std::string(reinterpret_cast<const char*>(data), size);

    Contents read;
    {
        MetaStream stream;
        if (!stream.Open("in.bin", MetaStream::eModeRead))
            std::abort();
        SerializeAll(read, stream);
    }
    const std::string written = Write(read);

    fileSystem->mFiles["in.bin"] = kHeader + written;
    Contents again;
    MetaStream back;
    if (!back.Open("in.bin", MetaStream::eModeRead))
        std::abort();
    SerializeAll(again, back);
    if (back.GetErrorFlags() != 0 || back.GetPos() != kHeader.size() + written.size())
        std::abort();
    if (Write(again) != written)
        std::abort();
    return 0;
}
