// The game language in a running engine: storing it, enabling its "Localized" folder, the
// current language, and lines that follow a change of language.
#include "language/LanguageDB.h"

#include "LanguageEngineFixture.h"

#include "language/LanguageResProxy.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <initializer_list>
#include <string>

namespace {

class GameLanguageTest : public LanguageEngineFixture {
protected:
    // A game runs from its pack: a language is only chosen when a database of its lines is there.
    void WriteLanguageDatabases(std::initializer_list<const char*> languages) {
        for (const char* language : languages)
            Write(std::string("lines_") + language + ".landb", "");
    }

    static String StoredLanguage() {
        String language = "<none>";
        GameEngine::GetLoadedPrefs()->GetKeyValue<String>(Symbol("Game Language"), language, true);
        return language;
    }

    static inline int sGameLanguageCalls = 0;
};

} // namespace

TEST_F(GameLanguageTest, SetGameLanguageStoresLowerCaseAndEnablesTheLocalizedFolder) {
    Write("Localized/french/line.txt", "fr");
    WriteLanguageDatabases({"french", "german"});
    Start();
    // The folder as the disk names it, with '/'.
    std::string path =
        std::string(FileSysBase::Get()->GetDirectoryPath(FileSysBase::kRootGameData)) + "Localized/french/";
    std::replace(path.begin(), path.end(), '\\', '/');
    mLog.clear();
    EXPECT_FALSE(FileSysBase::Get()->FileExists("line.txt"));
    SetGameLanguage("French");
    EXPECT_EQ(StoredLanguage(), "french");
    EXPECT_EQ(GetGameLanguage(), "french");
    EXPECT_TRUE(FileSysBase::Get()->FileExists("line.txt"));
    // Asked again before the open localisations reach the folders: enabled already, said once.
    SetGameLanguage("french");
    EXPECT_EQ(CountLogged("Enabled Localized directory " + path + "\n"), 1) << mLog;
    PropertySet::UpdateModifiedSets();
    EXPECT_TRUE(FileSysBase::Get()->FileExists("line.txt"));
    EXPECT_EQ(GetCurrentLanguage(), "french");
    // Said when it changes: the folder enabled already is not announced again.
    mLog.clear();
    SetGameLanguage("french");
    EXPECT_FALSE(Logged("Enabled Localized directory")) << mLog;

    // No folder: no line, the language is stored all the same; the current language falls back.
    mLog.clear();
    SetGameLanguage("GERMAN");
    EXPECT_EQ(StoredLanguage(), "german");
    EXPECT_FALSE(Logged("Enabled Localized directory")) << mLog;
    EXPECT_EQ(GetCurrentLanguage(), "english");

    SetGameLanguage("");
    EXPECT_EQ(StoredLanguage(), "english");
    SetGameLanguage("German");
    // No database of the language: english.
    SetGameLanguage("Italian");
    EXPECT_EQ(StoredLanguage(), "english");
}

TEST_F(GameLanguageTest, AnUnchangedLanguageIsNotWrittenAgain) {
    WriteLanguageDatabases({"italian", "spanish"});
    Start();
    SetGameLanguage("italian");
    PropertySet::UpdateModifiedSets();
    sGameLanguageCalls = 0;
    GameEngine::GetLoadedPrefs()->AddKeyCallback<String>(Symbol("Game Language"),
                                                         [](const String&) { ++sGameLanguageCalls; });
    SetGameLanguage("Italian");
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(sGameLanguageCalls, 0);
    SetGameLanguage("spanish");
    PropertySet::UpdateModifiedSets();
    EXPECT_GE(sGameLanguageCalls, 1);
    EXPECT_EQ(StoredLanguage(), "spanish");
}

TEST_F(GameLanguageTest, KnownLanguagesIgnoreCase) {
    for (const char* name : {"english", "French", "SIMPLE CHINESE", "traditional chinese", "Hungarian"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(IsValidLanguage(name));
    }
    for (const char* name : {"", "klingon", "chinese", "english "}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(IsValidLanguage(name));
    }
}

// The active localisation comes from the game language at every query, so a stored reference
// shows the new language's line at once.
TEST_F(GameLanguageTest, AProxyFollowsAChangeOfGameLanguage) {
    Write("Localized/censored/x.txt", "x");
    WriteLanguageDatabases({"english", "german", "french"});
    Start();
    LanguageDB db;
    db.miUniqueID = 1;
    db.mProjectID = 1;
    const std::uint32_t id = ComposeLanguageResID(1, 1, 1);
    LanguageRes& record = db.mLanguageResources[id];
    record.mID = id;
    for (auto [text, info] : {std::pair{"Hello", 1u}, std::pair{"Hallo", 2u}}) {
        LanguageResLocal local;
        local.mText = text;
        local.mLocalInfo.Set(info);
        record.mLocalData.AppendElement(local);
    }
    const LanguageResProxy proxy(id);
    SetGameLanguage("english");
    EXPECT_EQ(proxy.GetText(true), "Hello");
    SetGameLanguage("german");
    EXPECT_EQ(proxy.GetText(true), "Hallo");
    SetGameLanguage("french");
    EXPECT_EQ(proxy.GetText(true), "");

    // An enabled localisation folder that is no language becomes a registered flag.
    GameEngine::SetLocalizationEnabled("censored", true);
    PropertySet::UpdateModifiedSets();
    SetGameLanguage("german");
    const LocalizeInfo& active = db.GetActiveLocalizeInfo();
    EXPECT_EQ(active.GetLanguage(), 2);
    EXPECT_EQ(db.mRegistry.GetFlagIndex("censored"), 0);
    EXPECT_TRUE(active.TestFlag(0));
}
