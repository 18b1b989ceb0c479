// Writes the seed corpus of the prop_file fuzz target: plain streams of a set with keys of many
// types and a parent, a version-0 set with type and key names, a set followed by the thrown-away
// set of flag PropertySet::kFlagReadExtraSet, a set holding a set, a set naming itself and an unknown type, hostile
// counts, a file cut short, and one set as the engine writes it (block form). Usage: prop_file_seeds <folder>
// (fuzz/corpus/prop_file/)
#include "meta/MetaSerialize.h"
#include "prop_file_support.h"
#include "seed_files.h"
#include "testsupport/MemoryFileSystem.h"

#include <cstdio>
#include <string>

namespace {

using namespace PropFileFuzz;

std::string ManyTypes() {
    return LE32(7) + Group(GetMetaClassDescription<int>(), {{"Health", LE32(5)}, {"Count", LE32(2)}}) +
           Group(GetMetaClassDescription<float>(), {{"Speed", F32(1.5f)}}) +
           Group(GetMetaClassDescription<String>(), {{"Name", Text("seed")}}) +
           Group(GetMetaClassDescription<bool>(), {{"On", "1"}}) +
           Group(GetMetaClassDescription<Vector3>(), {{"Position", F32(1.0f) + F32(2.0f) + F32(3.0f)}}) +
           Group(GetMetaClassDescription<Handle<PropertySet>>(), {{"Link", Text("root.prop")}}) +
           Group(GetMetaClassDescription<Set<String>>(), {{"Tags", LE32(2) + Text("a") + Text("b")}});
}

std::string EngineWritten() {
    MemoryFileSystem files;
    {
        PropertySet set;
        set.SetKeyValue<int>(Symbol("Health"), 3, true);
        set.SetKeyValue<String>(Symbol("Name"), String("written"), true);
        set.SetKeyValue<Vector2>(Symbol("Offset"), Vector2(0.5f, 0.25f), true);
        MetaStream stream;
        if (!stream.Open("mem/engine.prop", MetaStream::eModeWrite))
            return std::string();
        Meta::PerformSerialize(&set, GetMetaClassDescription<PropertySet>(), nullptr, stream);
    }
    return files.mFiles["engine.prop"];
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    RegisterTypes();
    bool written = true;

    const std::string whole = SetFile(SetForm(1, 0x8000, {"base.prop"}, ManyTypes()));
    written &= WriteSeed(folder, "whole", whole);
    written &= WriteSeed(folder, "cut_short", whole.substr(0, whole.size() - 9));

    const std::string version0 = LE32(2) + Text("int") + LE32(1) + Text("Health") + LE32(1) + Text("class String") +
                                 LE32(1) + Text("Name") + Text("old");
    written &= WriteSeed(folder, "version0", SetFile(SetForm(0, 0, {"base.prop"}, version0)));

    const std::string extra = SetForm(1, 0, {"root.prop"}, LE32(0));
    written &= WriteSeed(
        folder, "extra_set",
        SetFile(SetForm(1, 0x400, {}, LE32(1) + Group(GetMetaClassDescription<int>(), {{"Outer", LE32(1)}}) + extra)));

    const std::string inner =
        SetForm(1, 0, {"base.prop"}, LE32(1) + Group(GetMetaClassDescription<int>(), {{"Inner", LE32(4)}}));
    written &= WriteSeed(
        folder, "nested_set",
        SetFile(SetForm(1, 0, {}, LE32(1) + Group(GetMetaClassDescription<PropertySet>(), {{"Child", inner}}))));

    written &=
        WriteSeed(folder, "self_and_unknown",
                  SetFile(SetForm(1, 0, {"fuzz.prop", "base.prop"},
                                  LE32(2) + Group(GetMetaClassDescription<int>(), {{"Kept", LE32(9)}}) +
                                      StoredSymbol("class NoSuchType") + LE32(1) + StoredSymbol("Lost") + LE32(0))));

    written &= WriteSeed(folder, "huge_counts",
                         SetFile(SetForm(1, 0, {},
                                         LE32(1) + LE64(GetMetaClassDescription<int>()->mHash) + LE32(0) +
                                             LE32(0x7FFFFFFF) + StoredSymbol("One") + LE32(1))));

    written &= WriteSeed(folder, "engine_written", EngineWritten());
    if (!written) {
        std::fprintf(stderr, "could not write the seeds to %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
