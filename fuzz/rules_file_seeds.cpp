// Writes the seed corpus of the rules_file fuzz target: whole rule-set files as the engine writes
// them (the seed rules, an empty set, a set whose rules hold both items and children), a file cut
// short inside its last rule, and one whose last rule's category block claims more than the file
// holds.
// Usage: rules_file_seeds <folder>   (fuzz/corpus/rules_file/)
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "rules_file_support.h"
#include "seed_files.h"
#include "testsupport/MemoryFileSystem.h"

#include <cstdio>
#include <string>

namespace {

// The whole file (header, class table, body) the engine writes for the set.
std::string WholeFile(Rules& rules) {
    MemoryFileSystem files;
    {
        MetaStream stream;
        if (!stream.Open("mem/seed.rules", MetaStream::eModeWrite))
            return std::string();
        Meta::PerformSerialize(&rules, GetMetaClassDescription<Rules>(), nullptr, stream);
    }
    return files.mFiles["seed.rules"];
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: rules_file_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    RulesFileFuzz::RegisterTypes();

    Rules seed = RulesFileFuzz::SeedRules();
    const std::string whole = WholeFile(seed);
    Rules empty;
    Rules single;
    single.mRuleMap[String("full")] = new Rule(RulesStreamFuzz::FullRule());

    // The last rule (a default one, "b") ends with its category: a size field and an empty text
    // (8 bytes). Its size field then claims far more than the file holds.
    std::string overlong = whole;
    if (overlong.size() > 8)
        overlong.replace(overlong.size() - 8, 4, std::string("\xFF\xFF\xFF\x0F", 4));

    bool ok = !whole.empty();
    ok &= WriteSeed(folder, "rules_seed", whole);
    ok &= WriteSeed(folder, "rules_empty", WholeFile(empty));
    ok &= WriteSeed(folder, "rules_single_full", WholeFile(single));
    ok &= WriteSeed(folder, "rules_cut_short", whole.substr(0, whole.size() - 7));
    ok &= WriteSeed(folder, "rules_overlong_field", overlong);
    return ok ? 0 : 1;
}
