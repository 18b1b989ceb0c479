// The dictionary family: the word list of word games (services/WordDictionary.h).
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"
#include "services/WordDictionary.h"

namespace {

int DictionaryMatch(lua_State* L) {
    const String word = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    lua_pushboolean(L, WordDictionary::Get().Match(word) ? 1 : 0);
    return 1;
}

// A long text is searched until the script's time limit stops it.
bool PastTimeLimit(void* state) {
    return ScriptManager::CheckTimeLimit(static_cast<lua_State*>(state));
}

int DictionaryMatchSubString(lua_State* L) {
    const ScriptArgs args(L);
    bool found = false;
    String hit = WordDictionary::Get().MatchSubString(args.Text(1), args.Int(2), &found, &PastTimeLimit, L);
    lua_settop(L, 0);
    if (!found) {
        lua_pushnil(L);
        return 1;
    }
    return PushTextResults(L, &hit, 1);
}

// The name is looked up in the game's mounted folders and archives, never opened as a path.
int DictionaryLoad(lua_State* L) {
    const String name = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    WordDictionary::Get().Load(name);
    return 0;
}

} // namespace

void RegisterDictionaryFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"DictionaryMatch", &DictionaryMatch},
        {"DictionaryMatchSubString", &DictionaryMatchSubString},
        {"DictionaryLoad", &DictionaryLoad},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eDictionary, kFunctions);
}
