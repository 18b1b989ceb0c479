// The small families called from scripts: string and symbol, SQL, debug and engine.
#include "ScriptFunctionFixture.h"

#include "core/GameEngineCore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ScriptStringFunctionsTest = ScriptFunctionFixture;
using ScriptToolStubsTest = ScriptFunctionFixture;
using ScriptEngineFunctionsTest = ScriptFunctionFixture;

TEST_F(ScriptStringFunctionsTest, PathsSplitAtTheLastSlashAndSymbolsIgnoreCase) {
    ExpectCases({
        {"return StringPath('abc'), StringFilename('abc')", {"\"\"", "\"abc\""}, {}},
        {"return StringPath('a\\\\b\\\\'), StringFilename('a\\\\b\\\\')", {"\"a\\b\\\"", "\"\""}, {}},
        {"return StringPath('dir/sub\\\\file.lua'), StringFilename('dir/sub\\\\file.lua')",
         {"\"dir/sub\\\"", "\"file.lua\""},
         {}},
        {"return StringPath(), StringFilename(12)", {"\"\"", "\"12\""}, {}},
        {"return SymbolCompare('Lamp', 'lAMP'), SymbolCompare('Lamp', 'Lamps')", {"true", "false"}, {}},
        {"return SymbolStringCompare('Chair', 'CHAIR'), SymbolStringCompare('Chair', 'Table')", {"true", "false"}, {}},
        {"return SymbolCompare(true, '')",
         {"true"},
         {Error("test:1: Parameter at index 1 is not a valid Z4 object! (no table)"), Error("test:1:Invalid Symbol")}},
    });
}

TEST_F(ScriptToolStubsTest, SqlAndDebugFunctionsDoNothingAndSomeEchoTheirArguments) {
    const std::string noScriptObject = "test:1: Parameter at index 1 is not a valid Z4 object! (no script object)";
    ExpectCases({
        {"return SQLConnect('a', 2)", {"\"a\"", "2", "false"}, {}},
        {"return SQLConnect()", {"false"}, {}},
        {"return SQLDisconnect(1, 'b')", {"1", "\"b\""}, {}},
        {"return SQLSetLanguage(1), SQLSetProjectName('p')", {"nil"}, {}},
        {"return Trace('x', true)", {}, {}},
        {"return BreakIntoDebugger(1, 'two')", {"1", "\"two\""}, {}},
        {"return ValidateMemory(true)", {"true"}, {}},
        {"return DisableStats(true)", {}, {}},
        {"return TrackZ4Object(nil)", {}, {}},
        {"return TrackZ4Object({})", {}, {Error(noScriptObject)}},
    });
}

TEST_F(ScriptEngineFunctionsTest, TheFrameNumberAndTheCacheFlushEchoingItsArguments) {
    EXPECT_EQ(Returns("return EngineGetFrameNumber(5)"),
              std::vector<std::string>{std::to_string(GameEngineCore::GetFrameNumber())});
    EXPECT_EQ(Returns("return EngineFlushCache('x')"), std::vector<std::string>{"\"x\""});
    EXPECT_TRUE(mpConsole->HasLine(2, "ObjCacheMgr::UnloadAllUnloadable : Unloaded 1 objects"));
}

TEST_F(ScriptEngineFunctionsTest, AgentSetupCallbacksRunInTheOrderTheyWereAdded) {
    // Nine: past the first capacity of eight.
    EXPECT_EQ(Returns("order = {} for i = 1, 9 do EngineAddOnAgentSetupCallback('ignored', function(agent) "
                      "order[#order + 1] = i .. tostring(agent) end) end EngineAddOnAgentSetupCallback()"),
              std::vector<std::string>{});
    ASSERT_EQ(ScriptManager::GetAgentSetupCallbackCount(), 10);
    EXPECT_EQ(ScriptManager::GetAgentSetupCallback(9), LUA_REFNIL);
    ScriptManager::CallAgentSetupCallbacks([](lua_State* L, void*) { lua_pushnil(L); }, nullptr);
    EXPECT_EQ(Returns("return table.concat(order, ',')"),
              std::vector<std::string>{"\"1nil,2nil,3nil,4nil,5nil,6nil,7nil,8nil,9nil\""});
    EXPECT_EQ(mpConsole->Lines(), std::vector<ConsoleLine>{});
}

} // namespace
