// The dialog system settings read from meta stream bodies: any bytes, after a header whose
// class table lists the current layouts, are read as a DlgSystemSettings. The settings are
// copied and the copy outlives its source. What was read is written and read back twice over:
// when the first write succeeded, neither read back may fail, and the second and third writes
// must be equal (the first read may upgrade version-1 groups and give ids to groups without).
#include "dlg_settings_support.h"
#include "meta/MetaHooks.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static HintedMemoryFileSystem* fileSystem = [] {
        RegisterMetaTypes();
        return new HintedMemoryFileSystem();
    }();
    static const std::vector<StreamClass> classes = [] {
        DlgSystemSettings sample;
        DlgSettingsFuzz::Fill(sample);
        return RecordStream::Write(sample).mClasses;
    }();

    auto read = std::make_unique<DlgSystemSettings>();
    fileSystem->mFiles["in.bin"] = StreamFile(classes, std::string(reinterpret_cast<const char*>(data), size));
    {
        ConsoleRecorder console;
        MetaStream stream;
        if (!stream.Open("in.bin", MetaStream::eModeRead))
            std::abort();
        RecordStream::Serialize(*read, stream);
    }
    auto copy = std::make_unique<DlgSystemSettings>(*read);
    read.reset();

    bool ok = false;
    const RecordStream::Written first = RecordStream::Write(*copy, &ok);
    if (!ok)
        return 0;
    const auto readBack = [](const RecordStream::Written& written, DlgSystemSettings& settings) {
        fileSystem->mFiles["in.bin"] = StreamFile(written.mClasses, written.mBody);
        if (!RecordStream::Read(settings, "in.bin"))
            std::abort();
    };
    DlgSystemSettings settled;
    readBack(first, settled);
    const RecordStream::Written second = RecordStream::Write(settled);
    DlgSystemSettings again;
    readBack(second, again);
    if (RecordStream::Write(again).mBody != second.mBody)
        std::abort();
    return 0;
}
