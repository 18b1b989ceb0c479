#pragma once

#include "files/FileMemory.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaStream.h"
#include "testsupport/MemoryFileSystem.h"

#include <cstdint>
#include <initializer_list>
#include <string>

// Meta stream bodies for the serialise tests: what a container's operation 20 writes, and a
// stream over given body bytes for it to read. The streams live in a memory file system that
// the helper installs for its lifetime.
namespace StreamFixture {

inline std::string LE32(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    return bytes;
}

inline std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

// A plain stream without classes: the magic "MTRE" and a class count of 0.
inline const std::string kHeader = LE32(MetaStream::kMagicMTRE) + LE32(0);

struct Written {
    MetaOpResult mResult = eMetaOp_Fail;
    std::string mBody;
};

struct Read {
    MetaOpResult mResult = eMetaOp_Fail;
    std::uint32_t mErrorFlags = 0;
    std::uint32_t mConsumed = 0; // body bytes the operation read
};

class Streams {
public:
    // The body that T's operation 20 (or the default) writes for object.
    template <class T> Written Write(T& object) {
        Written written;
        MetaStream stream;
        if (!stream.Open("mem/out.bin", MetaStream::eModeWrite))
            return written;
        written.mResult =
            Meta::PerformOperation(&object, GetMetaClassDescription<T>(), nullptr, eMetaOpSerialize, &stream);
        auto* body = static_cast<FileMemory*>(stream.GetFile());
        written.mBody.resize(body->GetSize());
        body->CopyToBuffer(written.mBody.data(), static_cast<std::uint32_t>(written.mBody.size()));
        return written;
    }

    // Reads body into object through T's operation 20 (or the default).
    template <class T> Read ReadInto(T& object, const std::string& body) {
        Read read;
        mFiles.mFiles["in.bin"] = kHeader + body;
        MetaStream stream;
        if (!stream.Open("in.bin", MetaStream::eModeRead))
            return read;
        const std::uint32_t start = stream.GetPos();
        read.mResult =
            Meta::PerformOperation(&object, GetMetaClassDescription<T>(), nullptr, eMetaOpSerialize, &stream);
        read.mErrorFlags = stream.GetErrorFlags();
        read.mConsumed = stream.GetPos() - start;
        return read;
    }

private:
    MemoryFileSystem mFiles;
};

} // namespace StreamFixture
