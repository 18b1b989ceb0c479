// Writes the seed corpus of the style_guide fuzz target: a whole style guide and override map as
// the engine writes them, an empty input, a guide cut short inside its second class, a guide
// claiming a huge number of classes, and an override map naming one guide twice.
// Usage: style_guide_seeds <folder>   (fuzz/corpus/style_guide/)
#include "meta/Meta.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/ObjCacheMgr.h"
#include "seed_files.h"
#include "style_guide_support.h"
#include "testsupport/MemoryFileSystem.h"
#include "testsupport/StreamTestFiles.h"

#include <cstdio>
#include <string>

namespace {

using namespace StyleGuideFuzz;

using ::WriteSeed;

bool WriteSeed(const std::string& folder, const std::string& name, Record record, const std::string& body) {
    return WriteSeed(folder, name, std::string(1, static_cast<char>(record)) + body);
}

template <class T> std::string Body(T& record) {
    {
        MetaStream stream;
        if (!stream.Open("mem/seed.bin", MetaStream::eModeWrite))
            return std::string();
        Meta::PerformSerialize(&record, GetMetaClassDescription<T>(), nullptr, stream);
    }
    return ReadStreamFile("seed.bin").mBody;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: style_guide_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    MemoryFileSystem files;
    ObjCacheMgr cache;
    RegisterTypes();

    StyleGuide guide = FullGuide();
    StyleGuideMapper mapper = FullOverrideMap();
    const std::string guideBody = Body(guide);
    const std::string mapBody = Body(mapper);

    // The member's size block (4 bytes), then the class count.
    std::string hugeCount = guideBody;
    hugeCount.replace(4, 4, LE32(0x7FFFFFFF));
    // Both entries under the first key's name: count, then (key, value) twice.
    const std::string firstEntry = Text("bob.style") + Text("");
    const std::string twice = Block(LE32(2) + firstEntry + Text("bob.style") + Text("mira_sad.style"));

    bool ok = WriteSeed(folder, "guide_whole", eGuide, guideBody);
    ok &= WriteSeed(folder, "map_whole", eOverrideMap, mapBody);
    ok &= WriteSeed(folder, "empty", eGuide, std::string());
    ok &= WriteSeed(folder, "guide_cut_short", eGuide, guideBody.substr(0, guideBody.size() * 3 / 4));
    ok &= WriteSeed(folder, "guide_huge_class_count", eGuide, hugeCount);
    ok &= WriteSeed(folder, "map_guide_twice", eOverrideMap, twice);
    return ok ? 0 : 1;
}
