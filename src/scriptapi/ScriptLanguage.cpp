// The language family (the game language and the older language databases: their records by id
// or file name, a new empty database) and the localisation family (which "Localized" folders
// are open).
#include "animation/Animation.h"
#include "app/GameEngine.h"
#include "containers/Set.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "language/LanguageDB.h"
#include "language/LanguageDatabase.h"
#include "language/LanguageResource.h"
#include "language/LineText.h"
#include "language/Subtitle.h"
#include "media/SoundData.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSysBase.h"
#include "resources/FileSys_Directory.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFileAccess.h"
#include "scriptapi/ScriptFrame.h"
#include "scriptapi/ScriptLanguageText.h"

#include <vector>

namespace {

// Where a new database with a bare name goes, inside the folders scripts may write in.
constexpr const char kLanguageCreateFolder[] = "Language/";
constexpr const char kOpenLocalizations[] = "Open Localizations";

// The database argument when it loads; null otherwise.
LanguageDatabase* ToDatabase(lua_State* L, int index) {
    return ScriptApi::ToLoadedResource(ScriptApi::ToResource<LanguageDatabase>(L, index));
}

// -1 (no argument too): the contributing line nearest its end; otherwise a contributing line of
// that dialog instance, if any.
int LangAdvanceCurrentLine(lua_State* L) {
    const ScriptArgs args(L);
    const int instance = args.Count() >= 1 ? args.Int(1) : -1;
    lua_settop(L, 0);
    if (instance == -1)
        Subtitle::AdvanceActive();
    else if (Subtitle* subtitle = Subtitle::FindActiveByDlgInstanceID(instance))
        subtitle->AdvanceToEnd();
    return 0;
}

// Reads no argument: the caller's come back ahead of the name.
int LangGetCurLanguage(lua_State* L) {
    const String language = GetCurrentLanguage();
    PushTextResults(L, &language, 1);
    return lua_gettop(L);
}

// The game database's name without its extension; "" when it does not load. Reads no argument.
int LanguageGetCurLanguage(lua_State* L) {
    const Handle<LanguageDatabase> database = GetGameLanguageDatabase();
    String name;
    if (ScriptApi::ToLoadedResource(database) != nullptr) {
        name = database.GetObjectName();
        name.RemoveExtension();
    }
    PushTextResults(L, &name, 1);
    return lua_gettop(L);
}

// The game's database leaves as it was.
int LangSetCurLanguage(lua_State* L) {
    const String language = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    SetGameLanguage(language);
    return 0;
}

// Reads no argument.
int LanguageGetDatabase(lua_State* L) {
    Handle<LanguageDatabase> database = GetGameLanguageDatabase();
    Ptr<ScriptObject> object =
        ScriptApi::ToLoadedResource(database) != nullptr ? GetScriptObjectForHandle(database) : nullptr;
    database.Clear();
    if (object == nullptr || object->PushTable(L, false) == 0)
        lua_pushnil(L);
    return lua_gettop(L);
}

// The preference names the database and it becomes the game's (the language follows its name).
int LanguageSetDatabase(lua_State* L) {
    Handle<LanguageDatabase> database = ScriptApi::ToResource<LanguageDatabase>(L, 1);
    lua_settop(L, 0);
    if (ScriptApi::ToLoadedResource(database) == nullptr)
        return 0;
    const String name = database.GetObjectName();
    if (PropertySet* prefs = GameEngine::GetLoadedPrefs())
        prefs->SetKeyValue<String>(Symbol("Game Language Database"), name, true);
    SetGameLanguageDatabase(name);
    return 0;
}

// A new empty database file; false with a line when one of that name exists anywhere, and false
// without one when it cannot be written. A bare name goes to the scripts' "Language" folder.
// Neither loaded nor made the game's database.
int LanguageCreateDatabase(lua_State* L) {
    const String requested = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    // On the file name only: a '.' in a folder name is no extension.
    String fileName = requested.FileName();
    fileName.SetExtension(GetMetaClassDescription<LanguageDatabase>()->mpExt);
    const String name = requested.FilePath() + fileName;
    Handle<LanguageDatabase> existing;
    existing.SetObjectInfo(ScriptManager::GetHandle(name, GetMetaClassDescription<LanguageDatabase>()).GetObjectInfo());
    if (ScriptApi::ToLoadedResource(existing) != nullptr) {
        existing.Clear();
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError, "LanguageDatabase \"%s\" already exists!\n",
                   name.c_str());
        lua_pushboolean(L, 0);
        return 1;
    }
    existing.Clear();
    LanguageDatabase database;
    String written;
    const bool created =
        ScriptFileAccess::CreateNewFile(L, "LanguageCreateDatabase", name, kLanguageCreateFolder, &database,
                                        GetMetaClassDescription<LanguageDatabase>(), &written);
    if (created)
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem, "Created \"%s\".\n",
                   written.FileName().c_str());
    lua_pushboolean(L, created ? 1 : 0);
    return 1;
}

// The older databases gain no records while the game runs: nothing to fill.
int LanguageDatabaseAdd(lua_State* L) {
    LanguageDatabase* database = ToDatabase(L, 1);
    const String text = ScriptArgs(L).Text(2);
    const Handle<Animation> animation = ScriptApi::ToResource<Animation>(L, 3);
    const Handle<SoundData> voice = ScriptApi::ToResource<SoundData>(L, 4);
    lua_settop(L, 0);
    Ptr<LanguageResource> record = database != nullptr ? database->AddResource(0) : nullptr;
    if (record == nullptr)
        return 0;
    record->SetText(text);
    record->SetAnimation(animation);
    record->SetVoiceData(voice);
    record->SetShared(false);
    return 0;
}

// The record of argument 2's id in argument 1's database; the stack cleared.
Ptr<LanguageResource> ReadRecordByID(lua_State* L) {
    LanguageDatabase* database = ToDatabase(L, 1);
    const int id = ScriptArgs(L).Int(2);
    lua_settop(L, 0);
    return database != nullptr ? database->GetResource(id) : nullptr;
}

// The record found by argument 2's file name in argument 1's database; the stack cleared.
Ptr<LanguageResource> ReadRecordByFile(lua_State* L) {
    LanguageDatabase* database = ToDatabase(L, 1);
    const String file = ScriptArgs(L).Text(2);
    lua_settop(L, 0);
    return database != nullptr ? database->FindResourceByName(file) : nullptr;
}

// The table stands for the record inside its database: the database unbinds it when it goes.
int LanguageGetResource(lua_State* L) {
    LanguageDatabase* database = ToDatabase(L, 1);
    const int id = ScriptArgs(L).Int(2);
    lua_settop(L, 0);
    Ptr<LanguageResource> record = database != nullptr ? database->GetResource(id) : nullptr;
    Ptr<ScriptObject> object;
    if (record != nullptr) {
        database->mbScriptBound = true;
        object = ScriptManager::RetrieveScriptObject(record.Get(), GetMetaClassDescription<LanguageResource>());
    }
    record = nullptr;
    if (object == nullptr || object->PushTable(L, false) == 0)
        lua_pushnil(L);
    return 1;
}

int LanguageGetRecordLipSyncIgnoreText(lua_State* L) {
    const Ptr<LanguageResource> record = ReadRecordByID(L);
    lua_pushboolean(L, record != nullptr && record->mFlags.Test(LanguageResource::eLipsyncIgnoreText) ? 1 : 0);
    return 1;
}

// Without the director's comments unless a third argument or the preferences say to keep them.
int LanguageGetTextFromID(lua_State* L) {
    const ScriptArgs args(L);
    const bool passed = args.Count() > 2;
    bool strip = !passed || args.Bool(3);
    const Ptr<LanguageResource> record = ReadRecordByID(L);
    String text = record != nullptr ? record->GetText() : String();
    if (!passed)
        strip = ScriptLanguageText::StripDirectorsComments();
    if (strip)
        StripBracketedText(text);
    return PushTextResults(L, &text, 1);
}

int LanguageGetTextFromFile(lua_State* L) {
    const Ptr<LanguageResource> record = ReadRecordByFile(L);
    const String text = record != nullptr ? record->GetText() : String();
    return PushTextResults(L, &text, 1);
}

int LanguageGetPrefixFromFile(lua_State* L) {
    const Ptr<LanguageResource> record = ReadRecordByFile(L);
    const String prefix = record != nullptr ? record->GetPrefix() : String();
    return PushTextResults(L, &prefix, 1);
}

int LanguageGetIDFromFile(lua_State* L) {
    const Ptr<LanguageResource> record = ReadRecordByFile(L);
    lua_pushinteger(L, record != nullptr ? record->mId : 0);
    return 1;
}

// The animation is named as given (no extension put on it).
int LanguageSetAnimationFile(lua_State* L) {
    LanguageDatabase* database = ToDatabase(L, 1);
    const ScriptArgs args(L);
    const int id = args.Int(2);
    const String name = args.Text(3);
    lua_settop(L, 0);
    Ptr<LanguageResource> record = database != nullptr ? database->GetResource(id) : nullptr;
    if (record == nullptr)
        return 0;
    Handle<Animation> animation;
    animation.SetObjectInfo(ScriptManager::GetHandle(name, GetMetaClassDescription<Animation>()).GetObjectInfo());
    record->SetAnimation(animation);
    return 0;
}

// The open set of the main preferences (parents searched); empty without it.
Set<String> OpenLocalizations() {
    Set<String> open;
    if (PropertySet* prefs = GameEngine::GetLoadedPrefs())
        prefs->GetKeyValue<Set<String>>(Symbol(kOpenLocalizations), open, true);
    return open;
}

// The name as given (the file system decides on case).
int LocalizationGetEnabled(lua_State* L) {
    const String name = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    FileSysBase* fileSystem = FileSysBase::Get();
    bool enabled = false;
    if (fileSystem != nullptr && fileSystem->GetDirectory(FileSysBase::kRootGameData) != nullptr) {
        const String localized = fileSystem->GetDirectoryPath(FileSysBase::kRootGameData) + "Localized\\";
        FileSys_Directory* folder = fileSystem->FindDirectory(localized + name + "\\");
        enabled = !name.empty() && folder != nullptr && folder != fileSystem->FindDirectory(localized) &&
                  !folder->IsDisabled();
    }
    lua_pushboolean(L, enabled ? 1 : 0);
    return 1;
}

// The lower-cased name joins or leaves the open set, which is applied at once.
int LocalizationSetEnabled(lua_State* L) {
    const ScriptArgs args(L);
    const String name = args.Text(1);
    const bool enabled = args.Bool(2);
    lua_settop(L, 0);
    GameEngine::SetLocalizationEnabled(name, enabled);
    GameEngine::EnableLocalizations(OpenLocalizations());
    return 0;
}

// Reads no argument: the caller's come back.
int LocalizationClearAll(lua_State* L) {
    if (PropertySet* prefs = GameEngine::GetLoadedPrefs())
        prefs->SetKeyValue<Set<String>>(Symbol(kOpenLocalizations), Set<String>(), true);
    GameEngine::EnableLocalizations(Set<String>());
    return lua_gettop(L);
}

// Reads no argument: the caller's come back ahead of one table of the open names, in set order.
int LocalizationGetAll(lua_State* L) {
    const Set<String> open = OpenLocalizations();
    const std::vector<String> names(open.begin(), open.end());
    PushTextTable(L, names.data(), static_cast<int>(names.size()));
    return lua_gettop(L);
}

} // namespace

void RegisterLanguageFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"LangAdvanceCurrentLine", &LangAdvanceCurrentLine},
        {"LangGetCurLanguage", &LangGetCurLanguage},
        {"LanguageGetCurLanguage", &LanguageGetCurLanguage},
        {"LangSetCurLanguage", &LangSetCurLanguage},
        {"LanguageGetDatabase", &LanguageGetDatabase},
        {"LanguageSetDatabase", &LanguageSetDatabase},
        {"LanguageCreateDatabase", &LanguageCreateDatabase},
        {"LanguageDatabaseAdd", &LanguageDatabaseAdd},
        {"LanguageGetResource", &LanguageGetResource},
        {"LanguageGetRecordLipSyncIgnoreText", &LanguageGetRecordLipSyncIgnoreText},
        {"LanguageGetTextFromID", &LanguageGetTextFromID},
        {"LanguageGetTextFromFile", &LanguageGetTextFromFile},
        {"LanguageGetPrefixFromFile", &LanguageGetPrefixFromFile},
        {"LanguageGetIDFromFile", &LanguageGetIDFromFile},
        {"LanguageSetAnimationFile", &LanguageSetAnimationFile},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eLanguage, kFunctions);
}

void RegisterLocalizationFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"LocalizationGetEnabled", &LocalizationGetEnabled},
        {"LocalizationSetEnabled", &LocalizationSetEnabled},
        {"LocalizationClearAll", &LocalizationClearAll},
        {"LocalizationGetAll", &LocalizationGetAll},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eLocalization, kFunctions);
}
