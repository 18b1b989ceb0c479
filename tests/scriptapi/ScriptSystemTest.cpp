// The system family called from scripts: script control, the console, types, preferences and
// hooks; the game's names, the hardware exits and the reset code.
#include "scriptapi/ScriptApi.h"

#include "ScriptFunctionFixture.h"
#include "app/HardwareExit.h"
#include "core/GameEngineCore.h"
#include "meta/MetaClassDescription.h"
#include "platform/WindowSystem.h"
#include "platform/WindowsConstants.h"
#include "services/NoteCategory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ScriptSystemTest : public ScriptFunctionFixture {
protected:
    ~ScriptSystemTest() override {
        NoteCategory::ClearAll();
        ScriptManager::SetShutdownCallback(String());
        GameEngine::SetDoPostUpdateScriptCall(false);
        GameEngine::ResetServices();
        GameEngine::ClearRestartRequest();
        for (GameEngine::HardwareExit* exit :
             {GameEngine::GetHardwareExit(), GameEngine::GetPowerExit(), GameEngine::GetChannelExit(),
              GameEngine::GetDataScreenExit(), GameEngine::GetManualExit()}) {
            while (exit->GetEnableCount() < 1)
                exit->Enable(true);
            exit->Poll(true);
        }
        GameEngine::ClearRestartRequest();
        WindowSystem::Get().GetQueue().Clear();
    }
};

TEST_F(ScriptSystemTest, PrintWritesTheTextOnItsChannelAtItsLevel) {
    ExpectCases({
        {"Print('BREAK')", {}, {Error("USER BREAK"), Output("BREAK")}},
        {"Print('break')", {}, {Output("break")}},
        {"Print('x', 3, true)", {}, {Error("x", 3)}},
        {"Print('x', 3)", {}, {Output("x", 3)}},
        {"Print('x')", {}, {Output("x")}},
        {"Print('x', 2.9, true)", {}, {Error("x", 2)}},
        {"Print('x', 0/0, true)", {}, {Error("x", 0)}},
        // With four arguments the level and the flag are not read.
        {"Print('x', 3, true, 4)", {}, {Output("x")}},
        {"Print(2.5)", {}, {Output("2.5")}},
        {"Print({}, 1, true) Print() Print(nil) Print(false)", {}, {}},
    });
}

TEST_F(ScriptSystemTest, DoStringRunsACommandAndGivesItsResultsAsTexts) {
    ExpectCases({
        {"return DoString('return 1, \"a\", nil')", {"\"1\"", "\"a\"", "\"nil\""}, {}},
        {"return DoString('return (')", {"\"FAILED\""}, {Output("Command \"return (\" failed to compile.")}},
        {"return DoString('')", {}, {}},
        {"return DoString()", {}, {}},
        // error is the runtime's alert: the command goes on.
        {"return DoString('error(\"boom\") return 2')", {"\"2\""}, {Error("boom")}},
        // The command runs as a thread of its own, also when a thread calls it.
        {"return DoString('return TypeName(GetCurrentThread())')", {"\"ExecutingThread\""}, {}},
        {"ThreadStart(function() fromThread = table.concat({DoString('return 5, 6')}, ',') end) return fromThread",
         {"\"5,6\""},
         {}},
        // More results than a script function's guaranteed room.
        {"return select('#', DoString('return ' .. string.rep('1, ', 39) .. '1'))", {"40"}, {}},
    });
}

TEST_F(ScriptSystemTest, LoadScriptStartsTheScriptOnANewStateInTheNextFrame) {
    AddFile("next.lua", "nextLoaded = true");
    EXPECT_EQ(Returns("Print = nil LoadScript('next.lua') goesOn = true return type(Print), goesOn"),
              (std::vector<std::string>{"\"nil\"", "true"}));
    ScriptManager::Update(0.0f);
    EXPECT_EQ(
        Returns("return type(Print), type(ThreadStart), type(SQLConnect), nextLoaded, goesOn, "
                "ScriptManagerGetCurrentScriptName()"),
        (std::vector<std::string>{"\"function\"", "\"function\"", "\"function\"", "true", "nil", "\"next.lua\""}));
    EXPECT_EQ(LinesOn("ScriptError"), std::vector<std::string>{});
}

TEST_F(ScriptSystemTest, TheCurrentScriptNameIsSetAndEchoesTheArguments) {
    ExpectCases({
        {"ScriptManagerSetCurrentScriptName('a.lua') return ScriptManagerGetCurrentScriptName()", {"\"a.lua\""}, {}},
        {"return ScriptManagerGetCurrentScriptName(1, 'b')", {"1", "\"b\"", "\"a.lua\""}, {}},
        {"return GarbageCollect(7)", {"7"}, {{2, "", "Forcing full Lua garbage collection..."}}},
        {"return ConsoleSetVerbosity(3)", {}, {}},
    });
}

TEST_F(ScriptSystemTest, GetTextFileContentsReadsTheWholeTextWithoutTrailingLineEnds) {
    AddFile("crlf.txt", "abc\r\n\r\n");
    AddFile("zero.txt", std::string("ab\0cd", 5));
    AddFile("empty.txt", "");
    // Larger than the 16 KB scratch buffer.
    AddFile("big.txt", std::string(40000, 'x') + "\n");
    ExpectCases({
        {"return GetTextFileContents('crlf.txt')", {"\"abc\""}, {}},
        {"return GetTextFileContents('zero.txt')", {"\"ab\""}, {}},
        {"return GetTextFileContents('empty.txt')", {"\"\""}, {}},
        {"return GetTextFileContents('missing.txt')", {"\"\""}, {}},
        {"return GetTextFileContents()", {"\"\""}, {}},
        {"local text = GetTextFileContents('big.txt') return #text, text:sub(-1)", {"40000", "\"x\""}, {}},
    });
}

TEST_F(ScriptSystemTest, TypeNameNamesLuaTypesAndEngineObjects) {
    const std::string noTable = "test:1: Parameter at index 1 is not a valid Z4 object! (no table)";
    ExpectCases({
        {"return TypeName(nil), TypeName(true), TypeName(1), TypeName('s'), TypeName(print)",
         {"\"nil\"", "\"boolean\"", "\"number\"", "\"string\"", "\"function\""},
         {}},
        {"return TypeName({}), TypeName({__ScriptObject = 1}), TypeName(coroutine.create(print == nil and 1 or "
         "function() end)), "
         "TypeName(newproxy())",
         {"\"table\"", "\"table\"", "\"thread\"", "\"userdata\""},
         {}},
        {"return TypeName(GetPreferences())", {"\"Handle<PropertySet>\""}, {}},
        {"return TypeName()", {"\"\""}, {Error(noTable)}},
    });
}

TEST_F(ScriptSystemTest, EngineObjectTestsAndSymbolTexts) {
    const std::string noScriptObject = "test:1: Parameter at index 1 is not a valid Z4 object! (no script object)";
    ExpectCases({
        {"return IsScriptObject(GetPreferences()), IsScriptObject({}), IsScriptObject()",
         {"true", "false", "false"},
         {}},
        {"return ValidateZ4Object(GetPreferences()), ValidateZ4Object(nil)", {"true", "false"}, {}},
        {"return ValidateZ4Object({})", {"false"}, {Error(noScriptObject)}},
        {"return SymbolToString('Lamp')", {"\"\""}, {}},
        {"return SymbolToString(true)",
         {"\"\""},
         {Error("test:1: Parameter at index 1 is not a valid Z4 object! (no table)"), Error("test:1:Invalid Symbol")}},
    });
}

TEST_F(ScriptSystemTest, GetPreferencesIsTheMainPreferencesTable) {
    Prefs().SetKeyValue<float>(Symbol("Volume Master"), 0.5f, true);
    EXPECT_EQ(
        Returns("local prefs = GetPreferences() return prefs['Volume Master'], rawequal(prefs, GetPreferences())"),
        (std::vector<std::string>{"0.5", "true"}));
    EXPECT_EQ(Returns("GetPreferences()['Volume Master'] = 0.25"), std::vector<std::string>{});
    float volume = 0.0f;
    EXPECT_TRUE(Prefs().GetKeyValue<float>(Symbol("Volume Master"), volume, false));
    EXPECT_EQ(volume, 0.25f);
}

TEST_F(ScriptSystemTest, AScriptEnumerationKeepsTheValuesOfItsFirstDefinition) {
    EXPECT_EQ(Returns("ScriptEnumSetValues('TestWeather', 'Sun', 'Rain', 3)"), std::vector<std::string>{});
    EXPECT_EQ(Returns("ScriptEnumSetValues('TestWeather', 'Snow')"), std::vector<std::string>{});
    MetaClassDescription* weather = MetaClassDescription::FindBySymbol(Symbol("ScriptEnum:TestWeather"));
    ASSERT_NE(weather, nullptr);
    EXPECT_EQ(weather->mClassSize, sizeof(String));
    EXPECT_NE(weather->mFlags & kMetaClassScriptText, 0u);
    MetaMemberDescription* value = weather->FindMember("mCurValue");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetMemberType(), GetMetaClassDescription<String>());
    std::vector<std::string> names;
    for (const MetaEnumValue* entry = value->mpEnumValues; entry != nullptr; entry = entry->mpNext) {
        names.insert(names.begin(), entry->mpName);
        EXPECT_EQ(entry->mValue, 1024);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Sun", "Rain", "3"}));
    EXPECT_NE(weather->FindOperation(eMetaOpToString), nullptr);
    EXPECT_NE(weather->FindOperation(eMetaOpFromString), nullptr);
}

TEST_F(ScriptSystemTest, TheShutdownAndPostUpdateHooksTheUsageTimeAndTheSubProject) {
    EXPECT_EQ(Returns("RegisterShutdownCallback('Goodbye') SetDoPostUpdateScriptCall(true) UpdateUsagePrefs()"),
              std::vector<std::string>{});
    EXPECT_EQ(std::string(ScriptManager::GetShutdownCallbackName()), "Goodbye");
    EXPECT_TRUE(GameEngine::GetDoPostUpdateScriptCall());
    float session = -1.0f;
    EXPECT_TRUE(Prefs().GetKeyValue<float>(Symbol("Usage Session Execution Time"), session, false));
    EXPECT_EQ(session, GameEngineCore::GetTotalTime());
    EXPECT_EQ(Returns("SetDoPostUpdateScriptCall()"), std::vector<std::string>{});
    EXPECT_FALSE(GameEngine::GetDoPostUpdateScriptCall());
    // Without a project folder of that name the sub-project stays as it was.
    const uint32_t flags = GameEngine::GetResetCode();
    ExpectCases({{"return SetSubProject('Extra')", {}, {{0, "", "SubProject is Extra"}}}});
    EXPECT_EQ(GameEngine::GetResetCode(), flags);
}

TEST_F(ScriptSystemTest, NoteAddCategoryRegistersANameWithItsColour) {
    ExpectCases({
        {"NoteAddCategory('Bug', {r = 1, g = 0.5, b = 0, a = 0.25})", {}, {}},
        {"NoteAddCategory('Plain')", {}, {Error("test:1 Color parameter is not a lua table!")}},
        {"NoteAddCategory('bug', {r = 0, g = 0, b = 1, a = 1})",
         {},
         {{1, "", "Warning, Note Category with name \"bug\" already exists"}}},
    });
    const NoteCategory* bug = NoteCategory::FindByName("Bug");
    ASSERT_NE(bug, nullptr);
    EXPECT_EQ(bug->mColor, Color(1.0f, 0.5f, 0.0f, 0.25f));
    const NoteCategory* plain = NoteCategory::FindByName("Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->mColor, Color(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(ScriptSystemTest, RegisteringTwiceAddsNoEntry) {
    RegisterScriptFunctions();
    Init();
    EXPECT_EQ(LinesOn("ScriptError"), std::vector<std::string>{});
    EXPECT_EQ(Eval("type(EngineQuit)"), "function");
}

TEST_F(ScriptSystemTest, EngineQuitPostsTheQuitMessageAndTheScriptGoesOn) {
    WindowSystem::Get().GetQueue().Clear();
    EXPECT_EQ(Run("EngineQuit() after = true"), "");
    EXPECT_EQ(Eval("after"), "true");
    WindowMessage message;
    ASSERT_TRUE(WindowSystem::Get().PeekMessage(&message, true));
    EXPECT_EQ(message.mMessage, Win32::kWmQuit);
}

TEST_F(ScriptSystemTest, TheFriendlyNameFallsBackToTheGameName) {
    EXPECT_EQ(Run("GameSetName('Lighthouse')"), "");
    EXPECT_EQ(Eval("GameGetName() .. '|' .. GameGetFriendlyName()"), "Lighthouse|Lighthouse");
    EXPECT_EQ(Run("GameSetFriendlyName('The Keeper')"), "");
    EXPECT_EQ(Eval("GameGetFriendlyName()"), "The Keeper");
    // A missing argument is an empty text.
    EXPECT_EQ(Run("GameSetFriendlyName()"), "");
    EXPECT_EQ(Eval("GameGetFriendlyName()"), "Lighthouse");
}

TEST_F(ScriptSystemTest, ResetUserBitsAndTheResetCodeAsScriptsSeeThem) {
    EXPECT_EQ(Eval("GetResetCode()"), "1");
    EXPECT_EQ(Run("SetResetUserBit(3, true) SetResetUserBit(8, true) SetResetUserBit(2.9, true)"), "");
    EXPECT_EQ(Eval("tostring(GetResetUserBit(3)) .. tostring(GetResetUserBit(2)) .. tostring(GetResetUserBit(8))"),
              "truetruefalse");
    EXPECT_EQ(GameEngine::GetResetCode(), GameEngine::kInitialFlags | (1u << 11) | (1u << 10));
    GameEngine::SetResetCode(0x40, true);
    EXPECT_EQ(Eval("GetResetCode()"), "3");
}

TEST_F(ScriptSystemTest, ResetSystemHardwareSetsTheReasonAndTheNextPollRestarts) {
    EXPECT_EQ(Run("ResetSystemHardware()"), "");
    EXPECT_EQ(GameEngine::GetResetCode() & GameEngine::kResetReasonMask, GameEngine::kResetReasonReset);
    EXPECT_EQ(Eval("GetResetCode()"), "2");
    EXPECT_FALSE(GameEngine::IsRestartRequested());
    GameEngine::PollHardwareExits(false);
    EXPECT_TRUE(GameEngine::IsRestartRequested());
}

TEST_F(ScriptSystemTest, SuspendedSystemExitsHoldAResetUntilEverySuspensionIsUndone) {
    EXPECT_EQ(Run("SuspendSystemExits(true) SuspendSystemExits(true) ResetSystemHardware()"), "");
    GameEngine::PollHardwareExits(false);
    EXPECT_FALSE(GameEngine::IsRestartRequested());
    EXPECT_EQ(Run("SuspendSystemExits(false)"), "");
    GameEngine::PollHardwareExits(false);
    EXPECT_FALSE(GameEngine::IsRestartRequested());
    EXPECT_FALSE(GameEngine::GetManualExit()->IsEnabled());
    EXPECT_EQ(Run("SuspendSystemExits(false)"), "");
    GameEngine::PollHardwareExits(false);
    EXPECT_TRUE(GameEngine::IsRestartRequested());
    EXPECT_TRUE(GameEngine::GetDataScreenExit()->IsEnabled());
}

} // namespace
