// The engine's Lua: 32-bit float numbers, the mixed-type "__eq" of a table on the left, the
// file loader hook, what the count hook counts, and the refusals that keep hostile scripts from
// breaking the VM.
#include "testsupport/ScriptFixture.h"

#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using LuaBuildTest = ScriptFixture;

TEST_F(LuaBuildTest, NumbersAreSinglePrecisionFloatsPrintedWithFourteenDigits) {
    Init();
    struct Case {
        const char* expression;
        const char* text;
    };
    const Case cases[] = {
        {"0.1", "0.10000000149012"},
        {"2^24 + 1 == 2^24", "true"},
        {"16777217", "16777216"},
        {"1/3", "0.33333334326744"},
        {"tonumber('0.1') == 0.1", "true"},
        {"2^24", "16777216"},
        {"1e39", "inf"},
        {"0x10", "16"},
        {"7 % 3", "1"},
        {"string.format('%d', 3.75)", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Eval(c.expression), c.text);
    }
}

TEST_F(LuaBuildTest, NumbersOutsideAnIntegersRangeSaturate) {
    Init();
    struct Case {
        const char* expression;
        const char* text;
    };
    const Case cases[] = {
        {"string.sub('abc', 2^40)", ""},
        {"string.sub('abc', -2^40)", "abc"},
        {"string.sub('abc', 0/0, 2)", "ab"},
        {"select('#', unpack({1, 2}, 2^31, 2^31))", "1"},
        {"string.rep('ab', -2^40)", ""},
        {"string.format('%d|%x|%c', -1e20, -1, 65.9)", "-9223372036854775808|ffffffffffffffff|A"},
        {"os.date('!%Y', 1e30) == nil", "true"},
        {"os.difftime(1e30, -1e30) > 0", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Eval(c.expression), c.text);
    }
    for (const char* call : {"unpack({}, -2^31, 2^30)", "unpack({}, 1, 2^30)"}) {
        SCOPED_TRACE(call);
        EXPECT_NE(Run(call).find("too many results to unpack"), std::string::npos);
    }
}

// Counts and positions taken as int saturate instead of wrapping: 2^32 is never 0, 2^31 never
// negative.
TEST_F(LuaBuildTest, IntArgumentsSaturateAndRepeatingRefusesAResultTooLarge) {
    Init();
    const std::pair<const char*, const char*> values[] = {
        {"string.rep('', 2^31)", ""},
        {"string.rep('x', -2^31)", ""},
        {"string.rep('x', 0/0)", ""},
        {"string.rep('ab', 3)", "ababab"},
        {"select('#', select(2^32, 'a', 'b'))", "0"},
    };
    for (const auto& [expression, text] : values) {
        SCOPED_TRACE(expression);
        EXPECT_EQ(Eval(expression), text);
    }
    const std::pair<const char*, const char*> errors[] = {
        {"string.rep('ab', 2^31)", "resulting string too large"},
        {"string.rep('x', 2^32 + 3)", "resulting string too large"},
        {"string.rep('abcd', 2^29)", "resulting string too large"},
        {"string.char(2^32 + 65)", "invalid value"},
    };
    for (const auto& [call, message] : errors) {
        SCOPED_TRACE(call);
        EXPECT_NE(Run(call).find(message), std::string::npos) << Run(call);
    }
}

TEST_F(LuaBuildTest, TableOnTheLeftConsultsItsEqAgainstAnotherType) {
    Init();
    ASSERT_EQ(Run("calls = {}\n"
                  "t = setmetatable({}, {__eq = function(a, b)\n"
                  "  calls[#calls + 1] = (a == t and 'self' or 'other') .. ':' .. tostring(b)\n"
                  "  return b == 'x' or b == 1\n"
                  "end})\n"
                  "plain = {}"),
              "");
    struct Case {
        const char* expression;
        const char* text;
    };
    const Case cases[] = {
        {"t == 'x'", "true"},
        {"t == 'y'", "false"},
        {"t ~= 'x'", "false"},
        {"t == 1", "true"},
        {"t == nil", "false"},
        {"'x' == t", "false"},            // a string has no __eq
        {"plain == 'x'", "false"},        // a table without __eq
        {"t == t", "true"},               // the same table: no call
        {"table.find({5, t}, 'x')", "2"}, // lua_equal of find: 5 == 'x' is no table
        {"table.concat(calls, ' ')", "self:x self:y self:x self:1 self:nil self:x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Eval(c.expression), c.text);
    }
}

TEST_F(LuaBuildTest, LuaEqualOfTheApiFollowsTheSameRule) {
    lua_State* L = Init();
    ASSERT_EQ(Run("t = setmetatable({}, {__eq = function(a, b) return b == 'x' end})"), "");
    ScriptManager::EngineEntry([&] {
        lua_getglobal(L, "t");
        lua_pushstring(L, "x");
        EXPECT_EQ(lua_equal(L, -2, -1), 1);
        EXPECT_EQ(lua_equal(L, -1, -2), 0);
        lua_pop(L, 2);
    });
}

// The loader hook of the test: one file, "hooked.lua".
int LoadFromTest(lua_State* L, const char* name) {
    if (std::string(name) != "hooked.lua") {
        lua_pushfstring(L, "cannot read %s: not in the test", name);
        return LUA_ERRFILE;
    }
    const std::string code = "hooked = (hooked or 0) + 1 return 'ran'";
    return luaL_loadbuffer(L, code.data(), code.size(), name);
}

TEST_F(LuaBuildTest, FilesAreReadOnlyThroughTheLoaderHook) {
    Init();
    // Without a loader nothing is read, not even a file the process could open.
    EXPECT_NE(Run("dofile('/etc/hostname')").find("cannot read /etc/hostname: no file loader"), std::string::npos);
    EXPECT_EQ(Eval("loadfile('CMakeLists.txt')"), "nil");

    luaL_setloadfilehook(&LoadFromTest);
    EXPECT_EQ(Eval("dofile('hooked.lua')"), "ran");
    EXPECT_EQ(Eval("select(2, loadfile('other.lua'))"), "cannot read other.lua: not in the test");
    luaL_setloadfilehook(nullptr);
    EXPECT_EQ(Eval("hooked"), "1");
}

TEST_F(LuaBuildTest, PrecompiledChunksAreRefused) {
    Init();
    EXPECT_NE(Eval("select(2, loadstring(string.dump(function() return 1 end)))")
                  .find(": precompiled chunks are not accepted"),
              std::string::npos);
    EXPECT_EQ(Eval("select(2, loadstring('\\27Lua garbage', 'bytes'))"),
              "[string \"bytes\"]: precompiled chunks are not accepted");
}

TEST_F(LuaBuildTest, DeepPatternsFailInsteadOfOverflowingTheStack) {
    Init();
    EXPECT_EQ(Eval("string.find('aaa', 'a?a?a?')"), "1");
    EXPECT_NE(Run("string.find(string.rep('a', 100000), string.rep('a?', 100000))").find("pattern too complex"),
              std::string::npos);
    EXPECT_NE(Run("string.gsub(string.rep('a', 300), string.rep('a?', 300), '')").find("pattern too complex"),
              std::string::npos);
    // A long pattern of plain characters does not nest.
    EXPECT_EQ(Eval("string.find(string.rep('a', 5000), string.rep('a', 5000))"), "1");
}

// A conversion scans the whole string, padding included: a string of more than 200 characters
// is no number, so that one call given thousands of long strings cannot scan for minutes.
TEST_F(LuaBuildTest, NumbersAreReadFromStringsOfAtMost200Characters) {
    Init();
    struct Case {
        const char* expression;
        std::string text;
    };
    const Case cases[] = {
        {"tonumber(string.rep(' ', 199) .. '1')", "1"},
        {"tonumber(string.rep(' ', 200) .. '1')", "nil"},
        {"tonumber('2' .. string.rep(' ', 199))", "2"},
        {"tonumber('2' .. string.rep(' ', 200))", "nil"},
        {"tonumber(string.rep('0', 199) .. '3')", "3"},
        {"tonumber(string.rep('0', 200) .. '3')", "nil"},
        {"(string.rep(' ', 199) .. '4') + 1", "5"},
        {"(select(2, pcall(function() return (string.rep(' ', 200) .. '4') + 1 end)):gsub('^.-:1: ', ''))",
         "attempt to perform arithmetic on a string of more than 200 characters (too long to be a number)"},
        {"select(2, pcall(math.floor, string.rep(' ', 300) .. '2'))",
         "bad argument #1 to '?' (number expected, got string)"},
        {"tonumber(string.rep('f', 5), 16)", "1048575"},
        {"tonumber(string.rep(' ', 200) .. 'f', 16)", "nil"},
        {"loadstring('return ' .. string.rep('0', 199) .. '5')()", "5"},
        {"select(2, loadstring('return ' .. string.rep('1', 201), 'long'))",
         "[string \"long\"]:1: malformed number near '" + std::string(201, '1') + "'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Eval(c.expression), c.text);
    }
}

// A chain of elseifs, a loop's breaks and a chain of ands or ors each grow one list of jumps:
// they load in time linear in their length (200,000 elseifs took a minute), and their lists,
// linked in another order, keep their meaning.
TEST_F(LuaBuildTest, LongJumpListsLoadAndKeepTheirMeaning) {
    Init();
    ASSERT_EQ(Run("local parts = {'local x = ... local r = \"none\" if x == 1 then r = 1'}\n"
                  "for k = 2, 25000 do parts[#parts + 1] = 'elseif x == ' .. k .. ' then r = ' .. k end\n"
                  "parts[#parts + 1] = 'end return r'\n"
                  "chain = assert(loadstring(table.concat(parts, ' ')))\n"
                  "parts = {'local step = ... local n = 0 for i = 1, 100 do n = n + 1'}\n"
                  "for k = 1, 20000 do parts[#parts + 1] = 'if i == step * ' .. k .. ' then break end' end\n"
                  "parts[#parts + 1] = 'end return n'\n"
                  "breaks = assert(loadstring(table.concat(parts, ' ')))\n"
                  "ands = assert(loadstring('local a, b = ... return a' .. string.rep(' and a', 25000) .. ' and b'))\n"
                  "ors = assert(loadstring('local a, b = ... return a' .. string.rep(' or a', 25000) .. ' or b'))\n"),
              "");
    struct Case {
        const char* expression;
        const char* text;
    };
    const Case cases[] = {
        {"chain(1)", "1"},
        {"chain(12345)", "12345"},
        {"chain(25000)", "25000"},
        {"chain(0)", "none"},
        {"breaks(7)", "7"},
        {"breaks(1000)", "100"},
        {"ands(true, 'b')", "b"},
        {"ands(false, 'b')", "false"},
        {"ors(false, 'b')", "b"},
        {"ors(1, 'b')", "1"},
        {"ors(nil, nil)", "nil"},
        // Its exits would jump over more than an instruction can: refused, and quickly.
        {"select(2, loadstring('if x then' .. string.rep(' elseif x then', 200000) .. ' end', 'long'))",
         "[string \"long\"]:1: control structure too long near '<eof>'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Eval(c.expression), c.text);
    }
}

// The interpreter reads string fields, and writes fields that exist, without a call: the answers
// must stay those of the full lookup, __index and __newindex included.
TEST_F(LuaBuildTest, FieldReadsAndWritesKeepTheirMetamethodRules) {
    Init();
    struct Case {
        const char* mpName;
        const char* mpBody;
        const char* mpResult;
    };
    const Case cases[] = {
        {"a field of the table itself", "local t = {x = 5} return t.x", "5"},
        {"a field found through two __index tables",
         "local A = {v = 'a'} local B = setmetatable({}, {__index = A})"
         " local t = setmetatable({}, {__index = B}) return t.v",
         "a"},
        {"an __index function behind an __index table",
         "local B = setmetatable({}, {__index = function(_, k) return k .. '!' end})"
         " local t = setmetatable({}, {__index = B}) return t.v",
         "v!"},
        {"a method through its class table",
         "local C = {} C.__index = C function C:get() return self.n end"
         " local o = setmetatable({n = 7}, C) return o:get()",
         "7"},
        {"a field that is false hides the __index one",
         "local t = setmetatable({v = false}, {__index = {v = true}}) return t.v", "false"},
        {"a missing field without a metatable", "local t = {} return t.v", "nil"},
        {"a global found through the environment's __index table",
         "local f = function() return shown end"
         " setfenv(f, setmetatable({}, {__index = {shown = 'seen'}})) return f()",
         "seen"},
        {"a method of a string", "local s = 'abc' return s:upper()", "ABC"},
        {"a string key apart from the number", "local t = {['1'] = 's'} t[1] = 'n' return t['1'] .. t[1]", "sn"},
        {"an __index table replaced in place",
         "local mt = {__index = {v = 'old'}} local t = setmetatable({}, mt)"
         " local first = t.v mt.__index = {v = 'new'} return first .. t.v",
         "oldnew"},
        {"a number key through an __index function",
         "local t = setmetatable({}, {__index = function(_, k) return k * 2 end}) return t[21]", "42"},
        {"a number key of a plain table", "local t = {10, 20} t[3] = 30 return t[1] + t[3]", "40"},
        {"a nil key refused",
         "local t, k = {} local ok, e = pcall(function() t[k] = 1 end)"
         " return e:match('table index is nil')",
         "table index is nil"},
        {"a NaN key refused",
         "local t = {} local ok, e = pcall(function() t[0/0] = 1 end)"
         " return e:match('table index is NaN')",
         "table index is NaN"},
        {"a new field meets __newindex",
         "local seen local t = setmetatable({}, {__newindex = function(_, k)"
         " seen = k end}) t.v = 1 return seen .. tostring(rawget(t, 'v'))",
         "vnil"},
        {"an existing field written in place", "local t = {x = 1} t.x = 2 return t.x", "2"},
        {"an existing field of an object written in place",
         "local o = setmetatable({x = 1}, {__newindex = error}) o.x = 2 return o.x", "2"},
        {"a field cleared and set again meets __newindex",
         "local log = {} local t = setmetatable({x = 1}, {__newindex = function(t, k, v)"
         " log[#log + 1] = k rawset(t, k, v) end}) t.x = nil t.x = 3 return #log .. log[1] .. t.x",
         "1x3"},
        {"a hole of the array part read through __index",
         "local t = setmetatable({1, nil, 3}, {__index = function(_, k) return k * 10 end}) return t[2] + t[3]", "23"},
        {"a hole of the array part written through __newindex",
         "local log = '' local t = setmetatable({1, 2, 3}, {__newindex = function(t, k, v)"
         " log = log .. k rawset(t, k, v) end}) t[2] = nil t[2] = 5 t[3] = 6 return log .. t[2] .. t[3]",
         "256"},
        {"new number keys outside the array part",
         "local t = {} t[100] = 'a' t[-1] = 'b' t[1.5] = 'c' t[-0] = 'd' t[2^40] = 'e'"
         " return t[100] .. t[-1] .. t[1.5] .. t[0] .. t[2^40]",
         "abcde"},
        {"new fields growing the table",
         "local t = {} for i = 1, 100 do t['k' .. i] = i end t.k1 = nil t.k1 = 5 return t.k1 + t.k100", "105"},
        {"a new number key meets __newindex",
         "local seen local t = setmetatable({}, {__newindex = function(_, k) seen = k end})"
         " t[1] = true t[7] = true return seen .. tostring(rawget(t, 1))",
         "7nil"},
        {"an __index loop",
         "local a, b = {}, {} setmetatable(a, {__index = b}) setmetatable(b, {__index = a})"
         " local ok, e = pcall(function() return a.v end) return e:match('loop in gettable')",
         "loop in gettable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        EXPECT_EQ(Eval(std::string("(function() ") + c.mpBody + " end)()"), c.mpResult);
    }
}

// A new value stored in place into a table the collector has already marked must be marked too,
// or the collector frees it while the table still holds it. The ballast keeps the marking going
// for hundreds of steps, so the stores fall inside it, after the holder was marked.
TEST_F(LuaBuildTest, ValueStoredInPlaceSurvivesAnIncrementalCollection) {
    Init();
    EXPECT_EQ(Eval("(function()"
                   "  local ballast = {}"
                   "  for i = 1, 20000 do ballast[i] = {i} end"
                   "  local holder = {field = false}"
                   "  collectgarbage('collect')"
                   "  for round = 1, 50 do"
                   "    collectgarbage('step', 1)"
                   "    holder.field = {n = round, tag = 'kept' .. round}"
                   "  end"
                   "  repeat until collectgarbage('step', 1)"
                   "  for j = 1, 2000 do local _ = {j, tostring(j)} end" // reuses what was freed
                   "  return tostring(holder.field.n) .. ' ' .. tostring(holder.field.tag)"
                   " end)()"),
              "50 kept50");
}

int gCountHookCalls = 0;

void CountHookCall(lua_State*, lua_Debug* ar) {
    if (ar->event == LUA_HOOKCOUNT)
        ++gCountHookCalls;
}

// "x = x + 1" on a local is one instruction: a chunk of n of them after "local x = 0" is n + 2
// instructions long, its return included.
std::string StraightChunk(int statements) {
    std::string code = "local x = 0";
    for (int i = 0; i < statements; ++i)
        code += " x = x + 1";
    return code;
}

// The watchdog's count hook counts calls, jumps back and work in C: a function's entry (a
// metamethod's and one called from C included) costs 1 and 1 more per 64 instructions of its
// length, a jump back 1 and 1 more per 64 instructions it goes back over. So every stream of
// instructions meets the hook, while the interpreter's one test per instruction stays that of
// the hook's step flag; a count of 1 still stops at every instruction.
TEST(LuaCountHookTest, CountsCallsAndJumpsBackByTheirLengthAndEveryInstructionForACountOfOne) {
    std::string forwardOnly = "local x = 0";
    for (int i = 0; i < 200; ++i)
        forwardOnly += " if x < 0 then x = 1 end x = x + 1";
    // 10 turns of a body of 640 instructions: the loop's jump goes back over 641, counting 11.
    const std::string longBody = "local x = 0 for i = 1, 10 do" + StraightChunk(640).substr(11) + " end";
    struct Case {
        const char* mpName;
        std::string mCode;
        int mCount;
        int mCalls;
    };
    const Case cases[] = {
        // the chunk's entry 1, the loop's 100 jumps back
        {"100 turns of a for loop", "for i = 1, 100 do end", 10, 10},
        // the chunk 1, 50 entries of f, 50 jumps back
        {"50 calls in a loop of 50 turns", "local function f() end for i = 1, 50 do f() end", 10, 10},
        {"100 turns back of a repeat loop", "local i = 0 repeat i = i + 1 until i > 100", 10, 10},
        // the chunk 1, 100 jumps, ipairs 1, 101 calls of its iterator from the loop, 100 jumps
        {"100 turns of a generic for", "local t = {} for i = 1, 100 do t[i] = i end for _ in ipairs(t) do end", 26, 11},
        // the chunk 1, setmetatable 1, 100 jumps back, 100 entries of the metamethod
        {"100 reads through an __index function",
         "local t = setmetatable({}, {__index = function() return 1 end}) for i = 1, 100 do local v = t.a end", 10, 20},
        // 802 instructions, counted 13 at the entry: once for a count of 13, never for 14
        {"straight code with forward jumps only, a count of 13", forwardOnly, 13, 1},
        {"straight code with forward jumps only, a count of 14", forwardOnly, 14, 0},
        {"6400 straight instructions, a count of 101", StraightChunk(6398), 101, 1},
        {"6400 straight instructions, a count of 102", StraightChunk(6398), 102, 0},
        // the chunk 11 and 10 jumps of 11
        {"10 turns of a long loop body", longBody, 11, 11},
        {"three instructions with a count of 1", "local x = 1 x = x + 1", 1, 3},
        {"six instructions reading and writing a field with a count of 1", "local t = {x = 1} t.x = t.x + 1", 1, 6},
        {"a count of 0", "for i = 1, 100 do end", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        std::unique_ptr<lua_State, void (*)(lua_State*)> state(luaL_newstate(), &lua_close);
        lua_State* L = state.get();
        luaL_openlibs(L);
        ASSERT_EQ(luaL_loadstring(L, c.mCode.c_str()), 0);
        gCountHookCalls = 0;
        lua_sethook(L, &CountHookCall, LUA_MASKCOUNT, c.mCount);
        ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
        EXPECT_EQ(gCountHookCalls, c.mCalls);
    }
}

// A state whose count hook is CountHookCall; the setup runs before the hook is set.
struct CountedState {
    CountedState(const char* setup, int count) : mState(luaL_newstate(), &lua_close) {
        luaL_openlibs(mState.get());
        EXPECT_EQ(luaL_dostring(mState.get(), setup), 0) << lua_tostring(mState.get(), -1);
        gCountHookCalls = 0;
        lua_sethook(mState.get(), &CountHookCall, LUA_MASKCOUNT, count);
    }
    // The hook's calls while the code ran; -1 when it failed.
    int Run(const char* code) {
        gCountHookCalls = 0;
        if (luaL_dostring(mState.get(), code) != 0) {
            ADD_FAILURE() << lua_tostring(mState.get(), -1);
            return -1;
        }
        return gCountHookCalls;
    }

    std::unique_ptr<lua_State, void (*)(lua_State*)> mState;
};

// Work spread over many short coroutines meets the hook as often as the same work in one thread:
// a coroutine counts on from its resumer's count and gives back what it leaves.
TEST(LuaCountHookTest, CoroutinesCountOnFromTheirResumersCount) {
    CountedState inOneThread("", 1000);
    const int inline_ = inOneThread.Run("for n = 1, 100 do for i = 1, 50 do end end");
    CountedState inCoroutines("", 1000);
    const int spread = inCoroutines.Run("for n = 1, 100 do coroutine.wrap(function() for i = 1, 50 do end end)() end");
    EXPECT_EQ(inline_, 5);
    EXPECT_GE(spread, inline_);
}

// Loops in C that run no instruction meet the hook by the size of what they go over: 10 calls
// of each, 20 counts of calls and jumps back, would not reach a count of 1000 by themselves.
TEST(LuaCountHookTest, LongWorkInCMeetsTheCountHookByItsSize) {
    struct Case {
        const char* mpName;
        const char* mpSetup;
        const char* mpCode;
        int mAtLeast;
    };
    const Case cases[] = {
        {"next over a table emptied of 2^16 keys",
         "t = {} for i = 1, 2^16 do t[i] = true end for i = 1, 2^16 - 1 do t[i] = nil end",
         "for i = 1, 10 do next(t) end", 10},
        {"a plain search of 1 MiB for a character it lacks", "s = string.rep('a', 2^20)",
         "for i = 1, 10 do string.find(s, 'b', 1, true) end", 10},
        {"a compare of strings of 1 MiB", "a = string.rep('a', 2^20) b = string.rep('a', 2^20 - 1) .. 'b'",
         "for i = 1, 10 do local x = a < b end", 10},
        {"a compare of strings of 2^16 zeros", "a = string.rep('\\0', 2^16) b = a .. 'b'",
         "for i = 1, 10 do local x = a <= b end", 10},
        // 7990 values copied, and copied again into select's call
        {"a vararg expression of 7990 values", "t = {} for i = 1, 7990 do t[i] = i end",
         "local function f(...) for i = 1, 10 do local n = select('#', ...) end end f(unpack(t))", 2},
        {"a full collection of 100,000 tables", "keep = {} for i = 1, 100000 do keep[i] = {} end", "collectgarbage()",
         100},
        {"a load of 20,000 tokens", "source = string.rep('x = 1; ', 5000)", "loadstring(source)", 20},
        {"writes of 1 MiB", "f = io.tmpfile() s = string.rep('a', 2^20)", "for i = 1, 10 do f:write(s) end", 10},
        {"a number read after 1 MiB of blanks", "f = io.tmpfile() f:write(string.rep(' ', 2^20), '5 6') f:seek('set')",
         "assert(f:read('*n') == 5 and f:read('*n') == 6)", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        CountedState state(c.mpSetup, 1000);
        EXPECT_GE(state.Run(c.mpCode), c.mAtLeast);
    }
}

// The count hook of the watchdog raises: work in C that could run long lets it do so from
// inside. A collection so cut off leaves the collector where its next steps go on from, with
// nothing reachable lost.
int gRaiseOnCall = 0;

void RaisingHook(lua_State* L, lua_Debug* ar) {
    if (ar->event != LUA_HOOKCOUNT || ++gCountHookCalls != gRaiseOnCall)
        return;
    lua_pushliteral(L, "stopped");
    lua_error(L);
}

TEST(LuaCountHookTest, AHookThatRaisesStopsACollectionACompareAndALoadFromInside) {
    struct Case {
        const char* mpName;
        const char* mpSetup;
        const char* mpCode;
    };
    const Case cases[] = {
        {"a collection", "", "return select(2, pcall(collectgarbage))"},
        {"a compare", "a = string.rep('\\0', 2^16) b = a .. 'b'",
         "return select(2, pcall(function() return a < b end))"},
        // the load answers as for any failure
        {"a load", "source = string.rep('x = 1; ', 5000)", "return select(2, loadstring(source))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        std::unique_ptr<lua_State, void (*)(lua_State*)> state(luaL_newstate(), &lua_close);
        lua_State* L = state.get();
        luaL_openlibs(L);
        ASSERT_EQ(luaL_dostring(L, "keep = {} for i = 1, 50000 do keep[i] = {i} end"), 0);
        ASSERT_EQ(luaL_dostring(L, c.mpSetup), 0);
        gCountHookCalls = 0;
        gRaiseOnCall = 3;
        lua_sethook(L, &RaisingHook, LUA_MASKCOUNT, 1000);
        ASSERT_EQ(luaL_dostring(L, c.mpCode), 0) << lua_tostring(L, -1);
        EXPECT_STREQ(lua_tostring(L, -1), "stopped");
        EXPECT_EQ(gCountHookCalls, 3);
        lua_settop(L, 0);
        lua_sethook(L, nullptr, 0, 0);
        // The collector goes on from where it was cut off; every table is still whole.
        ASSERT_EQ(luaL_dostring(L,
                                "for i = 1, 3 do collectgarbage() local t = {} for j = 1, 10000 do t[j] = {} end end\n"
                                "local n = 0 for i = 1, 50000 do if keep[i][1] == i then n = n + 1 end end return n"),
                  0)
            << lua_tostring(L, -1);
        EXPECT_EQ(lua_tonumber(L, -1), 50000.0f);
    }
}

// Only the collections a script asks for meet the hook inside: the engine's own never raise.
TEST(LuaCountHookTest, OnlyCountedCollectionsCallTheHookInside) {
    std::unique_ptr<lua_State, void (*)(lua_State*)> state(luaL_newstate(), &lua_close);
    lua_State* L = state.get();
    luaL_openlibs(L);
    ASSERT_EQ(luaL_dostring(L, "keep = {} for i = 1, 50000 do keep[i] = {} end"), 0);
    lua_sethook(L, &CountHookCall, LUA_MASKCOUNT, 1000);
    gCountHookCalls = 0;
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCSTEP, 1 << 20);
    EXPECT_EQ(gCountHookCalls, 0);
    lua_gc(L, LUA_GCCOLLECT | LUA_GCCOUNTED, 0);
    EXPECT_GE(gCountHookCalls, 50);
}

int gCallsInsideAddWork = -1;

int AddWork(lua_State* L) {
    const int before = gCountHookCalls;
    lua_addwork(L, static_cast<int>(luaL_checkinteger(L, 1)));
    gCallsInsideAddWork = gCountHookCalls - before;
    return 0;
}

// lua_addwork never raises: engine code keeps objects with destructors alive around it.
TEST(LuaCountHookTest, AddedWorkRunsTheHookAtTheNextInstructionNeverInside) {
    std::unique_ptr<lua_State, void (*)(lua_State*)> state(luaL_newstate(), &lua_close);
    lua_State* L = state.get();
    lua_register(L, "addwork", &AddWork);
    ASSERT_EQ(luaL_loadstring(L, "addwork(999) addwork(1000) addwork(1000)"), 0);
    gCountHookCalls = 0;
    lua_sethook(L, &CountHookCall, LUA_MASKCOUNT, 1000);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
    EXPECT_EQ(gCallsInsideAddWork, 0);
    // the chunk's entry and the three calls' 3 counts with the work: 3002 counts
    EXPECT_EQ(gCountHookCalls, 3);
}

// Lua functions called and returned to without the hooks' events on a separate path: under each
// hook setting every shape of call gives the same answer, and the call and return hooks see every
// Lua call and its return.
struct LuaTrace {
    int mCalls = 0;
    int mReturns = 0;
};
LuaTrace gTrace;

void TraceHook(lua_State* L, lua_Debug* ar) {
    if (ar->event == LUA_HOOKTAILRET) {
        ++gTrace.mReturns;
        return;
    }
    if (ar->event != LUA_HOOKCALL && ar->event != LUA_HOOKRET)
        return;
    lua_getinfo(L, "S", ar);
    if (std::strcmp(ar->what, "Lua") == 0) // not the chunk itself, nor C functions
        ++(ar->event == LUA_HOOKCALL ? gTrace.mCalls : gTrace.mReturns);
}

void NoHook(lua_State*, lua_Debug*) {}

int SetReturnHook(lua_State* L) {
    lua_sethook(L, &TraceHook, LUA_MASKRET, 0);
    return 0;
}

TEST(LuaCallTest, EveryCallShapeGivesItsResultAndTheHooksSeeEachCallAndReturn) {
    struct Case {
        const char* mpName;
        const char* mpCode;
        const char* mpResult;
        int mLuaCalls; // as the call hook counts them; -1 where a call never returns
    };
    const Case cases[] = {
        {"fewer arguments than parameters",
         "local function f(a, b, c) return tostring(a) .. tostring(b) .. tostring(c) end return (f(1))", "1nilnil", 1},
        {"more arguments than parameters leave the locals nil",
         "local function f(a) local x, y return tostring(x) .. tostring(y) .. a end return (f(1, 2, 3))", "nilnil1", 1},
        {"varargs", "local function f(a, ...) local b, c = ... return a + b + select('#', ...) end return f(1, 2, 3)",
         "5", 1},
        {"several results, fewer and more than wanted",
         "local function f() return 1, 2, 3 end local a, b = f() local p, q, r, s = f()"
         " return a + b + p + q + r .. tostring(s)",
         "9nil", 2},
        {"all results into a table and into a call",
         "local function f() return 1, 2, 3 end local t = {f()} return #t + select('#', f())", "6", 2},
        {"no result wanted", "local n = 0 local function f() n = n + 1 return 1, 2 end f() f() return n", "2", 2},
        {"no result given", "local function f() end local a, b = f() return tostring(a) .. tostring(b)", "nilnil", 1},
        {"tail calls",
         "local function f(n, s) if n == 0 then return s end return f(n - 1, s + n) end return f(1000, 0)", "500500",
         1001},
        {"a tail call of several results",
         "local function f() return 1, 2, 3 end local function g() return f() end return select('#', g())", "3", 2},
        {"recursion across stack reallocations",
         "local function deep(n) local a, b, c, d, e, f, g, h = n, 1, 2, 3, 4, 5, 6, 7"
         " if n == 0 then return 0 end local r = deep(n - 1) return r + a + h - g - b end return deep(3000)",
         "4501500", 3001},
        {"closures over the parameters of returned calls",
         "local function mk(n) return function() return n end end local f1, f3 = mk(1), mk(3)"
         " return f1() + f3()",
         "4", 4},
        {"a table called through __call",
         "local t = setmetatable({}, {__call = function(self, a) return a * 2 end}) return t(21)", "42", 1},
        {"a Lua function called from C and calling Lua",
         "local function g(x) return x + 1 end local ok, v = pcall(function(x) return g(x) * 2 end, 4)"
         " return tostring(ok) .. v",
         "true10", 2},
        {"an error raised two calls deep and caught",
         "local function bad(x) error('boom' .. x, 0) end local function mid() return 1 + bad(7) end"
         " local ok, e = pcall(function() local v = mid() return v end) return e",
         "boom7", -1},
        {"calls inside a coroutine that yields from them",
         "local co = coroutine.wrap(function(a) local function g(x) return coroutine.yield(x) + 1 end"
         " local v = g(a) return g(v) end) return co(1) + co(10) + co(100)",
         "113", 3},
        {"a collection while frames are half filled",
         "local function f(n) local t = {n} if n == 0 then return 0 end collectgarbage('step')"
         " local r = f(n - 1) return r + t[1] end return f(200)",
         "20100", 201},
        {"unbounded recursion fails cleanly",
         "local function f(n) return 1 + f(n + 1) end local ok, e = pcall(f, 0)"
         " return tostring(ok) .. ' ' .. e:match('stack overflow')",
         "false stack overflow", -1},
        {"unbounded recursion with varargs fails cleanly",
         "local function f(...) return 1 + f(...) end local ok, e = pcall(f, 1)"
         " return tostring(ok) .. ' ' .. tostring(e:match('stack overflow'))",
         "false stack overflow", -1},
    };
    struct Hooks {
        const char* mpName;
        lua_Hook mpHook;
        int mMask;
        int mCount;
    };
    const Hooks settings[] = {
        {"no hook", nullptr, 0, 0},
        {"a count hook", &NoHook, LUA_MASKCOUNT, 100},
        {"a count hook of 1", &NoHook, LUA_MASKCOUNT, 1},
        {"a line hook", &NoHook, LUA_MASKLINE, 0},
        {"call and return hooks", &TraceHook, LUA_MASKCALL | LUA_MASKRET, 0},
    };
    for (const Case& c : cases) {
        for (const Hooks& hooks : settings) {
            SCOPED_TRACE(std::string(c.mpName) + " with " + hooks.mpName);
            std::unique_ptr<lua_State, void (*)(lua_State*)> state(luaL_newstate(), &lua_close);
            lua_State* L = state.get();
            luaL_openlibs(L);
            // Inside a function of its own, so that a tail call in the case replaces that
            // function's frame and not the chunk's (which the trace leaves out).
            const std::string code = std::string("local r = (function() ") + c.mpCode + " end)() return r";
            ASSERT_EQ(luaL_loadstring(L, code.c_str()), 0) << lua_tostring(L, -1);
            gTrace = LuaTrace();
            lua_sethook(L, hooks.mpHook, hooks.mMask, hooks.mCount);
            ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
            lua_sethook(L, nullptr, 0, 0);
            const char* result = lua_tostring(L, -1);
            EXPECT_STREQ(result == nullptr ? "(no string)" : result, c.mpResult);
            if (hooks.mpHook != &TraceHook)
                continue;
            if (c.mLuaCalls >= 0) { // and the case's own function
                EXPECT_EQ(gTrace.mCalls, c.mLuaCalls + 1);
                EXPECT_EQ(gTrace.mReturns, c.mLuaCalls + 1);
            } else {
                EXPECT_GT(gTrace.mCalls, gTrace.mReturns);
            }
        }
    }
}

// A return hook set by a function three Lua calls deep sees the returns of the three frames
// entered before it was set.
TEST(LuaCallTest, AReturnHookSetInsideNestedCallsSeesTheirReturns) {
    std::unique_ptr<lua_State, void (*)(lua_State*)> state(luaL_newstate(), &lua_close);
    lua_State* L = state.get();
    luaL_openlibs(L);
    lua_register(L, "sethook", &SetReturnHook);
    ASSERT_EQ(luaL_loadstring(L, "local function inner() sethook() return 1 end"
                                 " local function mid() return inner() + 1 end"
                                 " local function outer() local r = mid() return r + 1 end"
                                 " local v = outer() return v"),
              0);
    gTrace = LuaTrace();
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    lua_sethook(L, nullptr, 0, 0);
    EXPECT_EQ(lua_tonumber(L, -1), 3);
    EXPECT_EQ(gTrace.mCalls, 0);
    EXPECT_EQ(gTrace.mReturns, 3);
}

// Counts the objects of C functions that a Lua error or an exception destroyed.
int gUnwound = 0;
struct Unwound {
    ~Unwound() { ++gUnwound; }
};

// (what) raises, with an object alive in the frame: 0 a Lua error, 1 std::bad_alloc, 2 another
// std::exception, 3 an exception of no class at all.
int RaiseWithObject(lua_State* L) {
    const Unwound alive;
    switch (static_cast<int>(luaL_checkinteger(L, 1))) {
    case 0:
        return luaL_error(L, "raised");
    case 1:
        throw std::bad_alloc();
    case 2:
        throw std::runtime_error("not Lua's");
    default:
        throw 42;
    }
}

// The library is C++: a Lua error and any exception unwind the C function's frame (its objects
// are destroyed) into the innermost protected call, which answers it as Lua's own error. The
// state goes on, and no protected run is left counted.
TEST(LuaErrorTest, ErrorsAndExceptionsUnwindTheFunctionsObjectsIntoTheInnermostPcall) {
    std::unique_ptr<lua_State, void (*)(lua_State*)> state(luaL_newstate(), &lua_close);
    lua_State* L = state.get();
    luaL_openlibs(L);
    lua_register(L, "raise", &RaiseWithObject);
    struct Case {
        int mWhat;
        int mStatus;
        const char* mMessage;
    };
    const Case cases[] = {
        {0, LUA_ERRRUN, "raised"},
        {1, LUA_ERRMEM, "not enough memory"},
        {2, LUA_ERRRUN, "C++ exception"},
        {3, LUA_ERRRUN, "C++ exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        gUnwound = 0;
        lua_getglobal(L, "raise");
        lua_pushinteger(L, c.mWhat);
        EXPECT_EQ(lua_pcall(L, 1, 0, 0), c.mStatus);
        EXPECT_STREQ(lua_tostring(L, -1), c.mMessage);
        lua_pop(L, 1);
        EXPECT_EQ(gUnwound, 1);
        EXPECT_EQ(lua_gettop(L), 0);
        EXPECT_EQ(lua_runlevel(L), 0);
        // Inside a coroutine the coroutine's own pcall takes it; the coroutine goes on.
        gUnwound = 0;
        lua_pushinteger(L, c.mWhat);
        lua_setglobal(L, "what");
        ASSERT_EQ(luaL_dostring(L, "local co = coroutine.create(function() "
                                   "  local ok, message = pcall(raise, what) coroutine.yield(message) return 'on' end) "
                                   "local _, first = coroutine.resume(co) local _, second = coroutine.resume(co) "
                                   "return first .. ' ' .. second"),
                  0)
            << lua_tostring(L, -1);
        EXPECT_EQ(std::string(lua_tostring(L, -1)), std::string(c.mMessage) + " on");
        lua_pop(L, 1);
        EXPECT_EQ(gUnwound, 1);
        EXPECT_EQ(lua_runlevel(L), 0);
    }
}

// Raises on the main state from a C function the coroutine runs: the error belongs to the main
// state's pcall.
int RaiseOnMain(lua_State* L) {
    const Unwound alive;
    lua_State* main = static_cast<lua_State*>(lua_touserdata(L, lua_upvalueindex(1)));
    lua_pushliteral(main, "the main state's error");
    return lua_error(main);
}

// An error raised for another thread's protected call goes to that call: the coroutine's pcall
// it passes does not take it, the coroutine it cuts off is dead, the main state's pcall answers
// it with its stack put back, and every run it passed is counted off.
TEST(LuaErrorTest, AnErrorForTheMainStatesPcallPassesTheCoroutineAndEndsIt) {
    std::unique_ptr<lua_State, void (*)(lua_State*)> state(luaL_newstate(), &lua_close);
    lua_State* L = state.get();
    luaL_openlibs(L);
    lua_pushlightuserdata(L, L);
    lua_pushcclosure(L, &RaiseOnMain, 1);
    lua_setglobal(L, "raiseonmain");
    ASSERT_EQ(luaL_dostring(L, "co = coroutine.create(function() caught = pcall(raiseonmain) reached = true end) "
                               "function run() local kept = {} coroutine.resume(co) end"),
              0);
    gUnwound = 0;
    lua_pushinteger(L, 7);
    lua_getglobal(L, "run");
    EXPECT_EQ(lua_pcall(L, 0, 0, 0), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(L, -1), "the main state's error");
    EXPECT_EQ(lua_gettop(L), 2);
    EXPECT_EQ(lua_tointeger(L, 1), 7);
    lua_settop(L, 0);
    EXPECT_EQ(gUnwound, 1);
    EXPECT_EQ(lua_runlevel(L), 0);
    ASSERT_EQ(luaL_dostring(L, "return coroutine.status(co), tostring(caught), tostring(reached)"), 0);
    EXPECT_STREQ(lua_tostring(L, -3), "dead");
    EXPECT_STREQ(lua_tostring(L, -2), "nil");
    EXPECT_STREQ(lua_tostring(L, -1), "nil");
    lua_settop(L, 0);
    // The state goes on.
    ASSERT_EQ(luaL_dostring(L, "return 1 + 1"), 0);
    EXPECT_EQ(lua_tointeger(L, -1), 2);
}

} // namespace
