// The preference chain (main preferences <- game preferences <- the "prefs_*" default files), the
// engine's key callbacks and their mirrors, saving the user's file and the usage statistics.
#include "app/AppHooks.h"
#include "app/Application.h"
#include "app/GameEngine.h"
#include "app/GameEngineState.h"
#include "app/Platform.h"
#include "containers/Set.h"
#include "core/Console.h"
#include "core/FrameTimer.h"
#include "core/GameEngineCore.h"
#include "core/Symbol.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/PlatformPath.h"
#include "propertyset/MainPrefs.h"
#include "resources/FileSysBase.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kUserPrefsFile = FileSysBase::kUserPrefsFileName;
constexpr const char* kSetAsideFile = "prefs.prop.bad";
constexpr const char* kGamePrefsName = "game_prefs.prop";
constexpr const char* kToolPrefsName = "tool_prefs.prop";
constexpr const char* kDefaultsMarker = "prefs_gamewindow.prop";
constexpr const char* kGeneralDefaults = "prefs_general.prop";
constexpr const char* kDefaultsPattern = "prefs_*";
// Only this executable name never saves its preferences (the install medium's starter).
constexpr const char* kNoSaveExecutable = "autorun.exe";

// The float keys the engine mirrors, each with its mirror.
struct FloatMirror {
    const char* mpKey;
    float GameEngine::PrefMirrors::*mpMember;
};
using M = GameEngine::PrefMirrors;
constexpr FloatMirror kFloatMirrors[] = {
    {"Volume Master", &M::mVolumeMaster},    {"Volume Voice", &M::mVolumeVoice},
    {"Volume Sound", &M::mVolumeSound},      {"Volume Music", &M::mVolumeMusic},
    {"Volume Ambient", &M::mVolumeAmbient},  {"Audio Mix Master", &M::mAudioMixMaster},
    {"Audio Mix Voice", &M::mAudioMixVoice}, {"Audio Mix Sound", &M::mAudioMixSound},
    {"Audio Mix Music", &M::mAudioMixMusic}, {"Audio Mix Ambient", &M::mAudioMixAmbient},
    {"Quantize FPS", &M::mQuantizeFps},      {"Quantize Noise", &M::mQuantizeNoise},
};

void ReportNotFinite(const char* key, float value) {
    ConsoleLog(ConsoleLevel::kMessage, nullptr,
               "Warning: the preference \"%s\" holds %g, which is not a finite number; it is ignored\n", key,
               static_cast<double>(value));
}

// A volume or a step of not-a-number would reach the mixer and the frame maths: the mirror keeps
// what it had.
template <int kIndex> void MirrorFloat(float value) {
    const FloatMirror& mirror = kFloatMirrors[kIndex];
    if (!std::isfinite(value)) {
        ReportNotFinite(mirror.mpKey, value);
        return;
    }
    EngineState().mMirrors.*mirror.mpMember = value;
}

// The index of the mirror of a key, at compile time.
constexpr int MirrorIndex(std::string_view key) {
    for (int i = 0; i < static_cast<int>(std::size(kFloatMirrors)); ++i) {
        if (key == kFloatMirrors[i].mpKey)
            return i;
    }
    return -1;
}

template <int kIndex> void AddFloatMirror(PropertySet* prefs) {
    static_assert(kIndex >= 0, "no mirror for the key");
    prefs->AddKeyCallback<float>(Symbol(kFloatMirrors[kIndex].mpKey), &MirrorFloat<kIndex>);
}

void MirrorSubtitles(bool enabled) {
    EngineState().mMirrors.mbSubtitlesEnabled = enabled;
}

void MirrorChoreAgentGroupFilter(bool includesNonskeleton) {
    if (Application* app = Application::Get())
        app->mbChoreAgentGroupFilter = includesNonskeleton;
}

// The key callbacks whose owners live above app reach them through its hooks.
void OnGameLanguageDatabase(const String& database) {
    if (auto set = GetAppHooks().mpSetGameLanguageDatabase)
        set(database);
}

void OnGameLanguage(const String& language) {
    if (auto set = GetAppHooks().mpSetGameLanguage)
        set(language);
}

void OnEnableDialogSystem(bool enabled) {
    if (auto changed = GetAppHooks().mpOnEnableDialogSystemChanged)
        changed(enabled);
}

void OnDialogGameLanguage(const String& language) {
    if (auto changed = GetAppHooks().mpOnDialogGameLanguageChanged)
        changed(language);
}

void OnDialogDebuggingMode(bool enabled) {
    if (auto changed = GetAppHooks().mpOnDialogDebuggingModeChanged)
        changed(enabled);
}

void OnChoicePresentation(const Handle<PropertySet>& properties) {
    if (auto changed = GetAppHooks().mpOnChoicePresentationChanged)
        changed(properties);
}

// The value of a float key, else the fallback (also for a value that is not a finite number,
// which the start-up check reported).
float ReadFloatPref(const char* key, float fallback) {
    float value = fallback;
    if (PropertySet* prefs = GameEngine::GetLoadedPrefs())
        prefs->GetKeyValue<float>(Symbol(key), value, true);
    return std::isfinite(value) ? value : fallback;
}

// The name a preference set is known by in messages: the user's file for the game preferences.
String PrefsName(PropertySet* set) {
    const String name = set->GetHandle().GetObjectName();
    return name == kGamePrefsName ? String(kUserPrefsFile) : name;
}

// The keys the engine reads with a type, mirrors aside; a key stored with another type is not
// read (its default holds), and a float read as it is must be a number.
struct TypedPref {
    const char* mpKey;
    MetaClassDescription* (*mpType)();
    bool mbReadAsIs; // a float read at use, not through a mirror
};
const TypedPref kTypedPrefs[] = {
    {"Enable Subtitles", &GetMetaClassDescription<bool>, false},
    {"Enable Dialog System 2.0", &GetMetaClassDescription<bool>, false},
    {"Chore Agent Group Filter Includes Nonskeleton", &GetMetaClassDescription<bool>, false},
    {"Dialog Debugging Mode", &GetMetaClassDescription<bool>, false},
    {"SQL Use Only Local Database", &GetMetaClassDescription<bool>, false},
    {"Game Language Database", &GetMetaClassDescription<String>, false},
    {"Game Language", &GetMetaClassDescription<String>, false},
    {"Open Localizations", &GetMetaClassDescription<Set<String>>, false},
    {"Choice Presentation Properties", &GetMetaClassDescription<Handle<PropertySet>>, false},
    {"Timed Text Min Seconds", &GetMetaClassDescription<float>, true},
    {"Timed Text Seconds Per Letter", &GetMetaClassDescription<float>, true},
    {"Usage Launch Count", &GetMetaClassDescription<int32_t>, false},
    {"Usage Shutdown Count", &GetMetaClassDescription<int32_t>, false},
    {"Usage Total Execution Time", &GetMetaClassDescription<float>, true},
    {"Usage OS", &GetMetaClassDescription<String>, false},
    {"Usage CPU", &GetMetaClassDescription<String>, false},
    {"Usage GPU", &GetMetaClassDescription<String>, false},
};

void CheckPrefType(PropertySet* prefs, const char* key, MetaClassDescription* expected, bool readAsIs) {
    const Symbol symbol(key);
    MetaClassDescription* stored = prefs->GetKeyType(symbol);
    if (stored == nullptr)
        return;
    if (stored != expected) {
        PropertySet* holder = prefs->GetKeyHolderHandle(symbol).GetObject();
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Warning: the preference \"%s\" in \"%s\" holds a value of type %s, not %s; it is ignored\n", key,
                   holder != nullptr ? PrefsName(holder).c_str() : "?", stored->GetTypeName().c_str(),
                   expected->GetTypeName().c_str());
        return;
    }
    float value = 0.0f;
    if (readAsIs && prefs->GetKeyValue<float>(symbol, value, true) && !std::isfinite(value))
        ReportNotFinite(key, value);
}

// Every preference key the engine reads, once per start: one line for each that it cannot use.
void CheckPrefTypes(PropertySet* prefs) {
    for (const FloatMirror& mirror : kFloatMirrors)
        CheckPrefType(prefs, mirror.mpKey, GetMetaClassDescription<float>(), false);
    for (const TypedPref& pref : kTypedPrefs)
        CheckPrefType(prefs, pref.mpKey, pref.mpType(), pref.mbReadAsIs);
}

// Parent lists come from the files, so the chain may loop back on itself. Lookups pass each set
// once, but such a file cannot mean what it says: one line per link that closes a loop.
void ReportPrefLoops(PropertySet* set, std::vector<PropertySet*>& path, std::vector<PropertySet*>& finished) {
    if (path.size() >= static_cast<std::size_t>(PropertySet::kMaxWalkDepth))
        return;
    path.push_back(set);
    for (const Handle<PropertySet>& handle : set->GetParentList()) {
        PropertySet* parent = handle.GetObject();
        if (parent == nullptr)
            continue;
        if (std::find(path.begin(), path.end(), parent) != path.end()) {
            ConsoleLog(ConsoleLevel::kMessage, nullptr,
                       "Warning: the preferences \"%s\" have \"%s\" as a parent, which leads back to them; "
                       "lookups pass each file once\n",
                       PrefsName(set).c_str(), PrefsName(parent).c_str());
            continue;
        }
        if (std::find(finished.begin(), finished.end(), parent) == finished.end())
            ReportPrefLoops(parent, path, finished);
    }
    path.pop_back();
    finished.push_back(set);
}

// Subtitles start on for an install in another language than English.
bool InstallWantsSubtitles() {
    Platform* platform = GetPlatform();
    String language;
    return platform != nullptr && platform->GetInstallValue("Language", language) && language != "english";
}

// Writes the set to the user folder's "prefs.prop" (a temporary file renamed over the old one).
bool WriteUserPrefs(PropertySet* set) {
    FileSysBase* fileSystem = FileSysBase::Get();
    FileSys_Directory* userFolder = fileSystem != nullptr ? fileSystem->GetDirectory(FileSysBase::kRootUser) : nullptr;
    if (userFolder == nullptr)
        return false;
    // The rename refuses to replace a read-only file.
    if (userFolder->HasFile(kUserPrefsFile))
        userFolder->SetFileAccess(kUserPrefsFile,
                                  FileSys_Directory::kAccessWritable | FileSys_Directory::kAccessReadable);
    MetaStream stream;
    if (!stream.Open(fileSystem->GetDirectoryPath(FileSysBase::kRootUser) + kUserPrefsFile, MetaStream::eModeWrite))
        return false;
    if (Meta::PerformSerialize(set, GetMetaClassDescription<PropertySet>(), nullptr, stream) == eMetaOp_Fail ||
        stream.HasFailed()) {
        stream.Abandon();
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Error: the preferences could not be written; \"%s\" is kept as it was\n", kUserPrefsFile);
        return false;
    }
    return stream.Close();
}

// The user's first file: windowed when Space was held, subtitles by the install's language.
bool CreateUserPrefs() {
    ConsoleLog(ConsoleLevel::kMessage, nullptr, "Creating preferences!\n");
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem == nullptr || fileSystem->GetDirectory(FileSysBase::kRootUser) == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Error: there is no user folder to hold \"%s\"; the preferences are not saved\n", kUserPrefsFile);
        return false;
    }
    PropertySet set;
    set.SetKeyValue<bool>(Symbol("Windowed"), EngineState().mbSpaceHeldAtStart, true);
    set.SetKeyValue<bool>(Symbol("Enable Subtitles"), InstallWantsSubtitles(), true);
    return WriteUserPrefs(&set);
}

enum class ReadResult { eRead, eNotOpened, eDamaged };

// Reads "prefs.prop", as the search list finds it, into the set; the set is left empty when the
// file cannot be read whole.
ReadResult ReadUserPrefs(PropertySet* set) {
    MetaStream stream;
    if (!stream.Open(kUserPrefsFile, MetaStream::eModeRead)) {
        set->Clear();
        return stream.HasFailed() ? ReadResult::eDamaged : ReadResult::eNotOpened;
    }
    const MetaOpResult result = Meta::PerformSerialize(set, GetMetaClassDescription<PropertySet>(), nullptr, stream);
    if (result == eMetaOp_Fail || stream.HasFailed()) {
        set->Clear();
        return ReadResult::eDamaged;
    }
    return ReadResult::eRead;
}

// A user file that cannot be read is moved aside, never overwritten, and made anew; a file of
// another folder (the game's own) is left alone and the user's new file hides it.
void RecoverUserPrefs(PropertySet* set, ReadResult result, FileSys_Directory* holder) {
    FileSysBase* fileSystem = FileSysBase::Get();
    const String where = holder != nullptr ? holder->GetDisplayPath() : String("?");
    const char* problem = result == ReadResult::eNotOpened ? "cannot be opened" : "is damaged";
    FileSys_Directory* userFolder = fileSystem->GetDirectory(FileSysBase::kRootUser);
    if (holder != nullptr && holder == userFolder) {
        if (!holder->ReplaceFile(kUserPrefsFile, kSetAsideFile)) {
            EngineState().mbUserPrefsKept = true;
            ConsoleLog(ConsoleLevel::kMessage, nullptr,
                       "Error: \"%s\" in %s %s and cannot be set aside; the preferences start from their defaults "
                       "and are not saved\n",
                       kUserPrefsFile, where.c_str(), problem);
            return;
        }
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Error: \"%s\" in %s %s; it is kept as \"%s\" and the preferences start from their defaults\n",
                   kUserPrefsFile, where.c_str(), problem, kSetAsideFile);
    } else {
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Error: \"%s\" in %s %s; the preferences start from their defaults\n", kUserPrefsFile, where.c_str(),
                   problem);
    }
    if (CreateUserPrefs() && ReadUserPrefs(set) != ReadResult::eRead)
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Error: the new \"%s\" cannot be read back; the preferences start empty\n", kUserPrefsFile);
}

// What the user's own file holds for the keys that widen what scripts may do: the values the
// script runtime uses until the next start.
UserFileGrants ReadUserFileGrants(PropertySet* set) {
    UserFileGrants grants;
    set->GetKeyValue<bool>(Symbol(kAllowNativeCallsKey), grants.mbAllowNativeCalls, false);
    grants.mbHasTimeLimit = set->GetKeyValue<float>(Symbol(kScriptTimeLimitKey), grants.mTimeLimit, false);
    grants.mbHasMemoryLimit = set->GetKeyValue<float>(Symbol(kLuaMemoryLimitKey), grants.mMemoryLimit, false);
    if (int32_t megabytes = 0;
        !grants.mbHasMemoryLimit && set->GetKeyValue<int32_t>(Symbol(kLuaMemoryLimitKey), megabytes, false)) {
        grants.mbHasMemoryLimit = true;
        grants.mMemoryLimit = static_cast<float>(megabytes);
    }
    return grants;
}

// The preferences read are not the user folder's own file (a game folder's "prefs.prop", one in
// a zip file): the keys that widen what scripts may do in it are not taken.
void ReportForeignGrants(PropertySet* set, FileSys_Directory* holder) {
    for (const char* key : kScriptGrantKeys) {
        if (set->ExistKey(Symbol(key), false))
            ConsoleLog(ConsoleLevel::kMessage, nullptr,
                       "Warning: \"%s\" in %s is not the user's own preference file; its \"%s\" is ignored\n",
                       kUserPrefsFile, holder->GetDisplayPath().c_str(), key);
    }
}

// Before the game preferences are written: the keys that widen what scripts may do get what the
// user's own file holds now (the user may have edited it meanwhile), or go; a value a script put
// into the preferences in memory never reaches the file.
void KeepUserFileGrants(PropertySet* gamePrefs) {
    FileSysBase* fileSystem = FileSysBase::Get();
    FileSys_Directory* userFolder = fileSystem != nullptr ? fileSystem->GetDirectory(FileSysBase::kRootUser) : nullptr;
    PropertySet onDisk;
    const bool read = userFolder != nullptr && fileSystem->FindDirectoryForFile(kUserPrefsFile) == userFolder &&
                      ReadUserPrefs(&onDisk) == ReadResult::eRead;
    for (const char* name : kScriptGrantKeys) {
        const Symbol key(name);
        PropertySet::KeyInfo* stored = read ? onDisk.GetKeyInfo(key, false, false) : nullptr;
        PropertySet::KeyInfo* own = nullptr;
        if (stored != nullptr && !stored->IsRemoved() && stored->GetValueType() != nullptr)
            own = gamePrefs->GetKeyInfo(key, true, false);
        if (own == nullptr || !own->SetValue(gamePrefs, stored->GetValuePtr(), stored->GetValueType()))
            gamePrefs->RemoveKey(key);
    }
    // Removed keys are freed now: the file must not hold them.
    gamePrefs->ProcessModifications(false);
}

} // namespace

void GameEngine::SetSpaceHeldAtStart(bool held) {
    EngineState().mbSpaceHeldAtStart = held;
}

bool GameEngine::WasSpaceHeldAtStart() {
    return EngineState().mbSpaceHeldAtStart;
}

PropertySet* GameEngine::GetLoadedPrefs() {
    return GetLoadedMainPrefs();
}

bool GameEngine::LoadPrefs() {
    Application* app = Application::Get();
    if (app == nullptr)
        return true;
    FileSysBase* fileSystem = app->mpFileSystem.get();
    EngineState().mbUserPrefsKept = false;

    if (!fileSystem->FileExists(kUserPrefsFile) || EngineState().mbSpaceHeldAtStart)
        CreateUserPrefs();

    auto* gamePrefs = new PropertySet();
    if (gamePrefs == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error: no memory for the game preferences\n");
        return true;
    }
    // The user folder is first in the search list, so its file is the one read.
    FileSys_Directory* userFolder = fileSystem->GetDirectory(FileSysBase::kRootUser);
    UserFileGrants grants;
    if (FileSys_Directory* holder = fileSystem->FindDirectoryForFile(kUserPrefsFile)) {
        const ReadResult result = ReadUserPrefs(gamePrefs);
        if (result != ReadResult::eRead)
            RecoverUserPrefs(gamePrefs, result, holder);
        else if (holder == userFolder)
            grants = ReadUserFileGrants(gamePrefs);
        else
            ReportForeignGrants(gamePrefs, holder);
    }
    SetUserFileGrants(grants);
    app->mGamePrefs = app->mpObjCache->AddCachedObject<PropertySet>(kGamePrefsName, gamePrefs);
    HandleObjectInfo* record = app->mGamePrefs.GetObjectInfo();
    if (record == nullptr || record->GetObject() != gamePrefs) {
        // Not taken by the cache (a file read above named it first): still ours. The game
        // preferences are whatever the cache holds under the name.
        delete gamePrefs;
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Error: \"%s\" is cached already; the preferences read from \"%s\" are dropped\n", kGamePrefsName,
                   kUserPrefsFile);
        gamePrefs = app->mGamePrefs.GetObject();
    }
    if (record != nullptr)
        record->SetPersistent(true);

    // The default files lie beside "prefs_gamewindow.prop". Listed first, so the loads (which
    // look files up) cannot disturb the running search.
    if (FileSys_Directory* folder = fileSystem->FindDirectoryForFile(kDefaultsMarker)) {
        fileSystem->SetCurrentDirectory(folder);
        std::vector<String> names;
        for (String name = fileSystem->FindFirstFile(kDefaultsPattern); !name.empty();
             name = fileSystem->FindNextFile(kDefaultsPattern))
            names.push_back(name);
        folder->EndFind();
        for (const String& name : names) {
            Handle<PropertySet> defaults{String(PlatformPath::FileNamePart(name))};
            if (defaults.GetObject() == nullptr) {
                ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error: the preference file \"%s\" cannot be loaded\n",
                           name.c_str());
                continue;
            }
            if (gamePrefs == nullptr || gamePrefs->IsParent(defaults, true))
                continue;
            if (gamePrefs->AddParent(defaults, false))
                ConsoleLog(ConsoleLevel::kMessage, nullptr, "Loaded preference defaults \"%s\"\n",
                           defaults.GetObjectName().c_str());
            else
                ConsoleLog(ConsoleLevel::kMessage, nullptr,
                           "Warning: the preference defaults \"%s\" are not used: through their parents they "
                           "lead back to \"%s\"\n",
                           defaults.GetObjectName().c_str(), kUserPrefsFile);
        }
    }
    if (gamePrefs != nullptr) {
        std::vector<PropertySet*> path;
        std::vector<PropertySet*> finished;
        ReportPrefLoops(gamePrefs, path, finished);
    }

    if (PropertySet* prefs = app->mPrefs.GetObject())
        prefs->AddParent(app->mGamePrefs, false);
    return true;
}

void GameEngine::ApplyPrefs() {
    PropertySet* prefs = GetLoadedPrefs();
    if (prefs == nullptr)
        return;
    // Every engine cycle starts from the defaults; the stored values arrive with the callbacks.
    EngineState().mMirrors = PrefMirrors();
    CheckPrefTypes(prefs);
    prefs->AddKeyCallback<bool>(Symbol("Enable Subtitles"), &MirrorSubtitles);
    AddFloatMirror<MirrorIndex("Volume Master")>(prefs);
    AddFloatMirror<MirrorIndex("Volume Voice")>(prefs);
    AddFloatMirror<MirrorIndex("Volume Sound")>(prefs);
    AddFloatMirror<MirrorIndex("Volume Music")>(prefs);
    AddFloatMirror<MirrorIndex("Volume Ambient")>(prefs);
    AddFloatMirror<MirrorIndex("Audio Mix Master")>(prefs);
    AddFloatMirror<MirrorIndex("Audio Mix Voice")>(prefs);
    AddFloatMirror<MirrorIndex("Audio Mix Sound")>(prefs);
    AddFloatMirror<MirrorIndex("Audio Mix Music")>(prefs);
    AddFloatMirror<MirrorIndex("Audio Mix Ambient")>(prefs);
    prefs->AddKeyCallback<String>(Symbol("Game Language Database"), &OnGameLanguageDatabase);
    prefs->AddKeyCallback<String>(Symbol("Game Language"), &OnGameLanguage);
    prefs->AddKeyCallback<bool>(Symbol("Enable Dialog System 2.0"), &OnEnableDialogSystem);
    prefs->AddKeyCallback<String>(Symbol("Game Language"), &OnDialogGameLanguage);
    prefs->AddKeyCallback<bool>(Symbol("Chore Agent Group Filter Includes Nonskeleton"), &MirrorChoreAgentGroupFilter);
    prefs->AddKeyCallback<Set<String>>(Symbol("Open Localizations"), &GameEngine::EnableLocalizations);
    AddFloatMirror<MirrorIndex("Quantize FPS")>(prefs);
    AddFloatMirror<MirrorIndex("Quantize Noise")>(prefs);
    prefs->AddKeyCallback<bool>(Symbol("Dialog Debugging Mode"), &OnDialogDebuggingMode);
    prefs->AddKeyCallback<Handle<PropertySet>>(Symbol("Choice Presentation Properties"), &OnChoicePresentation);

    String database;
    if (prefs->GetKeyValue<String>(Symbol("Game Language Database"), database, true))
        OnGameLanguageDatabase(database);
    SelectSystemLanguageDatabase();

    if (ObjCacheMgr* cache = ObjCacheMgr::Get()) {
        for (const char* name : {kToolPrefsName, kGamePrefsName}) {
            if (cache->ExistObject(name))
                cache->FindCachedObject(name)->SetPersistent(true);
        }
    }
    // The shipped defaults of these two keys are replaced in memory at every start: only a
    // user's value changes them.
    if (PropertySet* window = Handle<PropertySet>(String(kDefaultsMarker)).GetObject())
        window->SetKeyValue<Vector2>(Symbol("Fullscreen Size"), Vector2(1024.0f, 768.0f), true);
    if (PropertySet* general = Handle<PropertySet>(String(kGeneralDefaults)).GetObject())
        general->SetKeyValue<bool>(Symbol("Enable Subtitles"), false, true);

    prefs->CallAllCallbacks();
}

bool GameEngine::SaveGamePrefs() {
    if (std::strcmp(GetExecutablePath(), kNoSaveExecutable) == 0)
        return false;
    ObjCacheMgr* cache = ObjCacheMgr::Get();
    if (cache == nullptr || !cache->ExistObject(kGamePrefsName))
        return false;
    PropertySet* gamePrefs = Handle<PropertySet>(String(kGamePrefsName)).GetObject();
    if (gamePrefs == nullptr)
        return false;
    // Values set at run time live in the main set, which is never written itself.
    if (PropertySet* prefs = GetLoadedPrefs())
        gamePrefs->ImportKeyValues(prefs, false, false, Handle<PropertySet>());
    if (Platform* platform = GetPlatform())
        platform->StoreGamePrefs(gamePrefs);

    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem == nullptr || !fileSystem->FileExists(kUserPrefsFile) || EngineState().mbUserPrefsKept)
        return false;
    KeepUserFileGrants(gamePrefs);
    return WriteUserPrefs(gamePrefs);
}

void GameEngine::RecordStartupUsage() {
    PropertySet* prefs = GetLoadedPrefs();
    if (prefs == nullptr)
        return;
    int32_t launches = 0;
    prefs->GetKeyValue<int32_t>(Symbol("Usage Launch Count"), launches, true);
    if (launches < std::numeric_limits<int32_t>::max())
        ++launches;
    prefs->SetKeyValue<int32_t>(Symbol("Usage Launch Count"), launches, true);
    if (Platform* platform = GetPlatform()) {
        String os, cpu, gpu;
        platform->GetOSDescription(os);
        platform->GetCPUDescription(cpu);
        platform->GetGPUDescription(gpu);
        prefs->SetKeyValue<String>(Symbol("Usage OS"), os, true);
        prefs->SetKeyValue<String>(Symbol("Usage CPU"), cpu, true);
        prefs->SetKeyValue<String>(Symbol("Usage GPU"), gpu, true);
    }
}

void GameEngine::RecordShutdownUsage() {
    PropertySet* prefs = GetLoadedPrefs();
    if (prefs == nullptr)
        return;
    int32_t shutdowns = 0;
    prefs->GetKeyValue<int32_t>(Symbol("Usage Shutdown Count"), shutdowns, true);
    if (shutdowns < std::numeric_limits<int32_t>::max())
        ++shutdowns;
    prefs->SetKeyValue<int32_t>(Symbol("Usage Shutdown Count"), shutdowns, true);
    const float session = GameEngineCore::GetFrameTimer().GetTotalTime();
    prefs->SetKeyValue<float>(Symbol("Usage Session Execution Time"), session, true);
    float total = 0.0f;
    prefs->GetKeyValue<float>(Symbol("Usage Total Execution Time"), total, true);
    if (!std::isfinite(total))
        total = 0.0f;
    prefs->SetKeyValue<float>(Symbol("Usage Total Execution Time"), total + session, true);
}

const GameEngine::PrefMirrors& GameEngine::GetPrefMirrors() {
    return EngineState().mMirrors;
}

bool GameEngine::GetChoreAgentGroupFilter() {
    Application* app = Application::Get();
    return app == nullptr || app->mbChoreAgentGroupFilter;
}

float GameEngine::GetTimedTextMinSeconds() {
    return ReadFloatPref("Timed Text Min Seconds", kDefaultTimedTextMinSeconds);
}

float GameEngine::GetTimedTextSecondsPerLetter() {
    return ReadFloatPref("Timed Text Seconds Per Letter", kDefaultTimedTextSecondsPerLetter);
}

void GameEngine::ResetTimedTextPrefs() {
    if (PropertySet* prefs = GetLoadedPrefs()) {
        prefs->SetKeyValue<float>(Symbol("Timed Text Seconds Per Letter"), kDefaultTimedTextSecondsPerLetter, true);
        prefs->SetKeyValue<float>(Symbol("Timed Text Min Seconds"), kDefaultTimedTextMinSeconds, true);
    }
}

bool GameEngine::UseOnlyLocalDatabase() {
    bool onlyLocal = false;
    if (PropertySet* prefs = GetLoadedPrefs())
        prefs->GetKeyValue<bool>(Symbol("SQL Use Only Local Database"), onlyLocal, true);
    return onlyLocal;
}
