// The localisations: "Open Localizations" switching the sub-folders of "Localized" on and off,
// their console lines, the language localisations and the language database that matches the
// system language.
#include "app/GameEngine.h"

#include "EngineFixture.h"
#include "containers/Map.h"
#include "containers/Set.h"
#include "testsupport/ObjectStreams.h"
#include "testsupport/ScopedPermissionChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> Names(const Set<String>& set) {
    return std::vector<std::string>(set.begin(), set.end());
}

// Language hooks of a localisation subsystem that knows english, french and german.
struct LanguageHooks {
    static inline String sGameLanguage;
    static inline bool sbDlg20 = false;
    static inline std::vector<std::string> sCalls;

    static bool IsLanguage(const String& name) { return name == "english" || name == "french" || name == "german"; }

    LanguageHooks() : mInstalled(GetAppHooks()) {
        sGameLanguage = String();
        sbDlg20 = false;
        sCalls.clear();
        AppHooks hooks = mInstalled;
        hooks.mpIsLanguageName = &IsLanguage;
        hooks.mpIsLanguageLocalization = &IsLanguage;
        hooks.mpGetGameLanguage = [] { return sGameLanguage; };
        hooks.mpIsDlg20SystemEnabled = [] { return sbDlg20; };
        hooks.mpSetGameLanguage = [](const String& name) { sCalls.push_back("language " + std::string(name)); };
        hooks.mpSetGameLanguageDatabase = [](const String& name) { sCalls.push_back("database " + std::string(name)); };
        SetAppHooks(hooks);
    }
    ~LanguageHooks() { SetAppHooks(mInstalled); }

    AppHooks mInstalled;
};

class LocalizationTest : public EngineFixture {
protected:
    Set<String> Open() const {
        Set<String> open;
        Prefs()->GetKeyValue<Set<String>>(Symbol("Open Localizations"), open, true);
        return open;
    }
    void SetOpen(std::vector<const char*> names) {
        Set<String> open;
        for (const char* name : names)
            open.insert(String(name));
        Prefs()->SetKeyValue<Set<String>>(Symbol("Open Localizations"), open, true);
        PropertySet::UpdateModifiedSets();
    }
};

TEST_F(LocalizationTest, EnablingAFolderThatExistsAndOneThatDoesNotGivesOneLineEach) {
    Write("Localized/shared.txt", "shared");
    Write("Localized/english/voice.txt", "english");
    Write("Localized/french/voice_fr.txt", "french");
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    RecordLines();
    // Every localisation starts off, the "Localized" folder itself does not.
    EXPECT_EQ(ReadThrough("shared.txt"), "shared");
    EXPECT_EQ(ReadThrough("voice.txt"), "<none>");

    GameEngine::SetLocalizationEnabled(String("English"), true);
    GameEngine::SetLocalizationEnabled(String("klingon"), true);
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(Names(Open()), (std::vector<std::string>{"english", "klingon"}));
    EXPECT_TRUE(HasLine(1, "Enabled localization: \"english\"")) << testing::PrintToString(mLines);
    EXPECT_TRUE(HasLine(1, "Failed to enable localization: \"klingon\"")) << testing::PrintToString(mLines);
    EXPECT_EQ(ReadThrough("voice.txt"), "english");
    EXPECT_EQ(ReadThrough("voice_fr.txt"), "<none>");
    // Diagnostic detail: not written without --verbose.
    EXPECT_FALSE(Logged("Enabled localization")) << mLog;
    EXPECT_FALSE(Logged("Failed to enable localization")) << mLog;

    // Names are kept in lower case, so switching off in another case finds them.
    GameEngine::SetLocalizationEnabled(String("ENGLISH"), false);
    GameEngine::SetLocalizationEnabled(String("Klingon"), false);
    PropertySet::UpdateModifiedSets();
    EXPECT_TRUE(Open().empty());
    EXPECT_EQ(ReadThrough("voice.txt"), "<none>");
    EXPECT_EQ(ReadThrough("shared.txt"), "shared");
}

// A localisation folder that cannot be read is diagnostic detail like every localisation line:
// written with --verbose only.
TEST_F(LocalizationTest, AnUnreadableLocalizationFolderIsReportedOnlyWhenVerbose) {
    // Root passes over permissions unless the capabilities that let it are put aside.
    ScopedPermissionChecks checks;
    Write("Localized/english/voice.txt", "english");
    ::chmod((DataPath() + "/Localized/english").c_str(), 0);
    const int probe = ::open((DataPath() + "/Localized/english/voice.txt").c_str(), O_RDONLY);
    if (probe >= 0) {
        ::close(probe);
        ::chmod((DataPath() + "/Localized/english").c_str(), 0755);
        GTEST_SKIP() << "file permissions do not hold for this process";
    }
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose);
        mLog.clear();
        StartupOptions options = Options();
        options.mbVerbose = verbose;
        ASSERT_TRUE(GameEngine::Initialize(options));
        SetOpen({"english"});
        EXPECT_EQ(Logged("Failed to enable localization: \"english\": the folder \"" + DataPath() +
                         "/Localized/english/\" cannot be read: permission denied\n"),
                  verbose)
            << mLog;
        GameEngine::Shutdown();
    }
    ::chmod((DataPath() + "/Localized/english").c_str(), 0755);
}

TEST_F(LocalizationTest, WithoutALocalizedFolderTheNamesAreKeptAndNothingIsLogged) {
    Write("english/voice.txt", "english");
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    RecordLines();
    GameEngine::SetLocalizationEnabled(String("english"), true);
    PropertySet::UpdateModifiedSets();

    EXPECT_EQ(Names(Open()), (std::vector<std::string>{"english"}));
    EXPECT_FALSE(GameEngine::IsLocalizationEnabled(String("english")));
    EXPECT_TRUE(mLines.empty()) << testing::PrintToString(mLines);
    Map<String, bool> languageStates;
    Map<String, bool> otherStates;
    GameEngine::CollectLocalizations(languageStates, otherStates);
    EXPECT_TRUE(languageStates.empty());
    EXPECT_TRUE(otherStates.empty());
    // A plain sub-folder of the data is searched as always.
    EXPECT_EQ(ReadThrough("voice.txt"), "english");
}

TEST_F(LocalizationTest, LanguagesFollowTheGameLanguageAndOtherLocalizationsTheirFolders) {
    LanguageHooks languages;
    LanguageHooks::sGameLanguage = String("French");
    Write("Localized/english/a.txt", "a");
    Write("Localized/french/b.txt", "b");
    Write("Localized/extras/c.txt", "c");
    Write("Localized/bonus/d.txt", "d");
    Write("Localized/pack.krarch", "not read here");
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    SetOpen({"extras"});

    struct Case {
        const char* name;
        bool enabled;
    };
    const Case cases[] = {
        {"french", true},  {"FRENCH", true},   {"english", false},         {"extras", true},
        {"bonus", false},  {"missing", false}, {"Localized/Extras", true}, {"Localized\\bonus", false},
        {"german", false}, // a language without a folder: only the game language counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GameEngine::IsLocalizationEnabled(String(c.name)), c.enabled);
    }

    Map<String, bool> languageStates;
    Map<String, bool> otherStates;
    GameEngine::CollectLocalizations(languageStates, otherStates);
    EXPECT_EQ(languageStates, (Map<String, bool>{{String("english"), false}, {String("french"), true}}));
    EXPECT_EQ(otherStates, (Map<String, bool>{{String("bonus"), false}, {String("extras"), true}}));
}

TEST_F(LocalizationTest, WithClassicDialogsOnlyTheCurrentLanguageDatabaseStaysOpen) {
    LanguageHooks languages;
    Write("english.langdb", "db");
    Write("Localized/french.langdb", "db");
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    SetOpen({"english", "french", "extras"});
    Prefs()->SetKeyValue<String>(Symbol("Game Language Database"), String("french.langdb"), true);
    RecordLines();

    GameEngine::UpdateLanguageLocalizations();
    EXPECT_EQ(Names(Open()), (std::vector<std::string>{"extras", "french"}));
    EXPECT_TRUE(HasLine(ConsoleLevel::kDetail, "Open localization: extras"));
    EXPECT_TRUE(HasLine(ConsoleLevel::kDetail, "Open localization: french"));
    EXPECT_FALSE(HasLine(ConsoleLevel::kDetail, "Open localization: english"));
}

TEST_F(LocalizationTest, WithDialog20OnlyTheGameLanguageStaysAndIsNotAdded) {
    LanguageHooks languages;
    LanguageHooks::sbDlg20 = true;
    LanguageHooks::sGameLanguage = String("german");
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    SetOpen({"english", "french", "extras"});

    GameEngine::UpdateLanguageLocalizations();
    EXPECT_EQ(Names(Open()), (std::vector<std::string>{"extras"}));
}

TEST_F(LocalizationTest, TheSystemLanguageChoosesTheLanguageDatabaseOrWarns) {
    LanguageHooks languages;
    mEnvironment.Set("LANG", "de_DE.UTF-8");
    Write("Localized/german/text.txt", "deutsch");
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    EXPECT_TRUE(Logged("Warning, unable to find language database \"german.langdb\" to match system language setting "
                       "\"german\".\n"))
        << mLog;
    EXPECT_FALSE(Prefs()->ExistKey(Symbol("Game Language Database"), true));
    EXPECT_TRUE(LanguageHooks::sCalls.empty());
    GameEngine::Shutdown();

    Write("german.langdb", "db");
    Write("french.langdb", "db");
    mLog.clear();
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    EXPECT_TRUE(Logged("Enabling language database \"german.langdb\" to match system language setting "
                       "\"german\".\n"))
        << mLog;
    String database;
    EXPECT_TRUE(Prefs()->GetKeyValue<String>(Symbol("Game Language Database"), database, false));
    EXPECT_EQ(std::string(database), "german.langdb");
    EXPECT_EQ(Names(Open()), (std::vector<std::string>{"german"}));
    EXPECT_EQ(ReadThrough("text.txt"), "deutsch");
    ASSERT_FALSE(LanguageHooks::sCalls.empty());
    EXPECT_EQ(LanguageHooks::sCalls.front(), "database german.langdb");
    GameEngine::Shutdown();

    // With Dialog 2.0 the system language becomes the game language; no database is looked for.
    LanguageHooks::sbDlg20 = true;
    LanguageHooks::sCalls.clear();
    mLog.clear();
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    EXPECT_FALSE(Logged("language database")) << mLog;
    EXPECT_NE(std::find(LanguageHooks::sCalls.begin(), LanguageHooks::sCalls.end(), "language german"),
              LanguageHooks::sCalls.end());
}

} // namespace
