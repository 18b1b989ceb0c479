// Writes the seed corpus of the chore_stream fuzz target: the three objects as the engine writes
// them, an empty body, one cut short, a chore whose counts cannot fit, a resource whose block
// count and an agent whose resource count cannot fit, a resource whose animation lists values,
// a dependency list of an unknown type and of a type that is no list of names, and a texture
// with tool properties.
// Usage: chore_stream_seeds <folder>   (fuzz/corpus/chore_stream/)
#include "chore_stream_support.h"
#include "resources/ObjCacheMgr.h"
#include "seed_files.h"
#include "testsupport/MemoryFileSystem.h"

#include <cstdio>
#include <string>

using namespace ChoreStreamFuzz;

namespace {

template <class T> std::string Body(T& object) {
    MetaStream stream;
    if (!stream.Open("mem/one.bin", MetaStream::eModeWrite))
        std::abort();
    Serialize(object, stream);
    if (!stream.Close())
        std::abort();
    return ReadStreamFile("one.bin").mBody;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    RegisterTypes();
    MemoryFileSystem files;
    ObjCacheMgr cache;
    Contents contents;
    Fill(contents);
    const std::string chore = Body(contents.mChore);
    const std::string table = Body(contents.mTable);
    const std::string texture = Body(contents.mTexture);
    const std::string whole = chore + table + texture;

    bool written = WriteSeed(folder, "whole", whole);
    written &= WriteSeed(folder, "empty", "");
    written &= WriteSeed(folder, "cut_short", whole.substr(0, whole.size() / 2));

    // The counts follow the name's size block, the flags and the length.
    const std::size_t counts = Block(Text("wave.chore")).size() + 8;
    std::string hugeCounts = whole;
    hugeCounts.replace(counts, 8, LE32(0x7FFFFFFF) + LE32(1));
    written &= WriteSeed(folder, "huge_counts", hugeCounts);

    // The resource's block count and the agent's resource count, each the u32 before the first
    // element, made larger than any data.
    const auto replaceCount = [&](std::size_t countAt, std::uint32_t count, const char* name) {
        std::string seed = whole;
        seed.replace(countAt, 4, LE32(count));
        written &= WriteSeed(folder, name, seed);
    };
    const std::size_t blocks = whole.find(F32(0.5f) + F32(1.0f));
    const std::string agentBody = Body(*contents.mChore.mAgents[0]);
    const std::size_t agent = whole.find(agentBody);
    const std::size_t indices = whole.find(LE32(1) + LE32(0), agent + Block(Text("Bob")).size() + 4);
    if (blocks == std::string::npos || blocks < 4 || agent == std::string::npos || indices == std::string::npos)
        std::abort();
    replaceCount(blocks - 4, 0x10000000u, "huge_block_count");
    replaceCount(indices, 0x7FFFFFFFu, "huge_agent_resources");

    // A chore without elements ends with its dependency list's size block.
    Chore bare;
    const std::string bareChore = Body(bare);
    const std::string head = bareChore.substr(0, bareChore.size() - Block("0").size());
    const std::string unknownType = Block("1" + LE64(0x0123456789ABCDEFull) + LE32(0) + LE32(1) + Text("a.anm"));
    written &= WriteSeed(folder, "unknown_list_type", head + unknownType + table + texture);
    const std::string intList =
        Block("1" + LE64(GetMetaClassDescription<DCArray<int>>()->mHash) + LE32(0) + LE32(2) + LE32(7) + LE32(9));
    written &= WriteSeed(folder, "int_list_type", head + intList + table + texture);

    // A texture written with tool properties: '1' and a property set where the '0' is.
    PropertySet props;
    props.SetKeyValue<int>(Symbol("Quality"), 3, true);
    const std::string set = Body(props);
    const std::size_t toolProps =
        Block(LE32(kDefaultSamplerStateWord)).size() + Block(Text("brick.d3dtx")).size() + Block(Text("")).size();
    std::string withProps = texture;
    if (withProps[toolProps] != '0')
        std::abort();
    withProps.replace(toolProps, 1, "1" + set);
    written &= WriteSeed(folder, "tool_props", chore + table + withProps);

    if (!written) {
        std::fprintf(stderr, "could not write the seeds to %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
