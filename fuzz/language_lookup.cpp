// The line-id lookup map read from meta stream bodies: any bytes, after a header whose class
// table lists the current layouts, are read as a LanguageLookupMap, then asked for the document
// of a few ids. What was read is written and read back twice over: when the first write
// succeeded, neither read back may fail, and the second and third writes must be equal.
#include "dlg/data/DlgDataHooks.h"
#include "language_lookup_support.h"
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
        LanguageLookupMap sample;
        LanguageLookupFuzz::Fill(sample);
        return RecordStream::Write(sample).mClasses;
    }();

    auto read = std::make_unique<LanguageLookupMap>();
    fileSystem->mFiles["in.bin"] = StreamFile(classes, std::string(reinterpret_cast<const char*>(data), size));
    {
        ConsoleRecorder console;
        MetaStream stream;
        if (!stream.Open("in.bin", MetaStream::eModeRead))
            std::abort();
        RecordStream::Serialize(*read, stream);
        for (std::uint32_t id : {0u, 7u, 160u, 500u, 0xFFFFFFFFu})
            read->FindDlg(id);
    }

    bool ok = false;
    const RecordStream::Written first = RecordStream::Write(*read, &ok);
    if (!ok)
        return 0;
    const auto readBack = [](const RecordStream::Written& written, LanguageLookupMap& map) {
        fileSystem->mFiles["in.bin"] = StreamFile(written.mClasses, written.mBody);
        if (!RecordStream::Read(map, "in.bin"))
            std::abort();
    };
    LanguageLookupMap settled;
    readBack(first, settled);
    const RecordStream::Written second = RecordStream::Write(settled);
    LanguageLookupMap again;
    readBack(second, again);
    if (RecordStream::Write(again).mBody != second.mBody)
        std::abort();
    return 0;
}
