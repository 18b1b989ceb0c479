// Script functions called at the script memory limit from a script thread: each works or fails
// into the script's own pcall, and the thread, the other threads and the state go on.
#include "ScriptAgentTestFixture.h"

#include "app/GameLogicProps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define QF_HEAP_BYTES_COUNTED 1
#endif
#endif

namespace {

// Bytes the process's heap holds, as AddressSanitizer's allocator counts them; 0 without it.
std::size_t HeapBytes() {
#if defined(QF_HEAP_BYTES_COUNTED)
    return __sanitizer_get_current_allocated_bytes();
#else
    return 0;
#endif
}

// The agent fixture's scene and class sets, with a game-logic set. Scripts get AtLimit(), which
// sets the limit to what Lua holds (no block more is granted in a run), and Unlimit(), which
// gives the limit back.
class ScriptFunctionsAtTheLimitTest : public ScriptAgentTest {
protected:
    ScriptFunctionsAtTheLimitTest() : mLimit(ScriptManager::GetLuaMemoryLimit()) {
        *GetGameLogicProps() =
            mpApplication->mpObjCache->AddCachedObject<PropertySet>("runtime_game_logic.prop", new PropertySet());
        lua_State* L = ScriptManager::GetState();
        lua_register(L, "AtLimit", [](lua_State*) -> int {
            ScriptManager::SetLuaMemoryLimit(ScriptManager::GetLuaBytes());
            return 0;
        });
        lua_pushlightuserdata(L, &mLimit);
        lua_pushcclosure(
            L,
            [](lua_State* state) -> int {
                ScriptManager::SetLuaMemoryLimit(
                    *static_cast<std::size_t*>(lua_touserdata(state, lua_upvalueindex(1))));
                return 0;
            },
            1);
        lua_setglobal(L, "Unlimit");
        mpConsole->Clear();
    }
    ~ScriptFunctionsAtTheLimitTest() override {
        ScriptManager::SetLuaMemoryLimit(mLimit);
        *GetGameLogicProps() = Handle<PropertySet>();
    }

    static void Frame() {
        ScriptManager::Update(0.1f);
        EXPECT_EQ(lua_runlevel(ScriptManager::GetState()), 0);
    }

    std::size_t mLimit;
};

// Every call below makes something in Lua (an object's table, a reference, a copy's table, a
// thread) or on the main state (the pre-open hook's lookup). At the limit each answers its values
// or Lua's memory error through the pcall of the thread that called it; the thread goes on, a
// thread that yields every frame is not stopped, and quitting closes the state.
TEST_F(ScriptFunctionsAtTheLimitTest, AThreadAtTheLimitCatchesEveryFunctionsMemoryErrorInItsOwnPcall) {
    const std::vector<std::string> calls = {
        "GetPreferences()",
        "LanguageGetDatabase()",
        "GameLogicGet()",
        "SaveLoadGetRuntimeProperties('saved_runtime.prop')",
        "AgentDuplicate('copy', 'tom')",
        "AgentGetSceneProperties('tom')",
        "SceneOpen('room', 'Opened')",
        "AgentCreate('made', 'a.prop')",
        "AgentAddOnDestroyCallback('tom', print)",
        "ThreadStart(function() end)",
        "PropertyAddKeyCallback(GameLogicGet(), 'level', print)",
        "EngineAddOnAgentSetupCallback(print)",
    };
    std::string list = "calls = {";
    for (const std::string& call : calls)
        list += "function() return " + call + " end, ";
    list += "}";
    ASSERT_EQ(Run("AgentCreate('tom', 'a.prop') " + list), "");
    // The results go into slots made before the limit: storing there takes no block.
    ASSERT_EQ(Run(R"(
        ok, err = {}, {}
        for i = 1, #calls do ok[i], err[i] = 0, 0 end
        frames = 0
        ThreadStart(function() while true do frames = frames + 1 Yield() end end)
        ThreadStart(function()
            Yield()
            AtLimit()
            for i = 1, #calls do ok[i], err[i] = pcall(calls[i]) end
            Unlimit()
            survived = true
            Yield()
            after = true
        end))"),
              "");
    for (int frame = 0; frame < 4; ++frame)
        Frame();

    EXPECT_EQ(Eval("survived"), "true");
    EXPECT_EQ(Eval("after"), "true");
    EXPECT_EQ(Eval("frames"), "5");
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(calls[i]);
        const std::string index = std::to_string(i + 1);
        if (Eval("ok[" + index + "]") != "true")
            EXPECT_EQ(Eval("tostring(ok[" + index + "]) .. ' ' .. tostring(err[" + index + "])"),
                      "false not enough memory");
    }
    // Below the limit again, each works.
    for (const std::string& call : calls) {
        SCOPED_TRACE(call);
        EXPECT_EQ(Eval("pcall(function() return " + call + " end)"), "true");
    }
    for (const std::string& line : LinesOn("ScriptError")) {
        EXPECT_EQ(line.find("Script thread failed"), std::string::npos) << line;
        EXPECT_EQ(line.find("without yielding"), std::string::npos) << line;
    }
    for (const ConsoleLine& line : mpConsole->Lines())
        EXPECT_EQ(line.text.find("PANIC"), std::string::npos) << line;
    ScriptManager::Shutdown();
    EXPECT_EQ(ScriptManager::GetState(), nullptr);
}

// A script function that copies a string argument and pushes a result made of it: at the limit
// the push fails, and the copy goes with the function's frame (LeakSanitizer would also report
// any left at exit). A megabyte name through each, twenty times over, leaves the heap where it
// was; a kept copy would hold 140 MB.
TEST_F(ScriptFunctionsAtTheLimitTest, CopiesOfStringArgumentsGoWhenTheirResultCannotBePushed) {
#if !defined(QF_HEAP_BYTES_COUNTED)
    GTEST_SKIP() << "the heap's bytes are counted only under AddressSanitizer";
#endif
    const std::vector<std::string> calls = {
        "FileGetFileName(name)",
        "FileSetExtention(name, 'txt')",
        "FileStripExtention(name)",
        "StringFilename(name)",
        "StringPath(name)",
        "FileCompleteName(name, 'x')",
        "RenderGetDisplayResolutions()",
    };
    std::string list = "calls = {";
    for (const std::string& call : calls)
        list += "function() return " + call + " end, ";
    list += "}";
    ASSERT_EQ(Run("name = 'folder/' .. string.rep('n', 2^20) .. '.ext' results = {} " + list +
                  " for i = 1, #calls do results[i] = 0 end"),
              "");
    ASSERT_EQ(Run("collectgarbage()"), "");
    const std::size_t before = HeapBytes();
    ASSERT_EQ(Run(R"(
        AtLimit()
        for round = 1, 20 do
            for i = 1, #calls do results[i] = select(2, pcall(calls[i])) end
        end
        Unlimit())"),
              "");
    const std::size_t after = HeapBytes();
    EXPECT_LT(after, before + (1u << 20)) << "before " << before << ", after " << after;
    // The megabyte results could not be made: the pushes did fail.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(Eval("results[" + std::to_string(i) + "]"), "not enough memory") << calls[i - 1];
}

} // namespace
