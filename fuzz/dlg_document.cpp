// Dialog documents read from meta stream bodies: any bytes, after a header whose class table
// lists the current layouts, are read as a Dlg, whose folders, node records and child records
// create their objects by the type hashes they read. A failed read must keep no folder or node.
// Every walk of the read document (chain starts, chain types, downstream visits) ends, whatever
// its links say. The document is copied and the copy outlives its source. What was read is written and read
// back twice over: when the first write succeeded, neither read back may fail, and the second
// and third writes must be equal.
#include "dlg/data/DlgDataHooks.h"
#include "dlg_document_support.h"
#include "meta/MetaHooks.h"
#include "resources/ObjCacheMgr.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static HintedMemoryFileSystem* fileSystem = [] {
        RegisterMetaTypes();
        RegisterDlgDataTypes();
        new ObjCacheMgr();
        return new HintedMemoryFileSystem();
    }();
    static const std::vector<StreamClass> classes = [] {
        Dlg sample;
        DlgDocumentFuzz::Fill(sample);
        return DlgDocumentFuzz::Write(sample).mClasses;
    }();

    auto read = std::make_unique<Dlg>();
    fileSystem->mFiles["in.bin"] = StreamFile(classes, std::string(reinterpret_cast<const char*>(data), size));
    {
        ConsoleRecorder console;
        MetaStream stream;
        if (!stream.Open("in.bin", MetaStream::eModeRead))
            std::abort();
        if (!RecordStream::Serialize(*read, stream) && (read->mFolders.GetSize() != 0 || read->mNodes.GetSize() != 0))
            std::abort();
    }
    {
        ConsoleRecorder console;
        for (const Ptr<DlgNode>& node : read->mNodes) {
            read->FindChainFirstNode(node->mDlgObjID);
            read->GetChainContextType(node->mDlgObjID);
            read->ResolveNodeID(node->mNext.mDlgObjID);
        }
    }
    auto copy = std::make_unique<Dlg>(*read);
    read.reset();

    bool ok = false;
    const RecordStream::Written first = DlgDocumentFuzz::Write(*copy, &ok);
    if (!ok)
        return 0;
    const auto readBack = [](const RecordStream::Written& written, Dlg& dlg) {
        fileSystem->mFiles["in.bin"] = StreamFile(written.mClasses, written.mBody);
        MetaStream back;
        if (!back.Open("in.bin", MetaStream::eModeRead))
            std::abort();
        if (!RecordStream::Serialize(dlg, back) || back.GetErrorFlags() != 0)
            std::abort();
    };
    Dlg settled;
    readBack(first, settled);
    const RecordStream::Written second = DlgDocumentFuzz::Write(settled);
    Dlg again;
    readBack(second, again);
    if (DlgDocumentFuzz::Write(again).mBody != second.mBody)
        std::abort();
    return 0;
}
