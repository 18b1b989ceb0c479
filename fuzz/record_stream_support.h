#pragma once

// Writing a record into a memory meta stream and reading one back, for the fuzz targets that
// round-trip typed records. Needs a MemoryFileSystem installed with a "mem" root.
#include "meta/MemoryFileSystem.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "meta/StreamTestFiles.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace RecordStream {

struct Written {
    std::vector<StreamClass> mClasses;
    std::string mBody;
};

// The record's class table and body as written; aborts when the stream cannot be written.
template <class T> Written Write(T& record) {
    {
        MetaStream stream;
        if (!stream.Open("mem/out.bin", MetaStream::eModeWrite))
            std::abort();
        Meta::PerformSerialize(&record, GetMetaClassDescription<T>(), nullptr, stream);
        if (!stream.Close())
            std::abort();
    }
    StreamContents contents = ReadStreamFile("out.bin");
    if (!contents.mbRead)
        std::abort();
    return {contents.mClasses, contents.mBody};
}

// Reads the named file; true when the stream did not fail.
template <class T> bool Read(T& record, const char* name) {
    MetaStream stream;
    if (!stream.Open(name, MetaStream::eModeRead))
        return false;
    Meta::PerformSerialize(&record, GetMetaClassDescription<T>(), nullptr, stream);
    return stream.GetErrorFlags() == 0;
}

} // namespace RecordStream
