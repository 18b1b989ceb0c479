// Dialog nodes read from meta stream bodies: any bytes, after a header whose class table lists
// the current layouts, are read as the node kinds of dlg_nodes_support.h (child sets and
// condition sets create their elements by the type hashes they read). The nodes are copied and
// the copies destroyed after their sources. What was read is written, read back into fresh nodes
// and written again: when the first write succeeded, the two writes must be equal and the second
// read must not fail.
#include "dlg_nodes_support.h"
#include "meta/MetaHooks.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

using namespace DlgNodesFuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static HintedMemoryFileSystem* fileSystem = [] {
        RegisterMetaTypes();
        return new HintedMemoryFileSystem();
    }();
    static const std::vector<StreamClass> classes = [] {
        Contents sample;
        Fill(sample);
        return Write(sample).mClasses;
    }();

    auto read = std::make_unique<Contents>();
    fileSystem->mFiles["in.bin"] = StreamFile(classes, std::string(reinterpret_cast<const char*>(data), size));
    {
        MetaStream stream;
        if (!stream.Open("in.bin", MetaStream::eModeRead))
            std::abort();
        SerializeAll(*read, stream);
    }
    auto copy = std::make_unique<Contents>(*read);
    read.reset();

    bool ok = false;
    const RecordStream::Written written = Write(*copy, &ok);
    if (!ok)
        return 0;
    fileSystem->mFiles["in.bin"] = StreamFile(written.mClasses, written.mBody);
    Contents again;
    MetaStream back;
    if (!back.Open("in.bin", MetaStream::eModeRead))
        std::abort();
    SerializeAll(again, back);
    if (back.GetErrorFlags() != 0)
        std::abort();
    if (Write(again).mBody != written.mBody)
        std::abort();
    return 0;
}
