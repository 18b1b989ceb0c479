// The older language database in a running engine: lines resolved by resource name from the game
// database, and choosing that database with its localisation, locale and game language.
#include "language/LanguageDatabase.h"

#include "LanguageEngineFixture.h"

#include "language/LanguageDB.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace {

struct StoredLine {
    int mId;
    const char* mPrefix;
    const char* mText;
    std::uint32_t mFlags = 0;
};

class LanguageDatabaseTest : public LanguageEngineFixture {
protected:
    void TearDown() override {
        ReleaseGameLanguageDatabase();
        LanguageEngineFixture::TearDown();
    }

    void WriteDatabase(const std::string& name, std::initializer_list<StoredLine> lines) {
        Write(name, StoredFileBytes<LanguageDatabase>([&](LanguageDatabase& database) {
                  for (const StoredLine& line : lines) {
                      LanguageResource& record = database.mLanguageResources[line.mId];
                      record.SetId(line.mId);
                      record.SetPrefix(String(line.mPrefix));
                      record.SetText(String(line.mText));
                      record.SetFlags(Flags(line.mFlags));
                  }
              }));
    }
    // The newer system keeps a language only when lines of it are there.
    void WriteLanguageLines(std::initializer_list<const char*> languages) {
        for (const char* language : languages)
            Write(std::string("lines_") + language + ".landb", "");
    }

    static String Pref(const char* key) {
        String value = "<none>";
        GameEngine::GetLoadedPrefs()->GetKeyValue<String>(Symbol(key), value, true);
        return value;
    }
    static bool IsOpen(const char* localization) {
        Set<String> open;
        GameEngine::GetLoadedPrefs()->GetKeyValue<Set<String>>(Symbol("Open Localizations"), open, true);
        return open.find(String(localization)) != open.end();
    }
    static void StoreDatabasePref(const char* name) {
        GameEngine::GetLoadedPrefs()->SetKeyValue<String>(Symbol("Game Language Database"), String(name), true);
        PropertySet::UpdateModifiedSets();
    }
    static const LanguageResource* Resolve(const char* name) {
        Handle<LanguageResource> line(String{name});
        return line.GetObject();
    }
};

} // namespace

TEST_F(LanguageDatabaseTest, ResourceNamesResolveToRecordsOfTheGameDatabase) {
    WriteDatabase("english.langdb", {{17, "GUARD", "Halt!"}, {0, "NOBODY", "zero"}, {4, "A", "four"}});
    Start();
    SetGameLanguageDatabase(String("english.langdb"));
    const struct {
        const char* mName;
        const char* mText; // null: not found
    } cases[] = {
        {"17.langres", "Halt!"}, {"4.langres", "four"},
        {"0.langres", "zero"},   {"abc.langres", "zero"}, // no leading digits: id 0
        {"99.langres", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        mLog.clear();
        const LanguageResource* line = Resolve(c.mName);
        if (c.mText == nullptr) {
            EXPECT_EQ(line, nullptr);
            EXPECT_EQ(CountLogged("Warning, attempting to load non-existent language resource with id: 99\n"), 1)
                << mLog;
            continue;
        }
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->mText, c.mText);
        // The record inside the game database, not a copy.
        EXPECT_EQ(line, GetGameLanguageDatabase().GetObject()->GetResource(line->GetId()).Get());
    }
    Handle<LanguageResource> missing(String("98.langres"));
    EXPECT_FALSE(missing.ObjectExists());
}

// Failure reported as success would leave a handle that never loads looking resolved.
TEST_F(LanguageDatabaseTest, WithoutAGameDatabaseNoLineResolves) {
    WriteDatabase("english.langdb", {{17, "GUARD", "Halt!"}});
    Start();
    ReleaseGameLanguageDatabase();
    mLog.clear();
    Handle<LanguageResource> line(String("17.langres"));
    EXPECT_EQ(line.GetObject(), nullptr);
    EXPECT_TRUE(line.HasLoadFailed());
    EXPECT_TRUE(Logged("Warning, no language database is loaded to find language resource with id: 17\n")) << mLog;
}

TEST_F(LanguageDatabaseTest, SwitchingTheDatabaseMovesLocalisationLocaleAndGameLanguage) {
    WriteDatabase("german.langdb", {{1, "A", "Hallo"}});
    WriteDatabase("french.langdb", {{1, "A", "Bonjour"}});
    WriteDatabase("klingon.langdb", {{1, "A", "nuqneH"}});
    WriteDatabase("Czech.langdb", {{1, "A", "Ahoj"}});
    WriteLanguageLines({"german", "french", "klingon", "czech"});
    Start();
    StoreDatabasePref("german.langdb");
    EXPECT_TRUE(IsOpen("german"));
    EXPECT_EQ(GetCharacterLocale(), "german");
    EXPECT_EQ(Pref("Game Language"), "german");
    EXPECT_EQ(Resolve("1.langres")->mText, "Hallo");
    HandleObjectInfo* german = GetGameLanguageDatabase().GetObjectInfo();
    EXPECT_TRUE(german->TestFlags(HandleObjectInfo::kFlagPersistent));

    StoreDatabasePref("french.langdb");
    EXPECT_FALSE(IsOpen("german"));
    EXPECT_TRUE(IsOpen("french"));
    EXPECT_EQ(GetCharacterLocale(), "french");
    EXPECT_EQ(Pref("Game Language"), "french");
    EXPECT_FALSE(german->TestFlags(HandleObjectInfo::kFlagPersistent));
    EXPECT_TRUE(GetGameLanguageDatabase().GetObjectInfo()->TestFlags(HandleObjectInfo::kFlagPersistent));
    // A line resolved before follows the new database.
    EXPECT_EQ(Resolve("1.langres")->mText, "Bonjour");

    const struct {
        const char* mDatabase;
        const char* mLocale;
        const char* mLanguage;
    } cases[] = {
        {"klingon.langdb", "english", "klingon"},
        {"Czech.langdb", "czech", "czech"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mDatabase);
        StoreDatabasePref(c.mDatabase);
        EXPECT_EQ(GetCharacterLocale(), c.mLocale);
        EXPECT_EQ(Pref("Game Language"), c.mLanguage);
    }
}

// A game that ships only older databases: each one makes its language available, whether it is
// chosen as the game database or named as the game language; a language with neither kind of
// database is still refused.
TEST_F(LanguageDatabaseTest, OlderDatabasesAloneMakeTheirLanguagesAvailable) {
    WriteDatabase("klingon.langdb", {{1, "A", "nuqneH"}});
    WriteDatabase("Czech.langdb", {{1, "A", "Ahoj"}});
    Start();
    StoreDatabasePref("klingon.langdb");
    EXPECT_EQ(Pref("Game Language"), "klingon");
    EXPECT_EQ(Resolve("1.langres")->mText, "nuqneH");

    const struct {
        const char* mAsked;
        const char* mStored;
    } cases[] = {{"CZECH", "czech"}, {"Klingon", "klingon"}, {"italian", "english"}, {"zech", "english"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mAsked);
        SetGameLanguage(String(c.mAsked));
        EXPECT_EQ(Pref("Game Language"), c.mStored);
    }
}

TEST_F(LanguageDatabaseTest, TheSameDatabaseAgainOrOneThatDoesNotLoadChangesNothingElse) {
    WriteDatabase("german.langdb", {{1, "A", "Hallo"}});
    WriteLanguageLines({"german"});
    Start();
    SetGameLanguageDatabase(String("german.langdb"));
    GameEngine::SetLocalizationEnabled(String("german"), false);
    SetGameLanguageDatabase(String("German.langdb"));
    EXPECT_FALSE(IsOpen("german")); // not enabled again

    mLog.clear();
    SetGameLanguageDatabase(String("spanish.langdb"));
    EXPECT_EQ(GetGameLanguageDatabase().GetObjectName(), "spanish.langdb");
    EXPECT_EQ(GetGameLanguageDatabase().GetObject(), nullptr);
    EXPECT_EQ(GetCharacterLocale(), "german");
    EXPECT_EQ(Pref("Game Language"), "german");
    EXPECT_EQ(Resolve("1.langres"), nullptr);
}

TEST_F(LanguageDatabaseTest, TheDatabaseNamePreferenceIsCreatedWhenMissingAndOthersAreFound) {
    Start();
    GameEngine::GetLoadedPrefs()->RemoveKey(Symbol("Game Language Database"));
    EXPECT_EQ(GetGameLanguageDatabaseName(), "english.langdb");
    EXPECT_EQ(Pref("Game Language Database"), "english.langdb");
    EXPECT_FALSE(HasOtherLanguageDatabases());
}

TEST_F(LanguageDatabaseTest, OtherDatabasesAreThoseOfAnotherFileName) {
    WriteDatabase("lang/English.langdb", {});
    Start();
    EXPECT_FALSE(HasOtherLanguageDatabases());
    Write("lang/german.langdb", "");
    FileSysBase::Get()->UpdateNameIndex();
    EXPECT_TRUE(HasOtherLanguageDatabases());
}

TEST_F(LanguageDatabaseTest, DatabasesFindLinesByFileNameAndCountWhatIsShown) {
    LanguageDatabase database;
    const struct {
        int mId;
        const char* mPrefix;
        const char* mText;
        std::uint32_t mFlags;
        const char* mAnimation;
        const char* mVoice;
    } lines[] = {
        {3, "GUARD", "Halt! {look at Bob}", LanguageResource::eIsVoiced, "guard_halt.anm", ""},
        {5, "guard", "[grin] Go on.", 0, "", "guard_go.wav"},
        {8, "BOB", "Quiet {s 2}", LanguageResource::eIsSilent, "", ""},
        {12, "BOB", "Yes.", LanguageResource::eIsVoiced, "", ""},
    };
    Start();
    for (const auto& l : lines) {
        LanguageResource& record = database.mLanguageResources[l.mId];
        record.SetId(l.mId);
        record.SetPrefix(String(l.mPrefix));
        record.SetText(String(l.mText));
        record.SetFlags(Flags(l.mFlags));
        if (*l.mAnimation != '\0')
            record.mhAnimation.SetObject(String(l.mAnimation));
        if (*l.mVoice != '\0')
            record.mhVoiceData.SetObject(String(l.mVoice));
    }
    const std::pair<const char*, int> byName[] = {
        {"guard_halt.anm", 3},
        {"guard_go.wav", 5},
        {"12", 12},
        {"12_extra.wav", 12},
        {"0", -1},
        {"guard_halt", -1},
        {"", -1},
    };
    for (const auto& [name, id] : byName) {
        SCOPED_TRACE(name);
        const LanguageResource* found = database.FindResourceByName(String(name)).Get();
        EXPECT_EQ(found != nullptr ? found->GetId() : -1, id);
    }
    // Silent lines never count; the prefix ignores case.
    EXPECT_EQ(database.CountDisplayCharacters(String(), false), 5 + 6 + 4);
    EXPECT_EQ(database.CountDisplayCharacters(String("Guard"), false), 5 + 6);
    EXPECT_EQ(database.CountDisplayCharacters(String(), true), 5 + 4);
    EXPECT_EQ(database.AddResource(-1).Get(), nullptr);
    EXPECT_FALSE(database.RemoveResource(3));
    EXPECT_EQ(database.mLanguageResources.size(), 4u);
}

TEST_F(LanguageDatabaseTest, AReadDatabaseIsNamedAfterItsFile) {
    WriteDatabase("english.langdb", {{2, "A", "two"}});
    Start();
    Handle<LanguageDatabase> database(String("english.langdb"));
    ASSERT_NE(database.GetObject(), nullptr);
    EXPECT_EQ(database.GetObject()->GetName(), "english.langdb");
    EXPECT_EQ(database.GetObject()->mLanguageResources.size(), 1u);
    EXPECT_EQ(database.GetObject()->GetResource(2)->GetResourceName(), "2.langres");
}

TEST_F(LanguageDatabaseTest, DefaultLanguagePrefsAreWrittenIntoTheGameData) {
    Start();
    ASSERT_TRUE(WriteDefaultLanguagePrefs()) << mLog;
    Handle<PropertySet> written(String("prefs_language.prop"));
    FileSysBase::Get()->UpdateNameIndex();
    PropertySet* set = written.GetObject();
    ASSERT_NE(set, nullptr) << mLog;
    for (const auto& [key, value] : {std::pair{"Game Language Database", "english.langdb"},
                                     std::pair{"System Language", "english"}, std::pair{"Game Language", "english"}}) {
        String stored;
        EXPECT_TRUE(set->GetKeyValue<String>(Symbol(key), stored, false)) << key;
        EXPECT_EQ(stored, value);
    }
}
