// Any bytes as the body of an input-mapper file ("imap") after the class table of a full one.
// A mapper read without error is written and read back: that read must not fail and a second
// write must give the same bytes. Whatever was read is then switched on, handed events of the
// codes it maps (with game input on, no script state) and switched off, and its mappings are
// edited at every index it holds and just beyond.
#include "imap_file_support.h"
#include "record_stream_support.h"
#include "testsupport/MemoryFileSystem.h"
#include "testsupport/StreamTestFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

MemoryFileSystem* gFileSystem = nullptr;

const std::vector<StreamClass>& FullClasses() {
    static const std::vector<StreamClass> classes = [] {
        InputMapper full;
        ImapFileFuzz::FillMapper(full);
        return RecordStream::Write(full).mClasses;
    }();
    return classes;
}

void Exercise(InputMapper& mapper) {
    InputMapper::SetGameInputActive(true);
    mapper.SetActive(true);
    InputMapper::ProcessEvents();
    for (const InputMapper::EventMapping& mapping : mapper.GetMappedEvents())
        InputMapper::QueueEvent(mapping.mInputCode, mapping.mEvent, 0.5f, 0.5f, nullptr,
                                mapping.mControllerIndexOverride);
    InputMapper::ProcessEvents();
    (void)InputMapper::GetInputCodeName(mapper.GetEventCount() > 0 ? mapper.GetMappedEvents()[0].mInputCode : 0);
    const int count = mapper.GetEventCount();
    for (int i = -1; i <= count; ++i) {
        mapper.SetCallback(i, "F(x)");
        mapper.SetInput(i, i);
    }
    mapper.DeleteEvent(count / 2);
    mapper.SetActive(false);
    InputMapper::SetGameInputActive(false);
    InputMapper::ResetState();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (gFileSystem == nullptr) {
        gFileSystem = new MemoryFileSystem();
        ImapFileFuzz::RegisterTypes();
    }
    gFileSystem->mFiles.clear();
    const std::string body(reinterpret_cast<const char*>(data), size);
    gFileSystem->mFiles["in.imap"] = StreamFile(FullClasses(), body);
    InputMapper read;
    const bool readWell = RecordStream::Read(read, "in.imap");
    if (readWell) {
        const RecordStream::Written first = RecordStream::Write(read);
        gFileSystem->mFiles["back.imap"] = StreamFile(first.mClasses, first.mBody);
        InputMapper back;
        if (!RecordStream::Read(back, "back.imap"))
            std::abort();
        if (RecordStream::Write(back).mBody != first.mBody)
            std::abort();
    }
    Exercise(read);
    return 0;
}
