// Writes the seed corpus of the dlg_file fuzz target: whole classic dialog resources as the
// engine writes them (the seed resource, an empty one), a file cut short inside its last record,
// and one whose first element count claims more than the file holds.
// Usage: dlg_file_seeds <folder>   (fuzz/corpus/dlg_file/)
#include "dlg_file_support.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "seed_files.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/MemoryFileSystem.h"
#include "testsupport/StreamTestFiles.h"

#include <cstdio>
#include <string>

namespace {

// The whole file (header, class table, body) the engine writes for the resource.
std::string WholeFile(DialogResource& resource) {
    MemoryFileSystem files;
    {
        ConsoleRecorder console;
        MetaStream stream;
        if (!stream.Open("mem/seed.dlg", MetaStream::eModeWrite))
            return std::string();
        Meta::PerformSerialize(&resource, GetMetaClassDescription<DialogResource>(), nullptr, stream);
    }
    return files.mFiles["seed.dlg"];
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dlg_file_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    DlgFileFuzz::RegisterTypes();

    DialogResource seed;
    DlgFileFuzz::FillSeed(seed);
    const std::string whole = WholeFile(seed);
    DialogResource empty;
    const std::string emptyFile = WholeFile(empty);

    // The empty resource ends with its six zero counts; the first then claims 2^28 dialogs.
    std::string overlong = emptyFile;
    if (overlong.size() > 24)
        overlong.replace(overlong.size() - 24, 4, LE32(0x10000000u));

    bool ok = !whole.empty() && !emptyFile.empty();
    ok &= WriteSeed(folder, "dlg_seed", whole);
    ok &= WriteSeed(folder, "dlg_empty", emptyFile);
    ok &= WriteSeed(folder, "dlg_cut_short", whole.substr(0, whole.size() - 5));
    ok &= WriteSeed(folder, "dlg_overlong_count", overlong);
    return ok ? 0 : 1;
}
