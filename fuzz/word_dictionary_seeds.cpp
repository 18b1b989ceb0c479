// Writes the seed corpus of the word_dictionary fuzz target: a word file as the engine writes
// it, one holding only its header, one cut short inside a record, one with a length byte past
// the largest record, and an empty input.
// Usage: word_dictionary_seeds <folder>   (fuzz/corpus/word_dictionary/)
#include "seed_files.h"
#include "services/WordDictionary.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: word_dictionary_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string whole = WordDictionary::MakeFile({"cat", "concat", "ab", "abcdefg", "lamp", "rain"});
    const std::string header = WordDictionary::MakeFile({});
    bool ok = WriteSeed(folder, "whole", whole);
    ok = WriteSeed(folder, "header_only", header) && ok;
    ok = WriteSeed(folder, "cut_short", whole.substr(0, whole.size() - 2)) && ok;
    ok = WriteSeed(folder, "long_record", header + std::string("\x90", 1) + "cat") && ok;
    ok = WriteSeed(folder, "empty", std::string()) && ok;
    return ok ? 0 : 1;
}
