// Writes the seed corpus of the font_file fuzz target: a whole font as the engine writes it, an
// empty font, an empty input, one cut short inside its glyph records, and one claiming a huge
// glyph count.
// Usage: font_file_seeds <folder>   (fuzz/corpus/font_file/)
#include "font_file_support.h"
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

std::string Body(Font& font) {
    {
        MetaStream stream;
        if (!stream.Open("mem/seed.bin", MetaStream::eModeWrite))
            return std::string();
        Meta::PerformSerialize(&font, GetMetaClassDescription<Font>(), nullptr, stream);
    }
    return ReadStreamFile("seed.bin").mBody;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: font_file_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    MemoryFileSystem files;
    ObjCacheMgr cache;
    FontFuzz::RegisterTypes();

    Font full;
    FontFuzz::FillFull(full);
    const std::string whole = Body(full);
    Font nothing;
    const std::string empty = Body(nothing);

    // The glyph count follows the name, the flag and the three scaling values; find it by its
    // value (3) after them.
    std::string hugeCount = whole;
    const std::string three("\x03\x00\x00\x00", 4);
    const std::size_t at = hugeCount.find(three, full.mName.size());
    if (at != std::string::npos)
        hugeCount.replace(at, 4, LE32(0x7FFFFFFF));

    bool ok = WriteSeed(folder, "whole", whole);
    ok &= WriteSeed(folder, "empty_font", empty);
    ok &= WriteSeed(folder, "empty", std::string());
    ok &= WriteSeed(folder, "cut_short", whole.substr(0, whole.size() / 2));
    ok &= WriteSeed(folder, "huge_glyph_count", hugeCount);
    return ok ? 0 : 1;
}
