#pragma once

#include "scriptapi/ScriptApi.h"
#include "testsupport/ScriptFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// A real engine state with every script function registered, script files in memory, and a
// way to run snippets as a script file named "test" runs them (at the top level, outside any
// thread): caller locations read "test:<line>".
class ScriptFunctionFixture : public ScriptFileFixture {
protected:
    // One snippet, the values it returns (as Shown writes them) and the console lines it writes.
    struct Case {
        std::string mSnippet;
        std::vector<std::string> mReturns;
        std::vector<ConsoleLine> mLines;
    };

    ScriptFunctionFixture() {
        RegisterScriptFunctions();
        Init();
        mpConsole->Clear();
    }

    // A value as a test reads it: strings quoted, numbers as Lua writes them, the other types
    // by name.
    static std::string Shown(lua_State* L, int index) {
        switch (lua_type(L, index)) {
        case LUA_TSTRING: {
            std::size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            return "\"" + std::string(text, length) + "\"";
        }
        case LUA_TNUMBER: {
            char text[32];
            std::snprintf(text, sizeof text, "%.14g", static_cast<double>(lua_tonumber(L, index)));
            return text;
        }
        case LUA_TBOOLEAN:
            return lua_toboolean(L, index) != 0 ? "true" : "false";
        default:
            return lua_typename(L, lua_type(L, index));
        }
    }

    // Runs the snippet as the chunk "test" and answers its returned values; a Lua error fails
    // the test (no script function may raise one).
    static std::vector<std::string> Returns(const std::string& snippet) {
        lua_State* L = ScriptManager::GetState();
        std::vector<std::string> values;
        if (L == nullptr) {
            ADD_FAILURE() << "no state";
            return values;
        }
        ScriptManager::EngineEntry([&] {
            const int top = lua_gettop(L);
            if (luaL_loadbuffer(L, snippet.data(), snippet.size(), "=test") != 0 ||
                lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
                ADD_FAILURE() << snippet << ": " << lua_tostring(L, -1);
            } else {
                for (int i = top + 1; i <= lua_gettop(L); ++i)
                    values.push_back(Shown(L, i));
            }
            lua_settop(L, top);
        });
        return values;
    }

    // Runs each case from a clear console: its returns and every line it wrote.
    void ExpectCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.mSnippet);
            mpConsole->Clear();
            EXPECT_EQ(Returns(c.mSnippet), c.mReturns);
            EXPECT_EQ(mpConsole->Lines(), c.mLines);
        }
    }

    // As ExpectCases, leaving out lines above maxLevel (the cache's notes of what it loads).
    void ExpectCasesUpToLevel(const std::vector<Case>& cases, int maxLevel) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.mSnippet);
            mpConsole->Clear();
            EXPECT_EQ(Returns(c.mSnippet), c.mReturns);
            EXPECT_EQ(LinesUpToLevel(maxLevel), c.mLines);
        }
    }
    std::vector<ConsoleLine> LinesUpToLevel(int maxLevel) const {
        std::vector<ConsoleLine> lines;
        for (const ConsoleLine& line : mpConsole->Lines())
            if (line.level <= maxLevel)
                lines.push_back(line);
        return lines;
    }

    // An error line as scripts' errors are written.
    static ConsoleLine Error(const std::string& text, int level = 0) { return {level, "ScriptError", text}; }
    static ConsoleLine Output(const std::string& text, int level = 0) { return {level, "ScriptOutput", text}; }
};
