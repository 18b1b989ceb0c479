// Writes the seed corpus of the rules_stream fuzz target: a whole rule set, rule and logic group
// as the engine writes them, an empty input, a set cut short inside its second rule, a set
// claiming a huge number of names, a group nested deeper than any reader goes, groups nested
// inside each other that each claim far more children than the data holds, and an item map
// naming one item twice.
// Usage: rules_stream_seeds <folder>   (fuzz/corpus/rules_stream/)
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "rules_stream_support.h"
#include "seed_files.h"
#include "testsupport/MemoryFileSystem.h"

#include <cstdio>
#include <string>

namespace {

using namespace RulesStreamFuzz;

using ::WriteSeed;

// A seed: the record's byte, then the body.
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

// A default group as stored, with the item map and child array given.
std::string GroupBody(const std::string& items, const std::string& children) {
    return LE32(1) + Block(items) + Block(children) + LE32(1) + LE32(1) + Block(Text("0"));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: rules_stream_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    MemoryFileSystem files;
    RegisterTypes();

    Rules rules = FullRules();
    Rule rule = FullRule();
    LogicGroup group = FullGroup();
    const std::string rulesBody = Body(rules);
    const std::string itemMap = Body(group.mItems);

    // Flags (4 bytes) and the empty handle's block (8), then the block of names and rules.
    std::string cut = rulesBody.substr(0, rulesBody.size() - 6);
    cut.replace(12, 4, LE32(static_cast<std::uint32_t>(cut.size() - 12)));
    const std::string hugeNames = LE32(1) + Block(Text("")) + Block(LE32(0x7FFFFFFF) + Text("a"));

    // Each level holds one child: far deeper than a read may nest.
    std::string deep = GroupBody(LE32(0), LE32(0));
    for (int i = 0; i < 200; ++i)
        deep = GroupBody(LE32(0), LE32(1) + deep);

    // Each level claims 2^31 - 1 children and holds one: the reservations of all the levels
    // together must stay within the bytes.
    std::string claiming = GroupBody(LE32(0), LE32(0));
    for (int i = 0; i < 30; ++i)
        claiming = GroupBody(LE32(0), LE32(0x7FFFFFFF) + claiming);

    // The one stored item twice under its name.
    const std::string twice = LE32(2) + itemMap.substr(4) + itemMap.substr(4);

    bool ok = WriteSeed(folder, "rules_whole", eRules, rulesBody);
    ok &= WriteSeed(folder, "rule_whole", eRule, Body(rule));
    ok &= WriteSeed(folder, "group_whole", eLogicGroup, Body(group));
    ok &= WriteSeed(folder, "empty", eRules, std::string());
    ok &= WriteSeed(folder, "rules_cut_short", eRules, cut);
    ok &= WriteSeed(folder, "rules_huge_name_count", eRules, hugeNames);
    ok &= WriteSeed(folder, "group_deep", eLogicGroup, deep);
    ok &= WriteSeed(folder, "group_item_twice", eLogicGroup, GroupBody(twice, LE32(0)));
    ok &= WriteSeed(folder, "group_nested_huge_counts", eLogicGroup, claiming);
    return ok ? 0 : 1;
}
