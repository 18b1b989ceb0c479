// Word lists of word games: any bytes as a word file, then the longest-word search over a
// text taken from the same bytes. Every word the search answers must be held.
#include "services/WordDictionary.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Longer texts only repeat the same search at more positions.
constexpr std::size_t kMaxFuzzText = 24;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WordDictionary dictionary;
    dictionary.ReadFrom(data, size, "fuzz.dic");
    if (dictionary.GetWordCount() < 0 || static_cast<std::size_t>(dictionary.GetWordCount()) > size)
        std::abort();
    const std::size_t textSize = size < kMaxFuzzText ? size : kMaxFuzzText;
    const String text(reinterpret_cast<const char*>(data), textSize);
    const int minimum = size > 0 ? static_cast<int>(data[size - 1] % 8) - 1 : 0;
    bool found = false;
    const String hit = dictionary.MatchSubString(text, minimum, &found);
    if (found && (!dictionary.Match(hit) || hit.size() > text.size()))
        std::abort();
    if (!found && !hit.empty())
        std::abort();
    return 0;
}
