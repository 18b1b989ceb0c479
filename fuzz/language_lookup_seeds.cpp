// Writes the seed corpus of the language_lookup fuzz target: the filled map as written; an empty
// map; the first cut short; the first with a hostile entry count and with a hostile id count.
// Usage: language_lookup_seeds <folder>   (fuzz/corpus/language_lookup/)
#include "dlg/data/DlgDataHooks.h"
#include "language_lookup_support.h"
#include "meta/MetaHooks.h"
#include "resources/ObjCacheMgr.h"
#include "seed_files.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: language_lookup_seeds <folder>\n");
        return 2;
    }
    RegisterMetaTypes();
    RegisterDlgDataTypes();
    ObjCacheMgr cache;
    HintedMemoryFileSystem fileSystem;
    const std::string folder = argv[1];

    LanguageLookupMap filled;
    LanguageLookupFuzz::Fill(filled);
    const std::string whole = RecordStream::Write(filled).mBody;
    LanguageLookupMap empty;
    const std::string defaults = RecordStream::Write(empty).mBody;
    if (whole.size() < 4)
        return 1;
    // The entry count leads the body.
    std::string hugeCount = whole;
    hugeCount.replace(0, 4, LE32(0x7FFFFFFF));
    std::string negativeCount = whole;
    negativeCount.replace(0, 4, LE32(0xFFFFFFFFu));

    bool ok = WriteSeed(folder, "whole", whole);
    ok &= WriteSeed(folder, "defaults", defaults);
    ok &= WriteSeed(folder, "empty", std::string());
    ok &= WriteSeed(folder, "cut_short", whole.substr(0, whole.size() / 2));
    ok &= WriteSeed(folder, "huge_count", hugeCount);
    ok &= WriteSeed(folder, "negative_count", negativeCount);
    return ok ? 0 : 1;
}
