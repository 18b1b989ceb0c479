// Writes the seed corpus of the dlg_nodes fuzz target: the nodes with children, conditions, a
// visibility rule and property sets as written; default nodes; the first cut short; the first
// with a hostile child count; the first with a child type hash that names no type.
// Usage: dlg_nodes_seeds <folder>   (fuzz/corpus/dlg_nodes/)
#include "dlg_nodes_support.h"
#include "meta/MetaHooks.h"
#include "seed_files.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dlg_nodes_seeds <folder>\n");
        return 2;
    }
    RegisterMetaTypes();
    HintedMemoryFileSystem fileSystem;
    const std::string folder = argv[1];

    DlgNodesFuzz::Contents filled;
    DlgNodesFuzz::Fill(filled);
    const std::string whole = DlgNodesFuzz::Write(filled).mBody;
    DlgNodesFuzz::Contents empty;
    const std::string defaults = DlgNodesFuzz::Write(empty).mBody;

    // The sequence's child count follows its type hash's first appearance, 4 bytes before it.
    const std::string elementHash = LE64(GetMetaClassDescription<DlgNodeSequence::Element>()->mHash);
    const std::size_t at = whole.find(elementHash);
    if (at == std::string::npos || at < 4)
        return 1;
    std::string hugeCount = whole;
    hugeCount.replace(at - 4, 4, LE32(0x7FFFFFFF));
    std::string unknownChild = whole;
    unknownChild.replace(at, 8, LE64(0x0123456789ABCDEFull));

    bool ok = WriteSeed(folder, "whole", whole);
    ok &= WriteSeed(folder, "defaults", defaults);
    ok &= WriteSeed(folder, "empty", std::string());
    ok &= WriteSeed(folder, "cut_short", whole.substr(0, whole.size() / 2));
    ok &= WriteSeed(folder, "huge_count", hugeCount);
    ok &= WriteSeed(folder, "unknown_child", unknownChild);
    return ok ? 0 : 1;
}
