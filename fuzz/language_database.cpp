// Older language databases ("langdb") read from meta stream bodies, after the class table of a
// full database. A database read without error has every line measured (silent stage
// directions parsed from the text read), checksummed and looked up by name and id, its shown
// characters counted, then it is written, read back into a fresh database and written again: the
// read back must not fail and both writes must be equal.
#include "language_database_support.h"
#include "meta/Meta.h"
#include "record_stream_support.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/MemoryFileSystem.h"
#include "testsupport/StreamTestFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

MemoryFileSystem* gFileSystem = nullptr;

const std::vector<StreamClass>& Classes() {
    static const std::vector<StreamClass> classes = [] {
        LanguageDatabase full;
        LanguageDatabaseFuzz::FillFull(full);
        return RecordStream::Write(full).mClasses;
    }();
    return classes;
}

void Inspect(LanguageDatabase& database) {
    for (auto& [id, line] : database.mLanguageResources) {
        if (line.GetId() != id && line.GetResourceName().empty())
            std::abort();
        const float length = line.GetLength();
        if (!(length > 0.0f))
            std::abort();
        line.UpdateChecksum();
        line.GetAnimationResource();
        database.FindResourceByName(line.mhAnimation.GetObjectName());
        database.FindResourceByName(line.GetResourceName());
    }
    if (database.CountDisplayCharacters(String(), false) < 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ObjCacheMgr* cache = new ObjCacheMgr();
    if (gFileSystem == nullptr) {
        gFileSystem = new MemoryFileSystem();
        LanguageDatabaseFuzz::RegisterTypes();
    }
    RecordStream::ReadInspectAndRoundTrip<LanguageDatabase>(*gFileSystem, "Fuzz.langdb", Classes(),
                                                            std::string(reinterpret_cast<const char*>(data), size),
                                                            [](LanguageDatabase& read) { Inspect(read); });
    cache->FlushCache();
    return 0;
}
