// Start-up commands: the tokenizer, the registry and ExecuteCommandLine, the three commands
// against stand-ins for the engine run and the script runtime, and the command text the
// executable builds from its arguments.
#include "app/StartupCommands.h"

#include "app/AppHooks.h"
#include "testsupport/ConsoleRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Texts(const DCArray<String>& array) {
    return std::vector<std::string>(array.begin(), array.end());
}

std::vector<std::string> Tokenize(const std::string& text, const char* delimiters = nullptr) {
    DCArray<String> words;
    TokenizeCommandLine(String(text), words, delimiters);
    return Texts(words);
}

TEST(TokenizeCommandLineTest, SplitsQuotesAndTrimsAsTheEngineReadsCommandTexts) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"", {}},
        {" \t\r\n ", {}},
        {"   LoadScript    \"my script.lua\"   ", {"LoadScript", "my script.lua"}},
        {"a \"\" b", {"a", "", "b"}},
        {"a '' b", {"a", "b"}},
        {"a \"  \" b", {"a", "", "b"}},
        {"say \"hello", {"say", "\"hello"}},
        {"say 'hello there", {"say", "'hello there"}},
        {"x\"y z\"", {"x\"y", "z\""}},
        // A word may follow a closing quote without a delimiter.
        {"\"one\"two three", {"one", "two", "three"}},
        {"'a \"b\" c' d", {"a \"b\" c", "d"}},
        {"\" padded \"", {"padded"}},
        {"tab\tnew\nline\rend", {"tab", "new", "line", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Tokenize(c.text), c.words);
    }
}

TEST(TokenizeCommandLineTest, OtherDelimitersSplitAndBlanksAreStillTrimmed) {
    EXPECT_EQ(Tokenize("a, b ,,c", ","), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Tokenize("xay", "a"), (std::vector<std::string>{"x", "y"}));
}

// The registry with stand-ins for the engine run and the script runtime: what each was asked.
class StartupCommandsTest : public testing::Test {
protected:
    StartupCommandsTest() : mSavedHooks(GetAppHooks()) {
        gpTest = this;
        AppHooks hooks = mSavedHooks;
        hooks.mpSetBootScript = [](const String& name, bool loaded) {
            gpTest->mCalls.push_back("boot " + std::string(name) + (loaded ? " loaded" : ""));
        };
        hooks.mpCallScriptFunction = [](const char* function, const String& text) {
            gpTest->mCalls.push_back("call " + std::string(function) + "(" + std::string(text) + ")");
            return gpTest->mbCallSucceeds;
        };
        SetAppHooks(hooks);
        RegisterStartupCommands(&Run);
    }
    ~StartupCommandsTest() override {
        DeleteStartupCommands();
        SetAppHooks(mSavedHooks);
        gpTest = nullptr;
    }

    static int Run(const char* command) {
        gpTest->mCalls.push_back(command == nullptr ? "run" : "run " + std::string(command));
        return 0;
    }

    static StartupCommandsTest* gpTest;
    AppHooks mSavedHooks;
    ConsoleRecorder mConsole;
    std::vector<std::string> mCalls;
    bool mbCallSucceeds = true;
    DCArray<String> mResults;
};
StartupCommandsTest* StartupCommandsTest::gpTest = nullptr;

TEST_F(StartupCommandsTest, LoadScriptSetsTheBootScriptInTheEnginesPathFormThenRunsTheEngine) {
    mResults.AppendElement(String("stale"));
    EXPECT_TRUE(ExecuteCommandLine("LoadScript scripts/boot.lua ignored", mResults));
    EXPECT_EQ(mCalls, (std::vector<std::string>{"boot scripts\\boot.lua", "run"}));
    EXPECT_EQ(mResults.GetSize(), 0);

    mCalls.clear();
    EXPECT_TRUE(ExecuteCommandLine("  LoadScript   \"my scripts/other.lua\"  ", mResults));
    EXPECT_EQ(mCalls, (std::vector<std::string>{"boot my scripts\\other.lua", "run"}));
}

TEST_F(StartupCommandsTest, RunRunsTheEngineWithNoCommandText) {
    EXPECT_TRUE(ExecuteCommandLine("Run", mResults));
    EXPECT_TRUE(ExecuteCommandLine("Run ", mResults));
    EXPECT_EQ(mCalls, (std::vector<std::string>{"run", "run"}));
}

TEST_F(StartupCommandsTest, SetLanguageDatabaseCallsTheScriptFunctionWithTheExactName) {
    EXPECT_TRUE(ExecuteCommandLine("SetLanguageDatabase 'eng\"); os.exit(1) --'", mResults));
    EXPECT_EQ(mCalls, std::vector<std::string>{"call LanguageSetDatabase(eng\"); os.exit(1) --)"});

    // A call that cannot be made is a failed command.
    mbCallSucceeds = false;
    EXPECT_FALSE(ExecuteCommandLine("SetLanguageDatabase english", mResults));
}

TEST_F(StartupCommandsTest, ACommandMissingItsArgumentIsRejected) {
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"LoadScript", "Start-up command \"LoadScript\": the script to load is missing"},
        {"LoadScript   ", "Start-up command \"LoadScript\": the script to load is missing"},
        {"SetLanguageDatabase", "Start-up command \"SetLanguageDatabase\": the database name is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        mConsole.Clear();
        EXPECT_FALSE(ExecuteCommandLine(c.text, mResults));
        EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{{0, "", c.line}}));
    }
    EXPECT_EQ(mCalls, std::vector<std::string>{});
}

TEST_F(StartupCommandsTest, AWordNamingNoCommandRunsNothingAndSucceeds) {
    const char* texts[] = {"loadscript other.lua", "RUN", "Unknown a b", "   ", "\"\" Run"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        mResults.AppendElement(String("stale"));
        EXPECT_TRUE(ExecuteCommandLine(text, mResults));
        EXPECT_EQ(mResults.GetSize(), 0);
    }
    EXPECT_FALSE(ExecuteCommandLine(nullptr, mResults));
    EXPECT_FALSE(ExecuteCommandLine("", mResults));
    EXPECT_EQ(mCalls, std::vector<std::string>{});
    EXPECT_TRUE(mConsole.Lines().empty());
}

TEST_F(StartupCommandsTest, NoCommandWantsItsOwnThread) {
    const char* texts[] = {"Run", "LoadScript other.lua", "SetLanguageDatabase english", "Unknown", "", " Run"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(CommandWantsOwnThread(text));
    }
    EXPECT_FALSE(CommandWantsOwnThread(nullptr));
    EXPECT_EQ(mCalls, std::vector<std::string>{});
}

TEST_F(StartupCommandsTest, DeletedCommandsAreGoneAndWithoutAnEngineRunTheRunFails) {
    DeleteStartupCommands();
    EXPECT_TRUE(ExecuteCommandLine("Run", mResults));
    EXPECT_EQ(mCalls, std::vector<std::string>{});

    RegisterStartupCommands(nullptr);
    EXPECT_FALSE(ExecuteCommandLine("Run", mResults));
    EXPECT_EQ(mConsole.Lines(),
              (std::vector<ConsoleLine>{{0, "", "Start-up command \"Run\": there is no engine to run"}}));
}

TEST_F(StartupCommandsTest, WithoutTheScriptRuntimeTheScriptCommandsFail) {
    AppHooks hooks = GetAppHooks();
    hooks.mpSetBootScript = nullptr;
    hooks.mpCallScriptFunction = nullptr;
    SetAppHooks(hooks);
    EXPECT_FALSE(ExecuteCommandLine("LoadScript other.lua", mResults));
    EXPECT_FALSE(ExecuteCommandLine("SetLanguageDatabase english", mResults));
    EXPECT_EQ(mCalls, std::vector<std::string>{});
    EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{
                                    {0, "", "Start-up command \"LoadScript\": there is no script runtime"},
                                    {0, "", "Start-up command \"SetLanguageDatabase\": there is no script runtime"}}));
}

TEST(BuildCommandLineTest, TheTextTokenizesBackIntoTheWords) {
    const std::vector<std::vector<const char*>> cases = {
        {"LoadScript", "other.lua"},
        {"LoadScript", "my script.lua"},
        {"SetLanguageDatabase", ""},
        {"SetLanguageDatabase", "eng\"lish"},
        {"SetLanguageDatabase", "\"quoted\" name"},
        {"a", "'single"},
        {"a", "\"double"},
        {"a", "tab\there"},
        {"x\"y", "it's"},
    };
    for (const std::vector<const char*>& words : cases) {
        String text;
        String refused;
        ASSERT_TRUE(BuildCommandLine(static_cast<int>(words.size()), words.data(), &text, &refused));
        SCOPED_TRACE(std::string(text));
        EXPECT_EQ(Tokenize(std::string(text)), std::vector<std::string>(words.begin(), words.end()));
    }
}

TEST(BuildCommandLineTest, AWordTheTextCannotCarryIsRefused) {
    const char* refusedWords[] = {" leading", "trailing\t", "both \"kinds' of quote", "'\"", "\"'"};
    for (const char* word : refusedWords) {
        SCOPED_TRACE(word);
        const char* words[] = {"LoadScript", word};
        String text("old");
        String refused;
        EXPECT_FALSE(BuildCommandLine(2, words, &text, &refused));
        EXPECT_EQ(refused, word);
        EXPECT_TRUE(text.empty());
    }
}

} // namespace
