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

// Only lengths a held word can have are searched: a long text costs a pass per such length.
TEST_F(ScriptDictionaryTest, ALongTextIsSearchedOnlyForTheLengthsOfHeldWords) {
    ExpectCases({
        {"DictionaryLoad('words.dic') return DictionaryMatchSubString(string.rep('x', 200000) .. 'cat', 3)",
         {"\"CAT\""},
         {}},
        {"return DictionaryMatchSubString(string.rep('q', 100000) .. 'concat' .. string.rep('z', 100000), 1)",
         {"\"CONCAT\""},
         {}},
        // A minimum above every held word's length leaves nothing to search but the whole text.
        {"return DictionaryMatchSubString(string.rep('x', 200000) .. 'cat', 7)", {"nil"}, {}},
    });
}

// The search stops at the script's time limit with the watchdog's one line, and the script goes
// no further than the call.
TEST_F(ScriptDictionaryTest, ASearchPastTheScriptTimeLimitStopsTheScript) {
    ScriptManager::SetScriptTimeLimitOverride(0.2f);
    Init();
    mpConsole->Clear();
    const std::string error =
        Run("DictionaryLoad('words.dic') local hit = DictionaryMatchSubString(string.rep('q', 2^25), 1) done = true");
    ScriptManager::SetScriptTimeLimitOverride(0.0f);
    const std::string stopped = " the script ran for more than 0.2 seconds without yielding; it is stopped";
    EXPECT_NE(error.find(stopped), std::string::npos) << error;
    // The chunk's first line (cut short in its name), line 1: where the script was stopped.
    const std::vector<std::string> lines = LinesOn("ScriptError");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("[string \"DictionaryLoad('words.dic')", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("\"]:1:" + stopped), std::string::npos) << lines[0];
    EXPECT_EQ(Eval("done"), "nil");
    EXPECT_EQ(Eval("DictionaryMatchSubString('xcatx', 3)"), "CAT");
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
