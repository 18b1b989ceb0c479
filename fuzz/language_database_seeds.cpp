// Writes the seed corpus of the language_database fuzz target: a whole database as the engine
// writes it, an empty input, one cut short inside its lines, and one claiming a huge line count.
// Usage: language_database_seeds <folder>   (fuzz/corpus/language_database/)
#include "language_database_support.h"
#include "meta/Meta.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/ObjCacheMgr.h"
#include "seed_files.h"
#include "testsupport/MemoryFileSystem.h"
#include "testsupport/StreamTestFiles.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: language_database_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    MemoryFileSystem files;
    ObjCacheMgr cache;
    LanguageDatabaseFuzz::RegisterTypes();

    std::string whole;
    {
        LanguageDatabase full;
        LanguageDatabaseFuzz::FillFull(full);
        MetaStream stream;
        if (!stream.Open("mem/seed.bin", MetaStream::eModeWrite))
            return 1;
        Meta::PerformSerialize(&full, GetMetaClassDescription<LanguageDatabase>(), nullptr, stream);
    }
    whole = ReadStreamFile("seed.bin").mBody;

    // The map's size block (u32), then its count.
    std::string hugeCount = whole;
    if (hugeCount.size() > 8)
        hugeCount.replace(4, 4, LE32(0x7FFFFFFF));

    bool ok = !whole.empty();
    ok &= WriteSeed(folder, "whole", whole);
    ok &= WriteSeed(folder, "empty", std::string());
    ok &= WriteSeed(folder, "cut_short", whole.substr(0, whole.size() / 2));
    ok &= WriteSeed(folder, "huge_line_count", hugeCount);
    return ok ? 0 : 1;
}
