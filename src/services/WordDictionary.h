#pragma once

#include "containers/DCArray.h"
#include "containers/Set.h"
#include "core/String.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The word list of word games: short upper-case words, kept in 256 buckets picked by the top
// byte of the word's CRC-32, each an ordered set (byte order, exact bytes).
//
// Word file, a layout of our own read as raw bytes: a 4-byte header that is not used, then
// records up to the end of the file, each a length byte L (0 to 127) and L bytes. Records of 3
// to 6 bytes are words (cut at their first zero byte, ASCII upper-cased); others are skipped.
//
// Main thread only: one process-wide dictionary serves the script functions.
class WordDictionary {
public:
    static constexpr int kBucketCount = 256;
    static constexpr std::size_t kHeaderSize = 4;
    static constexpr int kMinWordRecord = 3;
    static constexpr int kMaxWordRecord = 6;
    // Length bytes stop below this; one at or above it ends the read as damaged.
    static constexpr int kMaxRecordLength = 128;

    static WordDictionary& Get();

    // The bytes of a word file holding the words in order, each as one record; a word of
    // kMaxRecordLength bytes or more is left out. For the tools and the sample game.
    static std::string MakeFile(const std::vector<String>& words);

    // Replaces the words with those of the file, opened through the engine's file system (the
    // mounted roots and archives; no path reaches the disk as given). A file that is missing
    // or cannot be read leaves the dictionary empty, with its buckets: false.
    bool Load(const String& name);
    // Replaces the words with those of the bytes; source names the data in console lines. A
    // length byte of kMaxRecordLength or more, or a record cut short by the end, writes one
    // line and ends the read there: the words before it stay. False for such damage or a
    // header cut short.
    bool ReadFrom(const std::uint8_t* data, std::size_t size, const char* source);
    // No buckets at all, as before the first load.
    void Clear();

    // Whether the word, exactly as given, is held; false before the first load.
    bool Match(const String& word) const;
    // Asked now and then by a long search; true stops it with no result.
    using StopCheck = bool (*)(void* context);

    // The longest held word found inside the upper-cased text, leftmost first among equals;
    // lengths from the text's own down to minimum, and the whole text always once. Positions
    // starting with a space are not tried. Empty with found false when there is none. A
    // negative minimum counts as 0. Lengths longer than the longest held word are skipped, so
    // the work grows with the text's length only; stop, when given, may end it early.
    String MatchSubString(const String& text, int minimum, bool* found, StopCheck stop = nullptr,
                          void* context = nullptr) const;

    int GetWordCount() const;
    // The bucket of a word: the top 8 bits of its CRC-32.
    static int BucketOf(const String& word);

private:
    void ResetBuckets();

    DCArray<Set<String>> mBuckets;
    // The length of the longest held word.
    int mLongestWord = 0;
};
