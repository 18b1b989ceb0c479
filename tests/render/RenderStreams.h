#pragma once

#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "testsupport/StreamTestFiles.h"

#include <cstdint>
#include <string>

// Writes objects to meta stream files in a memory file system and reads them back, for the
// stored forms of the renderer's types.
class RenderStreams {
public:
    struct Written {
        MetaOpResult mResult = eMetaOp_Fail;
        StreamContents mFile;
    };
    struct Read {
        MetaOpResult mResult = eMetaOp_Fail;
        std::uint32_t mErrorFlags = 0;
        std::uint32_t mConsumed = 0; // body bytes the operation read
    };

    // The class table and body of a file holding object through T's operation 20 (or the
    // default walk).
    template <class T> Written Write(T& object) {
        Written written;
        {
            MetaStream stream;
            if (!stream.Open("mem/object.bin", MetaStream::eModeWrite))
                return written;
            written.mResult = Meta::PerformSerialize(&object, GetMetaClassDescription<T>(), nullptr, stream);
            if (!stream.Close())
                return written;
        }
        written.mFile = ReadStreamFile("object.bin");
        return written;
    }

    // Reads body, after a class table listing the current layouts of classes, into object.
    template <class T> Read ReadInto(T& object, const std::string& body, const std::vector<StreamClass>& classes = {}) {
        Read read;
        mFiles.mFiles["in.bin"] = StreamFile(classes, body);
        MetaStream stream;
        if (!stream.Open("in.bin", MetaStream::eModeRead))
            return read;
        const std::uint32_t start = stream.GetPos();
        read.mResult = Meta::PerformSerialize(&object, GetMetaClassDescription<T>(), nullptr, stream);
        read.mErrorFlags = stream.GetErrorFlags();
        read.mConsumed = stream.GetPos() - start;
        return read;
    }

    // Reads a file Write made back into object.
    template <class T> Read ReadBack(T& object, const Written& written) {
        return ReadInto(object, written.mFile.mBody, written.mFile.mClasses);
    }

private:
    MemoryFileSystem mFiles;
};
