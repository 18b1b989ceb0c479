// Writes the seed corpus of the dlg_settings fuzz target: the filled settings as written; empty
// settings; the first cut short; the first with a negative and with a hostile group count.
// Usage: dlg_settings_seeds <folder>   (fuzz/corpus/dlg_settings/)
#include "dlg_settings_support.h"
#include "meta/MetaHooks.h"
#include "seed_files.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dlg_settings_seeds <folder>\n");
        return 2;
    }
    RegisterMetaTypes();
    HintedMemoryFileSystem fileSystem;
    const std::string folder = argv[1];

    DlgSystemSettings filled;
    DlgSettingsFuzz::Fill(filled);
    const std::string whole = RecordStream::Write(filled).mBody;
    DlgSystemSettings empty;
    const std::string defaults = RecordStream::Write(empty).mBody;
    if (whole.size() < 4)
        return 1;
    // The user map's group count leads the body.
    std::string negativeCount = whole;
    negativeCount.replace(0, 4, LE32(0xFFFFFFFFu));
    std::string hugeCount = whole;
    hugeCount.replace(0, 4, LE32(0x7FFFFFFF));

    bool ok = WriteSeed(folder, "whole", whole);
    ok &= WriteSeed(folder, "defaults", defaults);
    ok &= WriteSeed(folder, "empty", std::string());
    ok &= WriteSeed(folder, "cut_short", whole.substr(0, whole.size() / 2));
    ok &= WriteSeed(folder, "negative_count", negativeCount);
    ok &= WriteSeed(folder, "huge_count", hugeCount);
    return ok ? 0 : 1;
}
