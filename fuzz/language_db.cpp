// Language databases ("landb") read from meta stream bodies, after the class table of a full
// database. A database read without error is searched (each record by id with alias chains
// allowed, by name, its text for each language), written, read back into a fresh database and
// written again: the read back must not fail and both writes must be equal.
#include "language/LanguageHooks.h"
#include "language_db_support.h"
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
        LanguageDB full;
        LanguageDBFuzz::FillFull(full);
        return RecordStream::Write(full).mClasses;
    }();
    return classes;
}

void Inspect(LanguageDB& db) {
    for (auto& [key, record] : db.mLanguageResources) {
        LanguageDB* found = nullptr;
        LanguageDB::FindLanguageRes(key, &found, true);
        LanguageDB::FindLanguageRes(record.mIDAlias, nullptr, true);
        for (std::uint32_t language = 0; language < 17; ++language)
            record.GetText(LocalizeInfo(language | 0x100u), false);
        record.GetAnimationResource();
        record.GetLength(LocalizeInfo(1));
    }
    LanguageDB::FindLanguageResByName(String("1.anm"), nullptr, true);
    std::vector<TRange<std::uint32_t>> ranges;
    db.GetIDRanges(ranges, true);
    for (const auto& range : ranges) {
        if (range.min > range.max)
            std::abort();
    }
    String text;
    LocalizeInfo(0xFFFFFFFFu).ToString(db.mRegistry, text, ',');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ObjCacheMgr* cache = new ObjCacheMgr();
    if (gFileSystem == nullptr) {
        gFileSystem = new MemoryFileSystem();
        LanguageDBFuzz::RegisterTypes();
        LanguageHooks hooks;
        hooks.mpAllowEndlessAliasChain = [] { return true; };
        SetLanguageHooks(hooks);
    }
    RecordStream::ReadInspectAndRoundTrip<LanguageDB>(*gFileSystem, "Fuzz.landb", Classes(),
                                                      std::string(reinterpret_cast<const char*>(data), size),
                                                      [](LanguageDB& read) { Inspect(read); });
    cache->FlushCache();
    return 0;
}
