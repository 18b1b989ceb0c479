#pragma once

#include "core/String.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaHooks.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "meta/SerializedVersionInfo.h"
#include "testsupport/StreamTestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Writes objects of registered types to meta stream files of a memory file system ("mem/") and
// reads them back through their operation eMetaOpSerialize (or the default walk), for tests of the types'
// stored forms. Files keep the names given, since some types read the name of the file they
// come from. Layouts read from version files are forgotten when the streams come and go, so
// one test's version files do not reach the next.
class ObjectStreams {
public:
    struct Written {
        MetaOpResult mResult = eMetaOp_Fail;
        StreamContents mFile; // empty when the stream could not be written
    };
    struct Read {
        MetaOpResult mResult = eMetaOp_Fail;
        std::uint32_t mErrorFlags = 0;
        std::uint32_t mConsumed = 0; // body bytes the operation read
    };

    ObjectStreams() {
        SerializedVersionInfo::ClearCache();
        RegisterMetaTypes();
    }
    ~ObjectStreams() { SerializedVersionInfo::ClearCache(); }
    ObjectStreams(const ObjectStreams&) = delete;
    ObjectStreams& operator=(const ObjectStreams&) = delete;

    // The class table and body of a file holding the object.
    Written Write(void* object, MetaClassDescription* description, const std::string& name = "out.bin") {
        Written written;
        {
            MetaStream stream;
            if (!stream.Open(String(("mem/" + name).c_str()), MetaStream::eModeWrite))
                return written;
            written.mResult = Meta::PerformSerialize(object, description, nullptr, stream);
            if (!stream.Close())
                return written;
        }
        written.mFile = ReadStreamFile(name);
        return written;
    }
    template <class T> Written Write(T& object, const std::string& name = "out.bin") {
        return Write(&object, GetMetaClassDescription<T>(), name);
    }

    // The body of a file holding object, for comparing stored forms; the write must succeed.
    template <class T> std::string StoredBody(T& object) {
        const Written written = Write(object);
        EXPECT_EQ(written.mResult, eMetaOp_Succeed);
        return written.mFile.mBody;
    }

    // Serialises object into a write stream that takes no byte (its body is dropped first, as
    // when there is no memory for it): answers what the object's operation eMetaOpSerialize answers. The
    // stream must have failed.
    template <class T> MetaOpResult WriteRefused(T& object) {
        MetaStream stream;
        if (!stream.Open("mem/refused.bin", MetaStream::eModeWrite)) {
            ADD_FAILURE() << "no stream to write to";
            return eMetaOp_Succeed;
        }
        stream.Abandon();
        const MetaOpResult result = Meta::PerformSerialize(&object, GetMetaClassDescription<T>(), nullptr, stream);
        EXPECT_TRUE(stream.HasFailed());
        return result;
    }

    // Reads body, stored after a class table listing classes, into object from a file so named.
    template <class T>
    Read ReadInto(T& object, const std::string& body, const std::vector<StreamClass>& classes = {},
                  const std::string& name = "in.bin") {
        Read read;
        mFiles.mFiles[name] = StreamFile(classes, body);
        MetaStream stream;
        if (!stream.Open(String(name.c_str()), MetaStream::eModeRead))
            return read;
        const std::uint32_t start = stream.GetPos();
        read.mResult = Meta::PerformSerialize(&object, GetMetaClassDescription<T>(), nullptr, stream);
        read.mErrorFlags = stream.GetErrorFlags();
        read.mConsumed = stream.GetPos() - start;
        return read;
    }

    // Reads a file Write made back into object, from a file so named.
    template <class T> Read ReadBack(T& object, const Written& written, const std::string& name = "in.bin") {
        return ReadInto(object, written.mFile.mBody, written.mFile.mClasses, name);
    }

    HintedMemoryFileSystem mFiles;
};

// The bytes of the meta stream file the engine writes for the object that fill builds, written
// into a memory file system of its own, so the file system installed meanwhile (if any) sees
// nothing. Empty when the write fails.
template <class T, class Fill> std::string StoredFileBytes(Fill fill) {
    MemoryFileSystem files;
    {
        T object;
        fill(object);
        MetaStream stream;
        if (!stream.Open("mem/written.bin", MetaStream::eModeWrite))
            return std::string();
        const MetaOpResult result = Meta::PerformSerialize(&object, GetMetaClassDescription<T>(), nullptr, stream);
        if (result == eMetaOp_Fail || stream.GetErrorFlags() != 0) {
            stream.Abandon();
            return std::string();
        }
    }
    return files.mFiles["written.bin"];
}
