// Small typed records read from meta stream bodies: the first byte picks the record (a note, an
// audio data header, idle slot defaults, movie-capture settings, a string filter), the rest is
// its body, after a class table listing the current layouts of the types it holds. Notes are
// read from a file named "Fuzz.note", so the file-name check runs. A record read without error
// is written, read back into a fresh record and written again: both writes must be equal and the
// second read must not fail.
#include "animation/IdleSlotDefaults.h"
#include "media/AudioData.h"
#include "media/MovieCaptureInfo.h"
#include "media/StringFilter.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "record_stream_support.h"
#include "services/Note.h"
#include "testsupport/MemoryFileSystem.h"
#include "testsupport/StreamTestFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

MemoryFileSystem* gFileSystem = nullptr;

using RecordStream::Read;
using RecordStream::Write;
using RecordStream::Written;

// The class table of a record holding one of everything it can hold.
template <class T> const std::vector<StreamClass>& Classes(T (*makeFull)()) {
    static const std::vector<StreamClass> classes = [makeFull] {
        T full = makeFull();
        return Write(full).mClasses;
    }();
    return classes;
}

template <class T> void RoundTrip(const std::string& body, T (*makeFull)(), const char* name) {
    gFileSystem->mFiles[name] = StreamFile(Classes(makeFull), body);
    T read;
    if (!Read(read, name))
        return;
    const Written first = Write(read);

    gFileSystem->mFiles[name] = StreamFile(first.mClasses, first.mBody);
    T again;
    if (!Read(again, name))
        std::abort();
    if (Write(again).mBody != first.mBody)
        std::abort();
}

Note FullNote() {
    Note note;
    note.AddEntry();
    return note;
}
AudioData FullAudioData() {
    return AudioData();
}
IdleSlotDefaults FullIdleSlotDefaults() {
    return IdleSlotDefaults();
}
MovieCaptureInfo FullMovieCaptureInfo() {
    return MovieCaptureInfo();
}
StringFilter FullStringFilter() {
    StringFilter filter;
    filter.mFilterStrings.insert(String("x"));
    return filter;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (gFileSystem == nullptr)
        gFileSystem = new MemoryFileSystem();
    gFileSystem->mFiles.clear();
    if (size == 0)
        return 0;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5) {
    case 0:
        RoundTrip(body, &FullNote, "Fuzz.note");
        break;
    case 1:
        RoundTrip(body, &FullAudioData, "in.aud");
        break;
    case 2:
        RoundTrip(body, &FullIdleSlotDefaults, "in.bin");
        break;
    case 3:
        RoundTrip(body, &FullMovieCaptureInfo, "in.bin");
        break;
    default:
        RoundTrip(body, &FullStringFilter, "in.bin");
        break;
    }
    return 0;
}
