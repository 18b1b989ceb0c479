// The dictionary family over a word file in the game's mounted folders.
#include "ScriptFunctionFixture.h"

#include "services/WordDictionary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Header, then records: CAT, CONCAT, DOG (lower case in the file), a 2-byte and a 7-byte
// record (skipped), and a 4-byte record cut at its second byte (the word "Z").
std::string WordFile() {
    std::string bytes("HEAD", 4);
    const char* const records[] = {"CAT", "CONCAT", "dog", "AT", "CONCATS"};
    for (const char* record : records) {
        bytes += static_cast<char>(std::string(record).size());
        bytes += record;
    }
    bytes += std::string("\x04z\0QQ", 5);
    return bytes;
}

class ScriptDictionaryTest : public ScriptFunctionFixture {
protected:
    ScriptDictionaryTest() { AddFile("words.dic", WordFile()); }
    ~ScriptDictionaryTest() override { WordDictionary::Get().Clear(); }
};

TEST_F(ScriptDictionaryTest, MatchingIsExactAndSkipsRecordsOutsideTheWordLengths) {
    ExpectCases({
        {"DictionaryLoad('words.dic') return DictionaryMatch('CAT'), DictionaryMatch('cat')", {"true", "false"}, {}},
        {"return DictionaryMatch('CONCAT'), DictionaryMatch('DOG'), DictionaryMatch('Z')",
         {"true", "true", "true"},
         {}},
        {"return DictionaryMatch('AT'), DictionaryMatch('CONCATS'), DictionaryMatch('ZQQ')",
         {"false", "false", "false"},
         {}},
        {"return DictionaryMatch()", {"false"}, {}},
    });
}

TEST_F(ScriptDictionaryTest, SubstringsLongestFirstThenLeftmost) {
    ExpectCases({
        {"DictionaryLoad('words.dic') return DictionaryMatchSubString('concatenate', 3)", {"\"CONCAT\""}, {}},
        {"return DictionaryMatchSubString('xxcatxx', 3)", {"\"CAT\""}, {}},
        {"return DictionaryMatchSubString('xdogcatx', 3)", {"\"DOG\""}, {}},
        {"return DictionaryMatchSubString('  cat', 3)", {"\"CAT\""}, {}},
        // The whole text is always tried once, even below the minimum length.
        {"return DictionaryMatchSubString('cat', 5)", {"\"CAT\""}, {}},
        {"return DictionaryMatchSubString('concat', 7)", {"\"CONCAT\""}, {}},
        {"return DictionaryMatchSubString('xcatx', 4)", {"nil"}, {}},
        {"return DictionaryMatchSubString('xzx', 1), DictionaryMatchSubString('xzx', 2)", {"\"Z\"", "nil"}, {}},
        {"return DictionaryMatchSubString('xzx', -5)", {"\"Z\""}, {}},
        {"return DictionaryMatchSubString(' z', 1)", {"\"Z\""}, {}},
        {"return DictionaryMatchSubString('', 3)", {"nil"}, {}},
    });
}

TEST_F(ScriptDictionaryTest, AMissingFileOrAPathOutsideTheRootsEmptiesTheDictionary) {
    const std::filesystem::path outside = std::filesystem::temp_directory_path() / "k15_outside_words.dic";
    {
        std::ofstream file(outside, std::ios::binary);
        const std::string bytes = WordFile();
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string load = "DictionaryLoad('" + outside.string() + "') return DictionaryMatch('CAT')";
    ExpectCases({
        {"DictionaryLoad('words.dic') return DictionaryMatch('CAT')", {"true"}, {}},
        {"DictionaryLoad('missing.dic') return DictionaryMatch('CAT')", {"false"}, {}},
        {"DictionaryLoad('words.dic') return DictionaryMatch('CAT')", {"true"}, {}},
        {load, {"false"}, {}},
    });
    std::filesystem::remove(outside);
}

TEST_F(ScriptDictionaryTest, ADamagedFileKeepsTheWordsBeforeTheDamageWithOneLine) {
    AddFile("cut.dic", std::string("HEAD\x03"
                                   "CAT\x06"
                                   "CON",
                                   12));
    AddFile("long.dic", std::string("HEAD\x03"
                                    "DOG\x90"
                                    "x",
                                    10));
    ExpectCases({
        {"DictionaryLoad('cut.dic') return DictionaryMatch('CAT'), DictionaryMatch('CON')",
         {"true", "false"},
         {Error("Word dictionary \"cut.dic\": damaged record of 6 bytes at offset 0x8")}},
        {"DictionaryLoad('long.dic') return DictionaryMatch('DOG')",
         {"true"},
         {Error("Word dictionary \"long.dic\": damaged record of 144 bytes at offset 0x8")}},
    });
}

} // namespace
