// Writes the seed corpus of the language_db fuzz target: a whole database as the engine writes
// it, an empty input, one cut short inside its records, one claiming a huge record count, and one
// whose registry holds a flag index no localisation can have.
// Usage: language_db_seeds <folder>   (fuzz/corpus/language_db/)
#include "language_db_support.h"
#include "meta/Meta.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/ObjCacheMgr.h"
#include "seed_files.h"
#include "testsupport/MemoryFileSystem.h"
#include "testsupport/StreamTestFiles.h"

#include <cstdio>
#include <string>

namespace {

std::string Body(LanguageDB& db) {
    {
        MetaStream stream;
        if (!stream.Open("mem/seed.bin", MetaStream::eModeWrite))
            return std::string();
        Meta::PerformSerialize(&db, GetMetaClassDescription<LanguageDB>(), nullptr, stream);
    }
    return ReadStreamFile("seed.bin").mBody;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: language_db_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    MemoryFileSystem files;
    ObjCacheMgr cache;
    LanguageDBFuzz::RegisterTypes();

    LanguageDB full;
    LanguageDBFuzz::FillFull(full);
    const std::string whole = Body(full);

    LanguageDB farFlag;
    LanguageDBFuzz::FillFull(farFlag);
    farFlag.mRegistry.mFlagIndexMap["far"] = 40;
    farFlag.mRegistry.mFlagIndexMapReverse[40] = "far";
    const std::string farBody = Body(farFlag);

    // Owner (block + i32), generator (block + i32), then the records' block and count.
    std::string hugeCount = whole;
    if (hugeCount.size() > 24)
        hugeCount.replace(20, 4, LE32(0x7FFFFFFF));

    bool ok = WriteSeed(folder, "whole", whole);
    ok &= WriteSeed(folder, "empty", std::string());
    ok &= WriteSeed(folder, "cut_short", whole.substr(0, whole.size() / 2));
    ok &= WriteSeed(folder, "huge_record_count", hugeCount);
    ok &= WriteSeed(folder, "flag_index_40", farBody);
    return ok ? 0 : 1;
}
