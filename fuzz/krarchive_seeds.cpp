// Writes the seed corpus of the krarchive fuzz target with the tests' archive writer: stored,
// chunked and enciphered archives of every version, one with a symbol table, one of the
// header-less form. Usage: krarchive_seeds <folder>   (fuzz/corpus/krarchive/)
#include "seed_files.h"
#include "testsupport/KRArchiveWriter.h"

#include <cstdio>
#include <string>

namespace {} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    bool written = true;
    for (int version = 0; version <= 9; ++version) {
        for (bool chunked : {false, true}) {
            for (bool enciphered : {false, true}) {
                if ((version < 3 && chunked) || (version == 0 && enciphered))
                    continue;
                KRArchiveWriter writer;
                writer.mVersion = version;
                writer.mbChunked = chunked;
                writer.mbEnciphered = enciphered;
                writer.mChunkSizeKB = 1;
                writer.mFolders = {"scenes\\"};
                writer.AddFile("a.txt", "first entry");
                writer.AddFile("b.dat", std::string(2500, 'b') + "tail");
                writer.AddFile("a.txt", "second copy");
                writer.AddFile("z.bin", std::string("\x01\x02\x03\xFF", 4));
                if (version >= 8 && chunked && !enciphered) {
                    writer.mbWriteSymbolTable = true;
                    writer.mSymbols = {{0x1122334455667788ull, 3}, {5, 1}, {6, 1}};
                }
                const std::string name = "v" + std::to_string(version) + (chunked ? "_chunked" : "_stored") +
                                         (enciphered ? "_enciphered" : "");
                written = WriteSeed(folder, name, writer.Build()) && written;
            }
        }
    }
    return written ? 0 : 1;
}
