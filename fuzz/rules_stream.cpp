// Rule sets, rules and logic groups read from meta stream bodies: the first byte picks the record
// (RulesStreamFuzz::Record), the rest is its body, after the class table of a full record of that
// kind. A record read without error is written and read back into a fresh record twice over:
// when the first write could be read back (no property set flagged never to be written), neither
// read back may fail and the second and third writes must be equal. The first round may change
// the stored form: a text stored with a length but a leading zero byte reads as empty, is
// written as an empty text and reads back as its holder's default (a logic group's name "0").
// Every record is also copied and assigned over a full one, and the copies written, so the
// copies' ownership is exercised too.
#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "record_stream_support.h"
#include "rules_stream_support.h"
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

template <class T> const std::vector<StreamClass>& Classes(T (*makeFull)()) {
    static const std::vector<StreamClass> classes = [makeFull] {
        T full = makeFull();
        return Write(full).mClasses;
    }();
    return classes;
}

// Writes the record read from the named file; false (and nothing written) when it was not read
// well or could not be read back as written. Copies and assignments of it are written too.
template <class T> bool WriteRead(const char* name, T (*makeFull)(), Written& written) {
    T read;
    const bool readWell = Read(read, name);

    // Whatever was read, copies and assignments own what they hold.
    {
        T copy(read);
        T assigned = makeFull();
        assigned = read;
        Write(copy);
        Write(assigned);
    }
    if (!readWell)
        return false;
    bool writable = false;
    written = Write(read, &writable);
    return writable;
}

template <class T> void RoundTrip(const std::string& body, T (*makeFull)(), const char* name) {
    gFileSystem->mFiles[name] = StreamFile(Classes(makeFull), body);
    Written first;
    if (!WriteRead(name, makeFull, first))
        return;
    // One record at a time: deeply nested records take much memory.
    gFileSystem->mFiles[name] = StreamFile(first.mClasses, first.mBody);
    Written second;
    {
        T settled;
        if (!Read(settled, name))
            std::abort();
        second = Write(settled);
    }
    gFileSystem->mFiles[name] = StreamFile(second.mClasses, second.mBody);
    T again;
    if (!Read(again, name))
        std::abort();
    if (Write(again).mBody != second.mBody)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (gFileSystem == nullptr) {
        gFileSystem = new MemoryFileSystem();
        RulesStreamFuzz::RegisterTypes();
    }
    gFileSystem->mFiles.clear();
    if (size == 0)
        return 0;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case RulesStreamFuzz::eRules:
        RoundTrip(body, &RulesStreamFuzz::FullRules, "Fuzz.rules");
        break;
    case RulesStreamFuzz::eRule:
        RoundTrip(body, &RulesStreamFuzz::FullRule, "in.bin");
        break;
    default:
        RoundTrip(body, &RulesStreamFuzz::FullGroup, "in.bin");
        break;
    }
    PropertySet::UpdateModifiedSets();
    return 0;
}
