#include "platform/SettingsStore.h"

#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class SettingsStoreTest : public testing::Test {
protected:
    std::string Folder() const { return mRoot / "quillfen"; }
    std::string UserFile() const { return Folder() + "/" + SettingsStore::kUserFileName; }
    std::string InstallFile() const { return Folder() + "/" + SettingsStore::kInstallFileName; }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(Folder()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void WriteInstallFile(const std::string& text) {
        fs::create_directories(Folder());
        mRoot.WriteFile("quillfen/" + std::string(SettingsStore::kInstallFileName), text);
    }

    TestTempFolder mRoot;
    SettingsStore mStore{Folder()};
};

TEST_F(SettingsStoreTest, TextsAreStoredWholeAndReadBack) {
    std::string control;
    for (int c = 0; c < 256; ++c)
        control += static_cast<char>(c);
    const struct {
        std::string key;
        std::string name;
        std::string value;
    } cases[] = {
        {"Game", "Volume", "-5"},
        {"Game", "Empty", ""},
        {"", "", "the maker's key itself"},
        {"Game", "Long", std::string(5000, 'x')}, // far beyond the old 259 characters
        {"Game", "Every byte", control},
        {"Tabs\tand\nlines", "back\\slash", "a\tb\r\nc\\d"},
        // Keys and names are not paths: these make no files or folders.
        {"../../etc", "/passwd", "harmless"},
        {"a/b\\c", "..", "still harmless"},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(mStore.SetValue(c.key, c.name, c.value)) << c.name;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string value;
        ASSERT_TRUE(mStore.GetValue(c.key, c.name, &value));
        EXPECT_EQ(value, c.value);
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{SettingsStore::kLockFileName, SettingsStore::kUserFileName}));
    // The file stays one line per value.
    const std::string text = mRoot.ReadFile("quillfen/" + std::string(SettingsStore::kUserFileName));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(std::size(cases)) + 1);
}

TEST_F(SettingsStoreTest, AMissingValueAnswersFalseAndLeavesTheOutputUnchanged) {
    std::string value = "unchanged";
    EXPECT_FALSE(mStore.GetValue("Game", "Volume", &value)); // no file yet
    ASSERT_TRUE(mStore.SetValue("Game", "Volume", "3"));
    EXPECT_FALSE(mStore.GetValue("Game", "Other", &value));
    EXPECT_FALSE(mStore.GetValue("Other", "Volume", &value));
    EXPECT_EQ(value, "unchanged");
    EXPECT_FALSE(SettingsStore(std::string()).GetValue("Game", "Volume", &value));
}

TEST_F(SettingsStoreTest, KeysAndNamesIgnoreCaseAndAWriteReplacesTheValueInPlace) {
    ASSERT_TRUE(mStore.SetValue("Game", "Volume", "1"));
    ASSERT_TRUE(mStore.SetValue("Game", "Music", "2"));
    ASSERT_TRUE(mStore.SetValue("GAME", "volume", "3"));
    std::string value;
    ASSERT_TRUE(mStore.GetValue("game", "VOLUME", &value));
    EXPECT_EQ(value, "3");
    const std::string text = mRoot.ReadFile("quillfen/" + std::string(SettingsStore::kUserFileName));
    EXPECT_NE(text.find("Game\tVolume\t3\nGame\tMusic\t2\n"), std::string::npos) << text;
}

TEST_F(SettingsStoreTest, InstallValuesAreReadButNeverWritten) {
    WriteInstallFile("quillfen\tSaveGameFolderName\tMy Game\nother.exe\n");
    const auto stamp = fs::last_write_time(InstallFile());
    const std::string bytes = mRoot.ReadFile("quillfen/" + std::string(SettingsStore::kInstallFileName));

    EXPECT_TRUE(mStore.HasInstallKey("Quillfen"));
    EXPECT_TRUE(mStore.HasInstallKey("other.exe")); // a key without values
    EXPECT_FALSE(mStore.HasInstallKey("missing"));
    std::string value = "unchanged";
    EXPECT_FALSE(mStore.GetInstallValue("other.exe", "Language", &value));
    EXPECT_EQ(value, "unchanged");
    ASSERT_TRUE(mStore.GetInstallValue("quillfen", "savegamefoldername", &value));
    EXPECT_EQ(value, "My Game");

    // A per-user value of the same names lives apart from it.
    ASSERT_TRUE(mStore.SetValue("quillfen", "SaveGameFolderName", "Mine"));
    ASSERT_TRUE(mStore.GetInstallValue("quillfen", "SaveGameFolderName", &value));
    EXPECT_EQ(value, "My Game");
    ASSERT_TRUE(mStore.GetValue("quillfen", "SaveGameFolderName", &value));
    EXPECT_EQ(value, "Mine");
    EXPECT_EQ(mRoot.ReadFile("quillfen/" + std::string(SettingsStore::kInstallFileName)), bytes);
    EXPECT_EQ(fs::last_write_time(InstallFile()), stamp);
}

TEST_F(SettingsStoreTest, LinesTheStoreCannotReadSurviveARewrite) {
    fs::create_directories(Folder());
    const std::string odd = "# written by hand\n"
                            "three\tfields\tbut\tfour\n"
                            "bad\tescape\t\\q\n"
                            "Game\tVolume\t7\n";
    mRoot.WriteFile("quillfen/" + std::string(SettingsStore::kUserFileName), odd);
    std::string value;
    EXPECT_FALSE(mStore.GetValue("bad", "escape", &value));
    ASSERT_TRUE(mStore.SetValue("Game", "Music", "2"));
    EXPECT_EQ(mRoot.ReadFile("quillfen/" + std::string(SettingsStore::kUserFileName)), odd + "Game\tMusic\t2\n");
    ASSERT_TRUE(mStore.GetValue("Game", "Volume", &value));
    EXPECT_EQ(value, "7");
}

TEST_F(SettingsStoreTest, AValueThatCannotBeStoredAnswersFalseAndKeepsTheFile) {
    ASSERT_TRUE(mStore.SetValue("Game", "Volume", "1"));
    const std::string before = mRoot.ReadFile("quillfen/" + std::string(SettingsStore::kUserFileName));
    EXPECT_FALSE(mStore.SetValue("Game", "Volume", std::string(SettingsStore::kMaxValueSize + 1, 'x')));
    EXPECT_FALSE(mStore.SetValue(std::string(SettingsStore::kMaxNameSize + 1, 'k'), "Volume", "2"));
    EXPECT_EQ(mRoot.ReadFile("quillfen/" + std::string(SettingsStore::kUserFileName)), before);

    // A user file too large to be one of ours is neither read nor replaced.
    fs::resize_file(UserFile(), SettingsStore::kMaxFileSize + 1);
    std::string value;
    EXPECT_FALSE(mStore.GetValue("Game", "Volume", &value));
    EXPECT_FALSE(mStore.SetValue("Game", "Volume", "2"));
    EXPECT_EQ(fs::file_size(UserFile()), SettingsStore::kMaxFileSize + 1);

    // No folder can be made where a file stands, and an empty store has no folder at all.
    mRoot.WriteFile("blocked", "x");
    EXPECT_FALSE(SettingsStore(mRoot / "blocked/quillfen").SetValue("Game", "Volume", "1"));
    EXPECT_FALSE(SettingsStore(std::string()).SetValue("Game", "Volume", "1"));
    // Nothing half-written stays behind.
    for (const std::string& name : Names())
        EXPECT_NE(name.rfind(".settings-", 0), 0u) << name;
}

TEST_F(SettingsStoreTest, TwoProcessesNeverSeeAHalfWrittenFileNorLoseAWrite) {
    constexpr int kRounds = 40;
    constexpr size_t kSize = 64 * 1024;
    ASSERT_TRUE(mStore.SetValue("Game", "child", std::string(kSize, 'a')));
    // Each writer stores values of one repeated letter; a torn file would show a mixture, a
    // short value or none at all.
    const auto whole = [&](const std::string& value) {
        return value.size() == kSize && value.find_first_not_of(value[0]) == std::string::npos;
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SettingsStore store(Folder());
        bool ok = true;
        for (int i = 0; i < kRounds && ok; ++i) {
            ok = store.SetValue("Game", "child", std::string(kSize, static_cast<char>('a' + i % 26)));
            std::string value;
            if (store.GetValue("Game", "parent", &value) && !whole(value))
                ok = false;
        }
        _exit(ok ? 0 : 1);
    }
    int torn = 0;
    for (int i = 0; i < kRounds; ++i) {
        EXPECT_TRUE(mStore.SetValue("Game", "parent", std::string(kSize, static_cast<char>('A' + i % 26))));
        std::string value;
        if (!mStore.GetValue("Game", "child", &value) || !whole(value))
            ++torn;
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(torn, 0);
    // The last write of each process is there: neither lost the other's value.
    std::string value;
    ASSERT_TRUE(mStore.GetValue("Game", "child", &value));
    EXPECT_EQ(value, std::string(kSize, static_cast<char>('a' + (kRounds - 1) % 26)));
    ASSERT_TRUE(mStore.GetValue("Game", "parent", &value));
    EXPECT_EQ(value, std::string(kSize, static_cast<char>('A' + (kRounds - 1) % 26)));
    for (const std::string& name : Names())
        EXPECT_NE(name.rfind(".settings-", 0), 0u) << name;
}

TEST(SettingsStoreText, EscapingRoundTripsEveryByteAndRefusesBrokenEscapes) {
    std::string every;
    for (int c = 0; c < 256; ++c)
        every += static_cast<char>(c);
    const std::string escaped = SettingsStore::Escape(every);
    EXPECT_EQ(escaped.find_first_of("\t\n\r"), std::string::npos);
    std::string back;
    ASSERT_TRUE(SettingsStore::Unescape(escaped, &back));
    EXPECT_EQ(back, every);
    for (const char* broken : {"\\", "a\\q", "\\x4", "\\xZZ", "a\tb"}) {
        std::string out = "unchanged";
        EXPECT_FALSE(SettingsStore::Unescape(broken, &out)) << broken;
        EXPECT_EQ(out, "unchanged");
    }
}

} // namespace
