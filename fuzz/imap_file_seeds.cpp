// Writes the seed corpus of the imap_file fuzz target: a whole mapper as the engine writes it,
// an empty input, one cut short inside its third mapping, and one claiming far more mappings
// than it holds.
// Usage: imap_file_seeds <folder>   (fuzz/corpus/imap_file/)
#include "imap_file_support.h"
#include "record_stream_support.h"
#include "seed_files.h"
#include "testsupport/MemoryFileSystem.h"
#include "testsupport/StreamTestFiles.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: imap_file_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    MemoryFileSystem files;
    ImapFileFuzz::RegisterTypes();
    InputMapper full;
    ImapFileFuzz::FillMapper(full);
    const std::string body = RecordStream::Write(full).mBody;
    // The name's block, then the array's block: its size, the count, the mappings.
    const std::string name = Block(Text("full.imap"));
    const std::string huge = name + Block(LE32(0x7FFFFFF0));
    bool ok = WriteSeed(folder, "whole", body);
    ok = WriteSeed(folder, "empty", std::string()) && ok;
    ok = WriteSeed(folder, "cut_short", body.substr(0, body.size() * 2 / 3)) && ok;
    ok = WriteSeed(folder, "huge_count", huge) && ok;
    return ok ? 0 : 1;
}
