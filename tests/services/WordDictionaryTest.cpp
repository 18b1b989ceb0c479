// The word list of word games, read from bytes.
#include "services/WordDictionary.h"

#include "core/Crc.h"
#include "testsupport/ConsoleRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool ReadWords(WordDictionary& dictionary, const std::string& bytes) {
    return dictionary.ReadFrom(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), "test.dic");
}

TEST(WordDictionaryTest, NothingMatchesBeforeTheFirstRead) {
    WordDictionary dictionary;
    bool found = true;
    EXPECT_FALSE(dictionary.Match(""));
    EXPECT_FALSE(dictionary.Match("CAT"));
    EXPECT_EQ(std::string(dictionary.MatchSubString("cat", 3, &found).c_str()), "");
    EXPECT_FALSE(found);
}

TEST(WordDictionaryTest, WordsGoToTheBucketOfTheTopByteOfTheirCrc) {
    for (const char* word : {"CAT", "DOG", "ZEBRA", ""}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(WordDictionary::BucketOf(word), static_cast<int>(CRC32(0, word, std::string(word).size()) >> 24));
    }
}

TEST(WordDictionaryTest, RecordsOfThreeToSixBytesAreWordsCutAtTheirFirstZero) {
    ConsoleRecorder console;
    WordDictionary dictionary;
    // Records of 0, 2, 3, 6, 7 bytes; a repeated word; bytes above 0x7F kept as they are.
    const std::string bytes = std::string("HEAD", 4) + std::string("\x00", 1) +
                              "\x02"
                              "ab"
                              "\x03"
                              "cat"
                              "\x06"
                              "concat" +
                              "\x07"
                              "abcdefg"
                              "\x03"
                              "CAT" +
                              std::string("\x05"
                                          "\xe9t\0xx",
                                          6);
    EXPECT_TRUE(ReadWords(dictionary, bytes));
    EXPECT_EQ(dictionary.GetWordCount(), 3);
    EXPECT_TRUE(dictionary.Match("CAT"));
    EXPECT_TRUE(dictionary.Match("CONCAT"));
    EXPECT_TRUE(dictionary.Match("\xe9T"));
    EXPECT_FALSE(dictionary.Match("AB"));
    EXPECT_FALSE(dictionary.Match("ABCDEFG"));
    EXPECT_EQ(console.Lines(), std::vector<ConsoleLine>{});
}

TEST(WordDictionaryTest, DamagedBytesEndTheReadWithOneLine) {
    const struct {
        std::string mBytes;
        int mWords;
        std::string mLine;
    } cases[] = {
        {std::string("HEA", 3), 0, "Word dictionary \"test.dic\": no header (3 bytes)"},
        {std::string("HEAD\x03"
                     "CAT\x04"
                     "DO",
                     10),
         1, "Word dictionary \"test.dic\": damaged record of 4 bytes at offset 0x8"},
        {std::string("HEAD\x80", 5), 0, "Word dictionary \"test.dic\": damaged record of 128 bytes at offset 0x4"},
        {std::string("HEAD\xff"
                     "CAT",
                     8),
         0, "Word dictionary \"test.dic\": damaged record of 255 bytes at offset 0x4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mLine);
        ConsoleRecorder console;
        WordDictionary dictionary;
        EXPECT_FALSE(ReadWords(dictionary, c.mBytes));
        EXPECT_EQ(dictionary.GetWordCount(), c.mWords);
        EXPECT_EQ(console.Lines(), (std::vector<ConsoleLine>{{0, "ScriptError", c.mLine}}));
    }
    // An empty file after its header holds no words and is no damage.
    WordDictionary empty;
    EXPECT_TRUE(ReadWords(empty, std::string("HEAD", 4)));
    EXPECT_FALSE(empty.Match("CAT"));
}

} // namespace
