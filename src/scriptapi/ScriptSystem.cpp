// The system family: script control, the console and types.
#include "animation/ScriptEnum.h"
#include "app/GameEngine.h"
#include "core/Console.h"
#include "core/GameEngineCore.h"
#include "core/math/Color.h"
#include "files/FileInterface.h"
#include "meta/MetaClassDescription.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSysBase.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"
#include "services/NoteCategory.h"

#include <memory>
#include <new>

namespace {

constexpr const char kBreakText[] = "BREAK";
constexpr const char kScriptEnumPrefix[] = "ScriptEnum:";
constexpr const char kUsageSessionTimeKey[] = "Usage Session Execution Time";
// Every value of a script enumeration carries this number.
constexpr int kScriptEnumValue = 1024;

// Text; level when the count is 2 or 3; to the error channel when the count is 3.
int Print(lua_State* L) {
    const ScriptArgs args(L);
    const bool hasText = args.IsText(1);
    const String text = args.Text(1);
    const int count = args.Count();
    const int level = count == 2 || count == 3 ? args.Int(2) : ConsoleLevel::kMessage;
    const bool toError = count == 3 && args.Bool(3);
    lua_settop(L, 0);
    if (!hasText)
        return 0;
    if (text == kBreakText)
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError, "USER BREAK\n");
    ConsoleLog(level, toError ? ConsoleChannel::kScriptError : ConsoleChannel::kScriptOutput, "%s\n", text.c_str());
    return 0;
}

int ConsoleSetVerbosity(lua_State* L) {
    ScriptArgs(L).Int(1);
    lua_settop(L, 0);
    return 0;
}

int GarbageCollect(lua_State* L) {
    ScriptManager::CollectGarbage();
    return lua_gettop(L);
}

// Each result of the command as a string; a command that does not compile gives "FAILED".
int DoString(lua_State* L) {
    const String command = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    const DCArray<String> results = ScriptManager::Execute(command);
    return PushTextResults(L, results.GetSize() > 0 ? &results[0] : nullptr, results.GetSize());
}

// The next advancing frame builds a new state and loads the script; this one goes on until then.
int LoadScript(lua_State* L) {
    const String name = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    ScriptManager::SetBootScript(name, false);
    return 0;
}

int ScriptManagerGetCurrentScriptName(lua_State* L) {
    const String& name = ScriptManager::GetCurrentScriptName();
    lua_pushlstring(L, name.data(), name.size());
    return lua_gettop(L);
}

int ScriptManagerSetCurrentScriptName(lua_State* L) {
    const String name = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    ScriptManager::SetCurrentScriptName(name);
    return 0;
}

// The file's text up to its first zero byte without trailing line ends; empty when the file
// is missing, cannot be opened or cannot be read whole. The text goes into a block of its own
// size from the heap: a fixed scratch buffer would be overrun by a larger file.
String ReadTextFile(const String& name) {
    FileSysBase* fileSystem = FileSysBase::Get();
    if (name.empty() || fileSystem == nullptr || !fileSystem->FileExists(name))
        return String();
    FileInterface* file = fileSystem->OpenFile(name, FileInterface::kModeRead);
    if (file == nullptr)
        return String();
    String text;
    const std::uint32_t size = file->GetSize();
    if (size > 0) {
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<std::size_t>(size) + 1]());
        if (buffer == nullptr) {
            ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError,
                       "GetTextFileContents: no memory for \"%s\" (%u bytes)\n", name.c_str(), size);
        } else if (file->Read(buffer.get(), size) == size) {
            text = buffer.get();
            text.TrimTrailingNewlines();
        }
    }
    FileSysBase::CloseFileGlobal(file);
    return text;
}

int GetTextFileContents(lua_State* L) {
    String text = ReadTextFile(ScriptArgs(L).Text(1));
    lua_settop(L, 0);
    // The text is handed to Lua before the push, which may raise a memory error.
    return PushTextResults(L, &text, 1) == 1 ? 1 : 0;
}

// Lua's type name; an engine object's type name for an engine object's table or no argument.
int TypeName(lua_State* L) {
    const int type = lua_type(L, 1);
    String name;
    if (type == LUA_TNONE || (type == LUA_TTABLE && ScriptManager::IsScriptObjectTable(L, 1))) {
        Ptr<ScriptObject> object = ScriptManager::ToScriptObject(L, 1, false);
        if (object != nullptr)
            name = object->GetTypeName();
    } else {
        name = lua_typename(L, type);
    }
    lua_settop(L, 0);
    return PushTextResults(L, &name, 1);
}

int IsScriptObject(lua_State* L) {
    const bool is = ScriptManager::IsScriptObjectTable(L, 1);
    lua_settop(L, 0);
    lua_pushboolean(L, is ? 1 : 0);
    return 1;
}

int ValidateZ4Object(lua_State* L) {
    const bool valid = ScriptManager::ToScriptObject(L, 1, false) != nullptr;
    lua_settop(L, 0);
    lua_pushboolean(L, valid ? 1 : 0);
    return 1;
}

// Symbols keep only their hash: the text is always empty.
int SymbolToString(lua_State* L) {
    ScriptManager::ToSymbol(L, 1);
    lua_settop(L, 0);
    lua_pushstring(L, "");
    return 1;
}

// A type "ScriptEnum:<name>" whose values are the texts of arguments 2 on; the first call for
// a name fixes them.
void DefineScriptEnum(const String& name, const String* values, int count) {
    String typeName(kScriptEnumPrefix);
    typeName += name;
    if (MetaClassDescription::FindBySymbol(Symbol(typeName)) != nullptr)
        return;
    MetaClassDescription* shared = GetMetaClassDescription<ScriptEnum>();
    MetaClassDescription* enumeration = MetaClassDescription::CreateRunTime(
        typeName.c_str(), kMetaClassScriptText | kMetaClassSetOnly8 | kMetaClassSetOnly4);
    if (enumeration == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError, "No memory for the type \"%s\"\n",
                   typeName.c_str());
        return;
    }
    // Laid out as a ScriptEnum: its value is one String.
    enumeration->mClassSize = shared->mClassSize;
    enumeration->mpTypedEntries = shared->mpTypedEntries;
    MetaMemberDescription* member =
        enumeration->AddRunTimeMember("mCurValue", GetMetaClassDescription<String>(), kMetaMemberNamedTexts);
    if (member != nullptr) {
        for (int i = 0; i < count; ++i)
            member->AddRunTimeNamedValue(values[i].c_str(), kScriptEnumValue);
    }
    ScriptEnum::RegisterEnumOperations(enumeration);
}

int ScriptEnumSetValues(lua_State* L) {
    const ScriptArgs args(L);
    const String name = args.Text(1);
    const int count = args.Count() > 1 ? args.Count() - 1 : 0;
    DCArray<String> values;
    for (int i = 0; i < count; ++i)
        values.AppendElement(args.Text(i + 2));
    lua_settop(L, 0);
    DefineScriptEnum(name, values.GetSize() > 0 ? &values[0] : nullptr, values.GetSize());
    return 0;
}

int RegisterShutdownCallback(lua_State* L) {
    const String name = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    ScriptManager::SetShutdownCallback(name);
    return 0;
}

int SetDoPostUpdateScriptCall(lua_State* L) {
    const bool on = ScriptArgs(L).Bool(1);
    lua_settop(L, 0);
    GameEngine::SetDoPostUpdateScriptCall(on);
    return 0;
}

// The main preferences' table; nil without them.
int GetPreferences(lua_State* L) {
    lua_settop(L, 0);
    Handle<PropertySet>* prefs = GameEngine::GetPrefs();
    if (prefs == nullptr || ScriptObject::PushForHandle(L, *prefs, ScriptObject::PlainObject) == 0)
        lua_pushnil(L);
    return 1;
}

int UpdateUsagePrefs(lua_State* L) {
    lua_settop(L, 0);
    if (PropertySet* prefs = GameEngine::GetLoadedPrefs())
        prefs->SetKeyValue<float>(Symbol(kUsageSessionTimeKey), GameEngineCore::GetTotalTime(), true);
    return 0;
}

// A missing colour is reported by the conversion and stays opaque black.
int NoteAddCategory(lua_State* L) {
    const String name = ScriptArgs(L).Text(1);
    Color color(0.0f, 0.0f, 0.0f, 1.0f);
    ScriptManager::ToColor(L, 2, color);
    lua_settop(L, 0);
    NoteCategory::Add(name, color);
    return 0;
}

int SetSubProject(lua_State* L) {
    const String name = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    ConsoleLog(ConsoleLevel::kMessage, nullptr, "SubProject is %s\n", name.c_str());
    GameEngine::SetSubProject(name);
    return 0;
}

} // namespace

void RegisterSystemFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"Print", &Print},
        {"ConsoleSetVerbosity", &ConsoleSetVerbosity},
        {"GarbageCollect", &GarbageCollect},
        {"DoString", &DoString},
        {"LoadScript", &LoadScript},
        {"ScriptManagerGetCurrentScriptName", &ScriptManagerGetCurrentScriptName},
        {"ScriptManagerSetCurrentScriptName", &ScriptManagerSetCurrentScriptName},
        {"GetTextFileContents", &GetTextFileContents},
        {"TypeName", &TypeName},
        {"IsScriptObject", &IsScriptObject},
        {"ValidateZ4Object", &ValidateZ4Object},
        {"SymbolToString", &SymbolToString},
        {"ScriptEnumSetValues", &ScriptEnumSetValues},
        {"RegisterShutdownCallback", &RegisterShutdownCallback},
        {"SetDoPostUpdateScriptCall", &SetDoPostUpdateScriptCall},
        {"GetPreferences", &GetPreferences},
        {"UpdateUsagePrefs", &UpdateUsagePrefs},
        {"NoteAddCategory", &NoteAddCategory},
        {"SetSubProject", &SetSubProject},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eSystem, kFunctions);
    // The clock, random numbers and display space come between script control and the game's
    // identity on the family's list.
    RegisterTimeFunctions();
    // The game's identity, the host system and the hardware exits, then the scripts' settings.
    RegisterHostFunctions();
    RegisterSystemRegistryFunctions();
}
