// Fonts ("font") read from meta stream bodies, after the class table of a full font. A font
// read without error answers a glyph for every byte (a record of its own or record 0) and a
// page or none for each glyph, is written, read back into a fresh font and written again: the
// read back must not fail and both writes must be equal.
#include "font_file_support.h"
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
        Font full;
        FontFuzz::FillFull(full);
        return RecordStream::Write(full).mClasses;
    }();
    return classes;
}

void Inspect(const Font& font) {
    for (int byte = 0; byte < 256; ++byte) {
        const Font::GlyphInfo* glyph = font.GetGlyph(static_cast<unsigned char>(byte));
        if ((glyph == nullptr) != font.mGlyphInfo.IsEmpty())
            std::abort();
        if (glyph == nullptr)
            continue;
        if (glyph != &font.mGlyphInfo[0] && glyph != &font.mGlyphInfo[byte])
            std::abort();
        const Z4Texture* page = font.GetGlyphPage(*glyph);
        if (page != nullptr && (page < font.mTexturePages.begin() || page >= font.mTexturePages.end()))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ObjCacheMgr* cache = new ObjCacheMgr();
    if (gFileSystem == nullptr) {
        gFileSystem = new MemoryFileSystem();
        FontFuzz::RegisterTypes();
    }
    RecordStream::ReadInspectAndRoundTrip<Font>(*gFileSystem, "Fuzz.font", Classes(),
                                                std::string(reinterpret_cast<const char*>(data), size),
                                                [](Font& read) { Inspect(read); });
    cache->FlushCache();
    return 0;
}
