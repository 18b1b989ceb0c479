// Handles read from meta stream bodies: any bytes, after a plain header without classes, are
// read as a handle, a lock handle, an untyped handle and an array of handles, as a record
// holding them would read them, each name entering the object cache. What was read is written,
// read back into fresh handles and written again: the two writes must be equal and the second
// read must neither fail nor leave bytes behind. Once every handle is gone, flushing the cache
// must leave it empty with no lock left on any record.
#include "containers/DCArray.h"
#include "files/FileMemory.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaStream.h"
#include "resources/Handle.h"
#include "resources/HandleBase.h"
#include "resources/HandleLock.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/MemoryFileSystem.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Two resource types, extensions "fres" and "foth"; never loaded.
struct FuzzResource {
    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<FuzzResource> b(description);
        b.Extension("fres");
    }
};
struct FuzzOther {
    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<FuzzOther> b(description);
        b.Extension("foth");
    }
};

} // namespace

META_TYPE_NAME(FuzzResource, "struct FuzzResource");
META_TYPE_NAME(FuzzOther, "struct FuzzOther");

namespace {

struct Contents {
    Handle<FuzzResource> mHandle;
    HandleLock<FuzzResource> mLock;
    HandleBase mUntyped;
    DCArray<Handle<FuzzOther>> mArray;
};

template <class T> void Serialize(T& object, MetaStream& stream) {
    Meta::PerformOperation(&object, GetMetaClassDescription<T>(), nullptr, eMetaOpSerialize, &stream);
}

void SerializeAll(Contents& contents, MetaStream& stream) {
    Serialize(contents.mHandle, stream);
    Serialize(contents.mLock, stream);
    Serialize(contents.mUntyped, stream);
    Serialize(contents.mArray, stream);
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
    static ObjCacheMgr* cache = [] {
        auto* made = new ObjCacheMgr();
        GetMetaClassDescription<FuzzResource>();
        GetMetaClassDescription<FuzzOther>();
        return made;
    }();
    const int records = HandleObjectInfo::GetRecordCount();
    fileSystem->mFiles.clear();
    fileSystem->mFiles["in.bin"] = kHeader + std::string(reinterpret_cast<const char*>(data), size);

    {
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
    }

    cache->FlushCache();
    if (cache->GetCachedObjectCount() != 0 || HandleObjectInfo::GetRecordCount() != records)
        std::abort();
    for (HandleObjectInfo* record = HandleObjectInfo::GetFirstRecord(); record != nullptr;
         record = HandleObjectInfo::GetNextRecord(record)) {
        if (record->GetLockCount() != 0)
            std::abort();
    }
    return 0;
}
