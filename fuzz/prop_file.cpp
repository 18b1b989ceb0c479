// Any bytes as a property-set file, "fuzz.prop", beside two well-formed sets it may name as
// parents ("base.prop" and its parent "root.prop"). The file is loaded through the object cache
// as the engine loads one, and read again through a meta stream into a loose set, which keeps
// whatever was read before a failure. Each set that results is walked (keys with their parents,
// values, holders and origins), copied, given a key forwarder and passed over, and written: a
// set written without failure must read back without error and write the same bytes again. A set
// flagged never to be written (itself or one among its values) writes nothing of itself and says
// so; such a write counts as failed here, since it cannot be read back as written.
// After every input the post-load depth and queue are empty, and once the sets are gone the
// cache flushes empty with no record left behind.
#include "meta/Meta.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "meta/PropertyKeyFunction.h"
#include "mounted_memory_folder.h"
#include "prop_file_support.h"
#include "propertyset/PropertySet.h"
#include "resources/HandleObjectInfo.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/MemoryFileSystem.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

MetaClassDescription* SetType() {
    return GetMetaClassDescription<PropertySet>();
}

void Check(bool condition) {
    if (!condition)
        std::abort();
}

// Writes the set into a memory file; false when its serialise failed.
bool Write(PropertySet& set, std::string& bytes) {
    MemoryFileSystem files;
    files.mFiles["base.prop"] = PropFileFuzz::BaseFile();
    files.mFiles["root.prop"] = PropFileFuzz::RootFile();
    MetaOpResult result = eMetaOp_Fail;
    {
        ConsoleRecorder console;
        MetaStream stream;
        Check(stream.Open("mem/out.prop", MetaStream::eModeWrite));
        result = Meta::PerformSerialize(&set, SetType(), nullptr, stream);
        bool refused = false;
        for (const ConsoleLine& line : console.Lines())
            refused |= line.text.rfind("Cannot serialize", 0) == 0;
        if (result == eMetaOp_Fail || stream.GetErrorFlags() != 0 || refused) {
            stream.Abandon();
            return false;
        }
    }
    bytes = files.mFiles["out.prop"];
    Check(!bytes.empty());
    return true;
}

// Reads a file this harness wrote; it must read without error.
void ReadBack(PropertySet& set, const std::string& bytes) {
    MemoryFileSystem files;
    files.mFiles["base.prop"] = PropFileFuzz::BaseFile();
    files.mFiles["root.prop"] = PropFileFuzz::RootFile();
    files.mFiles["back.prop"] = bytes;
    MetaStream stream;
    Check(stream.Open("back.prop", MetaStream::eModeRead));
    Check(Meta::PerformSerialize(&set, SetType(), nullptr, stream) != eMetaOp_Fail);
    Check(stream.GetErrorFlags() == 0);
}

void Exercise(PropertySet& set) {
    Set<Symbol> keys;
    set.GetKeys(keys, true);
    for (const Symbol& key : keys) {
        set.GetKeyType(key);
        set.GetKeyValuePtr(key, true);
        set.GetKeyValuePtr<int>(key, true);
        set.GetKeyHolderHandle(key);
        set.GetKeyOriginHandle(key);
    }
    Set<Handle<PropertySet>> parents;
    set.GetParents(parents, true);

    {
        PropertySet copy(set);
        PropertySet sink;
        if (!keys.empty()) {
            copy.AddKeyCallback(*keys.begin(), new PropertyKeyFunction(&sink, Symbol("forwarded")));
            copy.CallAllCallbacks();
        }
        copy.PruneKeysEqualToParents();
        copy.ProcessModifications(true);
        PropertySet::UpdateModifiedSets();
    }

    std::string first;
    if (!Write(set, first))
        return;
    PropertySet back;
    ReadBack(back, first);
    std::string second;
    Check(Write(back, second));
    Check(second == first);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const MountedMemoryFolder folder = [] {
        PropFileFuzz::RegisterTypes();
        return MountMemoryFolder({{"base.prop", PropFileFuzz::BaseFile()}, {"root.prop", PropFileFuzz::RootFile()}});
    }();

    const int records = HandleObjectInfo::GetRecordCount();
    folder.mpDirectory->AddFile("fuzz.prop", std::string(reinterpret_cast<const char*>(data), size));
    {
        Handle<PropertySet> handle("fuzz.prop");
        if (PropertySet* loaded = handle.GetObject())
            Exercise(*loaded);
        Check(PropertySet::GetPostLoadDepth() == 0 && PropertySet::GetPostLoadQueueLength() == 0);

        PropertySet loose;
        {
            MetaStream stream;
            if (stream.Open("fuzz.prop", MetaStream::eModeRead))
                Meta::PerformSerialize(&loose, SetType(), nullptr, stream);
        }
        Exercise(loose);
        Check(PropertySet::GetPostLoadDepth() == 0 && PropertySet::GetPostLoadQueueLength() == 0);
    }
    PropertySet::UpdateModifiedSets();
    folder.mpCache->FlushCache();
    Check(folder.mpCache->GetCachedObjectCount() == 0);
    Check(HandleObjectInfo::GetRecordCount() == records);
    Check(PropertySet::GetModifiedSetCount() == 0);
    return 0;
}
