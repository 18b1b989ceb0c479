// Dialog nodes read from meta stream bodies: any bytes, after a header whose class table lists
// the current layouts, are read as the node kinds of dlg_nodes_support.h (child sets and
// condition sets create their elements by the type hashes they read). The nodes are copied and
// the copies destroyed after their sources. What was read is written and read back into fresh
// nodes twice over: when the first write succeeded, neither read back may fail, and the second
// and third writes must be equal.
//
// The first round may change the stored form: a text stored with a length but a leading zero
// byte reads as empty and is written as an empty text, which reads back as the default of its
// holder (a logic group's name "0"), as in files the data's tools wrote.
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
    const RecordStream::Written first = Write(*copy, &ok);
    if (!ok)
        return 0;
    const auto readBack = [](const RecordStream::Written& written, Contents& contents) {
        fileSystem->mFiles["in.bin"] = StreamFile(written.mClasses, written.mBody);
        MetaStream back;
        if (!back.Open("in.bin", MetaStream::eModeRead))
            std::abort();
        SerializeAll(contents, back);
        if (back.GetErrorFlags() != 0)
            std::abort();
    };
    Contents settled;
    readBack(first, settled);
    const RecordStream::Written second = Write(settled);
    Contents again;
    readBack(second, again);
    if (Write(again).mBody != second.mBody)
        std::abort();
    return 0;
}
