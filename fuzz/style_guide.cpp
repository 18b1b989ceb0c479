// Style guides ("style") and style-guide override maps ("sgm") read from meta stream bodies: the
// first byte picks the record (StyleGuideFuzz::Record), the rest is its body, after the class
// table of a full record of that kind. A record read without error has its palette classes and
// groups looked up, is written, read back into a fresh record and written again: the read back
// must not fail and both writes must be equal.
#include "meta/Meta.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "record_stream_support.h"
#include "resources/ObjCacheMgr.h"
#include "style_guide_support.h"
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

void Inspect(StyleGuide& guide) {
    for (int i = 0; i < guide.mPaletteClasses.GetSize(); ++i) {
        ActingPaletteClass& paletteClass = guide.mPaletteClasses[i];
        if (guide.FindPaletteClass(paletteClass.mName) == nullptr)
            std::abort();
        for (int j = 0; j < paletteClass.mPaletteGroups.GetSize(); ++j) {
            if (paletteClass.FindGroup(paletteClass.mPaletteGroups[j].mName) == nullptr)
                std::abort();
        }
        if (paletteClass.mPaletteGroups.GetSize() > 0 && paletteClass.GetDefaultGroup() == nullptr)
            std::abort();
    }
}

void Inspect(StyleGuideMapper& mapper) {
    for (const auto& entry : mapper.mStyleGuideMap) {
        if (mapper.mStyleGuideMap.Find(entry.first) == nullptr)
            std::abort();
    }
}

template <class T> void RoundTrip(const std::string& body, T (*makeFull)(), const char* name) {
    gFileSystem->mFiles[name] = StreamFile(Classes(makeFull), body);
    Written first;
    {
        T read;
        if (!Read(read, name))
            return;
        Inspect(read);
        first = Write(read);
    }
    gFileSystem->mFiles[name] = StreamFile(first.mClasses, first.mBody);
    T again;
    if (!Read(again, name))
        std::abort();
    if (Write(again).mBody != first.mBody)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Handles read enter their names in the cache, which each input empties again.
    static ObjCacheMgr* cache = new ObjCacheMgr();
    if (gFileSystem == nullptr) {
        gFileSystem = new MemoryFileSystem();
        StyleGuideFuzz::RegisterTypes();
    }
    gFileSystem->mFiles.clear();
    if (size == 0)
        return 0;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % StyleGuideFuzz::eRecordCount) {
    case StyleGuideFuzz::eGuide:
        RoundTrip(body, &StyleGuideFuzz::FullGuide, "Fuzz.style");
        break;
    default:
        RoundTrip(body, &StyleGuideFuzz::FullOverrideMap, "Fuzz.sgm");
        break;
    }
    cache->FlushCache();
    return 0;
}
