#pragma once

// Writing a record into a memory meta stream and reading one back, for the fuzz targets that
// round-trip typed records. Needs a MemoryFileSystem installed with a "mem" root.
#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/MemoryFileSystem.h"
#include "testsupport/StreamTestFiles.h"

#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

namespace RecordStream {

struct Written {
    std::vector<StreamClass> mClasses;
    std::string mBody;
};

// True when the object's serialise did not answer 0.
template <class T> bool Serialize(T& object, MetaStream& stream) {
    return Meta::PerformSerialize(&object, GetMetaClassDescription<T>(), nullptr, stream) != eMetaOp_Fail;
}

// The class table and body of a stream written by serialize(stream); *ok is false when serialize
// answered false, or when a property set flagged never to be written was met: it writes nothing
// and says so, so what holds it is saved but cannot be read back as written. Aborts when the
// stream cannot be written or read back.
template <class F> Written WriteWith(F serialize, bool* ok = nullptr) {
    bool serialized = true;
    {
        ConsoleRecorder console;
        MetaStream stream;
        if (!stream.Open("mem/out.bin", MetaStream::eModeWrite))
            std::abort();
        if constexpr (std::is_same_v<decltype(serialize(stream)), bool>)
            serialized = serialize(stream);
        else
            serialize(stream);
        if (!stream.Close())
            std::abort();
        for (const ConsoleLine& line : console.Lines()) {
            if (line.text.rfind("Cannot serialize", 0) == 0)
                serialized = false;
        }
    }
    if (ok != nullptr)
        *ok = serialized;
    StreamContents contents = ReadStreamFile("out.bin");
    if (!contents.mbRead)
        std::abort();
    return {contents.mClasses, contents.mBody};
}

// The record's class table and body as written; *ok as for WriteWith.
template <class T> Written Write(T& record, bool* ok = nullptr) {
    return WriteWith([&](MetaStream& stream) { return Serialize(record, stream); }, ok);
}

// Reads the named file; true when the stream did not fail.
template <class T> bool Read(T& record, const char* name) {
    MetaStream stream;
    if (!stream.Open(name, MetaStream::eModeRead))
        return false;
    Meta::PerformSerialize(&record, GetMetaClassDescription<T>(), nullptr, stream);
    return stream.GetErrorFlags() == 0;
}

// Reads the bytes, behind the class table, as a T from the named file (the only file) and hands
// it to inspect; when it read whole, its written form must read back and write the same body.
template <class T, class F>
void ReadInspectAndRoundTrip(MemoryFileSystem& files, const char* name, const std::vector<StreamClass>& classes,
                             const std::string& bytes, F inspect) {
    files.mFiles.clear();
    files.mFiles[name] = StreamFile(classes, bytes);
    Written first;
    {
        T read;
        if (Read(read, name)) {
            inspect(read);
            first = Write(read);
        }
    }
    if (first.mBody.empty())
        return;
    files.mFiles[name] = StreamFile(first.mClasses, first.mBody);
    T again;
    if (!Read(again, name))
        std::abort();
    if (Write(again).mBody != first.mBody)
        std::abort();
}

} // namespace RecordStream
