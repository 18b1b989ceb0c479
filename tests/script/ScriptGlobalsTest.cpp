// The base globals "error", "_ALERT" and "print", table.find and table.contains, and the
// values the engine pushes to scripts.
#include "core/math/Color.h"
#include "core/math/Polar.h"
#include "core/math/Quaternion.h"
#include "core/math/TRange.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "script/ScriptObject.h"
#include "testsupport/ScriptFixture.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using ScriptGlobalsTest = ScriptFixture;

TEST_F(ScriptGlobalsTest, ErrorLogsItsStringsAndTheScriptContinues) {
    Init();
    EXPECT_EQ(Run("error('x') error(42) _ALERT('a', 1, 'b', nil) after = pcall(error, 'caught')"), "");
    EXPECT_EQ(Eval("after"), "true");
    EXPECT_EQ(mpConsole->Lines(), (std::vector<ConsoleLine>{
                                      {0, "ScriptError", "x"},
                                      {0, "ScriptError", "a"},
                                      {0, "ScriptError", "b"},
                                  }));
}

// Inside a script's pcall or xpcall the script handles its own errors: error() there writes no
// line (a loop of them would flood the console), and goes on as everywhere.
TEST_F(ScriptGlobalsTest, ErrorInsideAScriptsProtectedCallWritesNothing) {
    Init();
    EXPECT_EQ(Run("for i = 1, 1000 do pcall(error, 'caught') end\n"
                  "a = select(2, pcall(function() error('inner') return 'went on' end))\n"
                  "b = select(2, xpcall(function() error('handled') return 'went on' end, print))\n"
                  "pcall(coroutine.wrap(function() error('in a coroutine') end))\n"
                  "c = select(2, pcall(function() local x x.y = 1 end))\n"
                  "error('after')"),
              "");
    EXPECT_EQ(Eval("a .. ' ' .. b"), "went on went on");
    EXPECT_EQ(Eval("c"), "[string \"for i = 1, 1000 do pcall(error, 'caught') e...\"]:5: attempt to index local 'x' "
                         "(a nil value)");
    EXPECT_EQ(mpConsole->Lines(), (std::vector<ConsoleLine>{{0, "ScriptError", "after"}}));
}

TEST_F(ScriptGlobalsTest, PrintWritesOneLineOfAllArgumentsOnScriptOutput) {
    Init();
    struct Case {
        const char* code;
        const char* line;
    };
    const Case cases[] = {
        {"print(1, 'a', nil)", "1anil"},
        {"print()", ""},
        {"print(0.1, true)", "0.10000000149012true"},
        {"print(setmetatable({}, {__tostring = function() return 'custom' end}))", "custom"},
        {"print(setmetatable({}, {__tostring = function() local x return x.y end}), '!')",
         "[string \"print(setmetatable({}, {__tostring = functi...\"]:1: attempt to index local 'x' (a nil value)!"},
        {"print(setmetatable({}, {__tostring = function() return {} end}), '!')", "!"},
        // Control characters are escaped: a script cannot end its line and forge an engine line.
        {R"(print('a\nERROR: forged', '\r\t', 'z\0y', '\27[31m\127'))", R"(a\nERROR: forged\r\tz\0y\x1B[31m\x7F)"},
        {R"(print('back\\slash and caf\195\169'))", "back\\slash and caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        mpConsole->Clear();
        EXPECT_EQ(Run(c.code), "");
        EXPECT_EQ(mpConsole->Lines(), (std::vector<ConsoleLine>{{0, "ScriptOutput", c.line}}));
    }
}

// A script's text costs the console at most 64 KiB a call: a longer text is cut there, and a
// located line tells its length. (The console's ring keeps the first 2 KB of a line.)
TEST_F(ScriptGlobalsTest, PrintAndErrorWriteAtMost64KiBOfAScriptsTextPerCall) {
    Init();
    const std::string xs(1000, 'x');
    std::string newlines;
    for (int i = 0; i < 500; ++i)
        newlines += "\\n";
    struct Case {
        const char* code;
        const char* channel;
        std::string start; // of the line written
        std::string cut;   // the line telling the cut; empty for none
    };
    const Case cases[] = {
        {"print(string.rep('x', 65536))", "ScriptOutput", xs, ""},
        {"print(string.rep('x', 65537))", "ScriptOutput", xs,
         "[string \"print(string.rep('x', 65537))\"]:1: print: the text is 65537 bytes; its first 65536 are written"},
        {"print(string.rep('x', 65530), string.rep('x', 10), 'y')", "ScriptOutput", xs,
         "[string \"print(string.rep('x', 65530), string.rep('x...\"]:1: print: the text is 65541 bytes; its first "
         "65536 are written"},
        // cut before it is escaped
        {"print(string.rep('\\n', 2^20))", "ScriptOutput", newlines,
         "[string \"print(string.rep('\\n', 2^20))\"]:1: print: the text is 1048576 bytes; its first 65536 are "
         "written"},
        {"error(string.rep('x', 65536))", "ScriptError", xs, ""},
        {"error(string.rep('x', 65537))", "ScriptError", xs,
         "[string \"error(string.rep('x', 65537))\"]:1: the message is 65537 bytes; its first 65536 are written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        mpConsole->Clear();
        EXPECT_EQ(Run(c.code), "");
        const std::vector<ConsoleLine>& lines = mpConsole->Lines();
        ASSERT_EQ(lines.size(), c.cut.empty() ? 1u : 2u);
        EXPECT_EQ(lines[0].channel, c.channel);
        EXPECT_EQ(lines[0].text.substr(0, c.start.size()), c.start);
        if (!c.cut.empty())
            EXPECT_EQ(lines[1], (ConsoleLine{0, "ScriptError", c.cut}));
    }
}

// How the global "obj" is made from a record.
enum class Holder {
    // The record's own table.
    eOwnTable,
    // A new table whose "__ScriptObject" is a light userdata holding the record's address.
    eLightUserdata,
    // A new table whose "__ScriptObject" is a userdata holding the record's address.
    eAddressUserdata,
};

void SetObjectTable(lua_State* L, ScriptObject* object, Holder holder) {
    ScriptManager::EngineEntry([&] {
        if (holder == Holder::eOwnTable) {
            object->PushTable(L, true);
        } else {
            lua_createtable(L, 0, 0);
            ScriptManager::PushScriptObjectKey(L);
            if (holder == Holder::eLightUserdata)
                lua_pushlightuserdata(L, object);
            else
                *static_cast<ScriptObject**>(lua_newuserdata(L, sizeof(ScriptObject*))) = object;
            lua_settable(L, -3);
        }
        lua_setglobal(L, "obj");
    });
}

TEST_F(ScriptGlobalsTest, PrintShowsEngineObjectsInDoubleQuotesAndSymbolsAsSymbol) {
    lua_State* L = Init();
    ScriptObject symbol;
    symbol.SetSymbol(L, Symbol("Hello"));
    ScriptObject bound;
    PropertySet set;
    bound.SetObject(&set, GetMetaClassDescription<PropertySet>());
    ScriptObject unbound;
    struct Case {
        const char* name;
        ScriptObject* object;
        Holder holder;
        const char* line;
    };
    const Case cases[] = {
        {"symbol", &symbol, Holder::eOwnTable, "<symbol: \"\">"},
        {"bound object without a name operation", &bound, Holder::eOwnTable, "<\"Z4 Object\">"},
        {"no bound object", &unbound, Holder::eOwnTable, "<\"\">"},
        // Userdata the runtime did not make are no engine objects, whatever they hold.
        {"symbol's address in a light userdata", &symbol, Holder::eLightUserdata, "<>"},
        {"symbol's address in a userdata", &symbol, Holder::eAddressUserdata, "<>"},
        {"null in a userdata", nullptr, Holder::eAddressUserdata, "<>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetObjectTable(L, c.object, c.holder);
        mpConsole->Clear();
        EXPECT_EQ(Run("print('<', obj, '>')"), "");
        EXPECT_EQ(LinesOn("ScriptOutput"), (std::vector<std::string>{c.line}));
    }
    // A table whose field is no userdata prints as any table.
    mpConsole->Clear();
    EXPECT_EQ(Run("print({__ScriptObject = 1})"), "");
    ASSERT_EQ(LinesOn("ScriptOutput").size(), 1u);
    EXPECT_EQ(LinesOn("ScriptOutput")[0].rfind("table: ", 0), 0u);
}

TEST_F(ScriptGlobalsTest, IsScriptObjectTableNeedsAUserdataField) {
    lua_State* L = Init();
    ScriptObject object;
    SetObjectTable(L, &object, Holder::eOwnTable);
    struct Case {
        const char* code;
        bool isObject;
    };
    const Case cases[] = {
        {"return obj", true},  {"return {__ScriptObject = 'text'}", false},
        {"return {}", false},  {"return 'obj'", false},
        {"return nil", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ScriptManager::EngineEntry([&] {
            ASSERT_EQ(luaL_loadstring(L, c.code), 0);
            ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
            lua_pushinteger(L, 7); // the index may be relative
            EXPECT_EQ(ScriptManager::IsScriptObjectTable(L, -2), c.isObject);
            EXPECT_EQ(ScriptManager::GetScriptObjectOfTable(L, -2), c.isObject ? &object : nullptr);
            EXPECT_EQ(lua_gettop(L), 2);
            lua_settop(L, 0);
        });
    }
}

TEST_F(ScriptGlobalsTest, TableFindAndContainsCompareWithLuaEqual) {
    Init();
    struct Case {
        const char* expression;
        const char* text;
    };
    const Case cases[] = {
        {"table.find({10, 20, 30}, 20)", "2"},
        {"table.find({a = 'v'}, 'v')", "a"},
        {"table.find({10, 20, 30}, 40)", "nil"},
        {"table.find({}, nil)", "nil"},
        {"table.contains({a = 1}, 2)", "false"},
        {"table.contains({a = 1}, 1)", "true"},
        {"table.contains({setmetatable({}, {__eq = function() return true end})}, 'any')", "true"},
        {"select(2, pcall(table.find, 'abc', 'b'))", "bad argument #1 to '?' (table expected, got string)"},
        {"select(2, pcall(table.contains))", "bad argument #1 to '?' (table expected, got no value)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Eval(c.expression), c.text);
    }
    // Called by name the error names the function, and the script stops there.
    const std::string error = Run("table.find('abc', 'b') after = 1");
    EXPECT_NE(error.find("bad argument #1 to 'find' (table expected, got string)"), std::string::npos) << error;
    EXPECT_EQ(Eval("after"), "nil");
}

// Reads the fields of the table at the index as "key=value" in key order of the pusher.
std::string Fields(lua_State* L, int index, const std::vector<const char*>& keys) {
    std::string text;
    for (const char* key : keys) {
        lua_getfield(L, index, key);
        text += std::string(key) + "=" + (lua_isnumber(L, -1) ? std::to_string(lua_tonumber(L, -1)) : "?") + " ";
        lua_pop(L, 1);
    }
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        ++count;
        lua_pop(L, 1);
    }
    return text + "count=" + std::to_string(count);
}

TEST_F(ScriptGlobalsTest, PushersBuildTablesOfNumbersOnTheMainStateOrAThread) {
    lua_State* main = Init();
    struct Case {
        const char* name;
        std::function<int(lua_State*)> push;
        std::vector<const char*> keys;
        const char* fields;
    };
    const Case cases[] = {
        {"Vector2",
         [](lua_State* L) {
             return ScriptManager::PushVector2(L, Vector2{1.5f, -2.0f});
         },
         {"x", "y"},
         "x=1.500000 y=-2.000000 count=2"},
        {"Vector3",
         [](lua_State* L) {
             return ScriptManager::PushVector3(L, Vector3{1.0f, 2.0f, 3.0f});
         },
         {"x", "y", "z"},
         "x=1.000000 y=2.000000 z=3.000000 count=3"},
        {"Quaternion",
         [](lua_State* L) {
             return ScriptManager::PushQuaternion(L, Quaternion{0.0f, 0.5f, 0.0f, 0.25f});
         },
         {"x", "y", "z", "w"},
         "x=0.000000 y=0.500000 z=0.000000 w=0.250000 count=4"},
        {"Color",
         [](lua_State* L) {
             return ScriptManager::PushColor(L, Color{0.25f, 0.5f, 0.75f, 1.0f});
         },
         {"r", "g", "b", "a"},
         "r=0.250000 g=0.500000 b=0.750000 a=1.000000 count=4"},
        {"Polar",
         [](lua_State* L) {
             return ScriptManager::PushPolar(L, Polar{2.0f, 0.5f, -0.5f});
         },
         {"r", "yaw", "pitch"},
         "r=2.000000 yaw=0.500000 pitch=-0.500000 count=3"},
        {"Range",
         [](lua_State* L) {
             return ScriptManager::PushRange(L, TRange<float>{-1.0f, 16777217.0f});
         },
         {"min", "max"},
         "min=-1.000000 max=16777216.000000 count=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptManager::EngineEntry([&] {
            lua_State* thread = lua_newthread(main);
            for (lua_State* L : {main, thread}) {
                const int top = lua_gettop(L);
                const int index = c.push(L);
                EXPECT_EQ(index, top + 1);
                EXPECT_EQ(lua_gettop(L), index);
                EXPECT_EQ(Fields(L, index, c.keys), c.fields);
                lua_settop(L, top);
            }
            lua_settop(main, 0);
        });
    }
}

TEST_F(ScriptGlobalsTest, DlgObjIDsArePushedAsUnsignedDecimalText) {
    lua_State* L = Init();
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "dlg_id: 0"},
        {42, "dlg_id: 42"},
        {18446744073709551615ull, "dlg_id: 18446744073709551615"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        ScriptManager::EngineEntry([&] {
            EXPECT_EQ(ScriptManager::PushDlgObjID(L, c.first), 1);
            EXPECT_STREQ(lua_tostring(L, 1), c.second);
            lua_settop(L, 0);
        });
    }
}

TEST_F(ScriptGlobalsTest, ScriptStreamsSetTheirChannelAndLevel) {
    ScriptManager::ErrorStream(0) << "bad " << 3 << "\n";
    ScriptManager::OutputStream(1) << "out\n";
    EXPECT_EQ(mpConsole->Lines(), (std::vector<ConsoleLine>{{0, "ScriptError", "bad 3"}, {1, "ScriptOutput", "out"}}));
    // Without a console the text goes nowhere.
    ConsoleBase* console = GetConsole();
    SetConsole(nullptr);
    ScriptManager::ErrorStream(0) << "dropped\n";
    SetConsole(console);
    EXPECT_EQ(mpConsole->Lines().size(), 2u);
}

} // namespace
