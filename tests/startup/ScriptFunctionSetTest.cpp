// The whole set of script functions: after the start-up every fresh script state holds exactly the
// functions of the engine's own list (script_function_names.txt, one name a line, kept by hand
// beside the families), each registered by one family only.
#include "startup/Startup.h"

#include "StartupTestPaths.h"
#include "script/LUAFunctionEntry.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"
#include "testsupport/ScriptFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::string> ReadNameList() {
    std::vector<std::string> names;
    std::ifstream file(StartupSourceDir() + "/tests/startup/script_function_names.txt");
    for (std::string line; std::getline(file, line);)
        if (!line.empty())
            names.push_back(line);
    return names;
}

// The names of every global of a state: with the standard libraries only, or as the engine makes it.
std::set<std::string> GlobalNames(lua_State* L, bool nativeFunctionsOnly) {
    std::set<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && (!nativeFunctionsOnly || lua_iscfunction(L, -1)))
            names.insert(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    return names;
}

class ScriptFunctionSetTest : public ScriptFileFixture {
protected:
    ScriptFunctionSetTest() {
        Startup::InstallAll();
        Init();
    }
};

TEST_F(ScriptFunctionSetTest, TheNameListHoldsEightHundredFiftyOneDistinctNames) {
    const std::vector<std::string> names = ReadNameList();
    EXPECT_EQ(names.size(), 851u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
}

TEST_F(ScriptFunctionSetTest, AFreshStateHoldsExactlyTheListedFunctionsEachFromOneFamily) {
    const std::vector<std::string> listed = ReadNameList();
    ASSERT_FALSE(listed.empty());

    // Every entry of every family's list, with the families that register it.
    std::map<std::string, std::vector<int>> registered;
    for (int family = 0; family < static_cast<int>(ScriptFunctionFamily::eCount); ++family) {
        LUAFunctionEntry** head = LUAFunctionEntry::GetListHead(static_cast<ScriptFunctionFamily>(family));
        for (const LUAFunctionEntry* entry = head != nullptr ? *head : nullptr; entry != nullptr; entry = entry->mpNext)
            registered[entry->mpName].push_back(family);
    }
    for (const auto& [name, families] : registered)
        EXPECT_EQ(families.size(), 1u) << name << " is registered more than once";

    // The state's native globals less those of the standard libraries alone.
    lua_State* bare = luaL_newstate();
    ASSERT_NE(bare, nullptr);
    luaL_openlibs(bare);
    const std::set<std::string> standard = GlobalNames(bare, false);
    lua_close(bare);
    std::set<std::string> globals;
    ScriptManager::EngineEntry([&] {
        for (const std::string& name : GlobalNames(ScriptManager::GetState(), true))
            if (standard.count(name) == 0 && name != "_ALERT")
                globals.insert(name);
    });

    const std::set<std::string> expected(listed.begin(), listed.end());
    std::vector<std::string> missing;
    for (const std::string& name : expected)
        if (globals.count(name) == 0)
            missing.push_back(name);
    std::vector<std::string> unlisted;
    for (const std::string& name : globals)
        if (expected.count(name) == 0)
            unlisted.push_back(name);
    EXPECT_EQ(missing, std::vector<std::string>{});
    EXPECT_EQ(unlisted, std::vector<std::string>{});
    for (const auto& [name, families] : registered)
        EXPECT_EQ(globals.count(name), 1u) << name << " is registered but no global";
    EXPECT_EQ(mpConsole->Lines(), std::vector<ConsoleLine>{}) << "no name clashed at registration";
}

} // namespace
