// Writes the seed corpus of the dlg_document fuzz target: a document with folders and nodes as
// written; a default document; the first cut short; the first with a hostile folder count; the
// first with a node type hash that names no type.
// Usage: dlg_document_seeds <folder>   (fuzz/corpus/dlg_document/)
#include "dlg/data/DlgDataHooks.h"
#include "dlg_document_support.h"
#include "meta/MetaHooks.h"
#include "resources/ObjCacheMgr.h"
#include "seed_files.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dlg_document_seeds <folder>\n");
        return 2;
    }
    RegisterMetaTypes();
    RegisterDlgDataTypes();
    ObjCacheMgr cache;
    HintedMemoryFileSystem fileSystem;
    const std::string folder = argv[1];

    Dlg filled;
    DlgDocumentFuzz::Fill(filled);
    const std::string whole = DlgDocumentFuzz::Write(filled).mBody;
    Dlg empty;
    const std::string defaults = DlgDocumentFuzz::Write(empty).mBody;

    // The folder count follows the members, as in the same document without folders and nodes;
    // the exit node's type hash appears once.
    Dlg membersOnly(filled);
    membersOnly.Clear(false);
    const std::size_t foldersAt = DlgDocumentFuzz::Write(membersOnly).mBody.size() - 8;
    const std::string exitHash = LE64(GetMetaClassDescription<DlgNodeExit>()->mHash);
    const std::size_t exitAt = whole.find(exitHash);
    if (exitAt == std::string::npos || foldersAt > whole.size())
        return 1;
    std::string hugeCount = whole;
    hugeCount.replace(foldersAt, 4, LE32(0x7FFFFFFF));
    std::string unknownNode = whole;
    unknownNode.replace(exitAt, 8, LE64(0x0123456789ABCDEFull));

    bool ok = WriteSeed(folder, "whole", whole);
    ok &= WriteSeed(folder, "defaults", defaults);
    ok &= WriteSeed(folder, "empty", std::string());
    ok &= WriteSeed(folder, "cut_short", whole.substr(0, whole.size() / 2));
    ok &= WriteSeed(folder, "huge_folder_count", hugeCount);
    ok &= WriteSeed(folder, "unknown_node", unknownNode);
    return ok ? 0 : 1;
}
