// The preference chain (main preferences <- game preferences <- the "prefs_*" default files), the
// engine's key callbacks and their mirrors, saving the user's file and the usage statistics.
#include "app/AppHooks.h"
#include "app/Application.h"
#include "app/GameEngine.h"
#include "app/Platform.h"
#include "core/Console.h"
#include "core/FrameTimer.h"
#include "core/GameEngineCore.h"
#include "core/Symbol.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/PlatformPath.h"
#include "resources/FileSysBase.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr const char* kUserPrefsFile = "prefs.prop";
constexpr const char* kSetAsideFile = "prefs.prop.bad";
constexpr const char* kGamePrefsName = "game_prefs.prop";
constexpr const char* kToolPrefsName = "tool_prefs.prop";
constexpr const char* kDefaultsMarker = "prefs_gamewindow.prop";
constexpr const char* kGeneralDefaults = "prefs_general.prop";
constexpr const char* kDefaultsPattern = "prefs_*";
// Only this executable name never saves its preferences (the install medium's starter).
constexpr const char* kNoSaveExecutable = "autorun.exe";
constexpr int kRootUser = FileSysBase::kRootUser;

bool gbSpaceHeldAtStart = false;
// Set when the user's "prefs.prop" could be neither read nor set aside: saving would destroy it.
bool gbUserPrefsKept = false;
GameEngine::PrefMirrors gMirrors;

template <float GameEngine::PrefMirrors::*kMember> void MirrorFloat(float value) {
    gMirrors.*kMember = value;
}

void MirrorSubtitles(bool enabled) {
    gMirrors.mbSubtitlesEnabled = enabled;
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

float ReadFloatPref(const char* key, float fallback) {
    float value = fallback;
    if (PropertySet* prefs = GameEngine::GetLoadedPrefs())
        prefs->GetKeyValue<float>(Symbol(key), value, true);
    return value;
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
    FileSys_Directory* userFolder = fileSystem != nullptr ? fileSystem->GetDirectory(kRootUser) : nullptr;
    if (userFolder == nullptr)
        return false;
    // The rename refuses to replace a read-only file.
    if (userFolder->HasFile(kUserPrefsFile))
        userFolder->SetFileAccess(kUserPrefsFile,
                                  FileSys_Directory::kAccessWritable | FileSys_Directory::kAccessReadable);
    MetaStream stream;
    if (!stream.Open(fileSystem->GetDirectoryPath(kRootUser) + kUserPrefsFile, MetaStream::eModeWrite))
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
    if (fileSystem == nullptr || fileSystem->GetDirectory(kRootUser) == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Error: there is no user folder to hold \"%s\"; the preferences are not saved\n", kUserPrefsFile);
        return false;
    }
    PropertySet set;
    set.SetKeyValue<bool>(Symbol("Windowed"), gbSpaceHeldAtStart, true);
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
    const String where = holder != nullptr ? GameEngine::GetDisplayPath(holder) : String("?");
    const char* problem = result == ReadResult::eNotOpened ? "cannot be opened" : "is damaged";
    FileSys_Directory* userFolder = fileSystem->GetDirectory(kRootUser);
    if (holder != nullptr && holder == userFolder) {
        if (!holder->ReplaceFile(kUserPrefsFile, kSetAsideFile)) {
            gbUserPrefsKept = true;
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

} // namespace

void GameEngine::SetSpaceHeldAtStart(bool held) {
    gbSpaceHeldAtStart = held;
}

bool GameEngine::WasSpaceHeldAtStart() {
    return gbSpaceHeldAtStart;
}

PropertySet* GameEngine::GetLoadedPrefs() {
    Handle<PropertySet>* prefs = GetPrefs();
    return prefs != nullptr ? prefs->GetObject() : nullptr;
}

bool GameEngine::LoadPrefs() {
    Application* app = Application::Get();
    if (app == nullptr)
        return true;
    FileSysBase* fileSystem = app->mpFileSystem.get();
    gbUserPrefsKept = false;

    if (!fileSystem->FileExists(kUserPrefsFile) || gbSpaceHeldAtStart)
        CreateUserPrefs();

    auto* gamePrefs = new PropertySet();
    if (gamePrefs == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error: no memory for the game preferences\n");
        return true;
    }
    // The user folder is first in the search list, so its file is the one read.
    if (FileSys_Directory* holder = fileSystem->FindDirectoryForFile(kUserPrefsFile)) {
        const ReadResult result = ReadUserPrefs(gamePrefs);
        if (result != ReadResult::eRead)
            RecoverUserPrefs(gamePrefs, result, holder);
    }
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
            if (gamePrefs != nullptr && !gamePrefs->IsParent(defaults, true) && gamePrefs->AddParent(defaults, false))
                ConsoleLog(ConsoleLevel::kMessage, nullptr, "Loaded preference defaults \"%s\"\n",
                           defaults.GetObjectName().c_str());
        }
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
    gMirrors = PrefMirrors();
    using M = PrefMirrors;
    prefs->AddKeyCallback<bool>(Symbol("Enable Subtitles"), &MirrorSubtitles);
    prefs->AddKeyCallback<float>(Symbol("Volume Master"), &MirrorFloat<&M::mVolumeMaster>);
    prefs->AddKeyCallback<float>(Symbol("Volume Voice"), &MirrorFloat<&M::mVolumeVoice>);
    prefs->AddKeyCallback<float>(Symbol("Volume Sound"), &MirrorFloat<&M::mVolumeSound>);
    prefs->AddKeyCallback<float>(Symbol("Volume Music"), &MirrorFloat<&M::mVolumeMusic>);
    prefs->AddKeyCallback<float>(Symbol("Volume Ambient"), &MirrorFloat<&M::mVolumeAmbient>);
    prefs->AddKeyCallback<float>(Symbol("Audio Mix Master"), &MirrorFloat<&M::mAudioMixMaster>);
    prefs->AddKeyCallback<float>(Symbol("Audio Mix Voice"), &MirrorFloat<&M::mAudioMixVoice>);
    prefs->AddKeyCallback<float>(Symbol("Audio Mix Sound"), &MirrorFloat<&M::mAudioMixSound>);
    prefs->AddKeyCallback<float>(Symbol("Audio Mix Music"), &MirrorFloat<&M::mAudioMixMusic>);
    prefs->AddKeyCallback<float>(Symbol("Audio Mix Ambient"), &MirrorFloat<&M::mAudioMixAmbient>);
    prefs->AddKeyCallback<String>(Symbol("Game Language Database"), &OnGameLanguageDatabase);
    prefs->AddKeyCallback<String>(Symbol("Game Language"), &OnGameLanguage);
    prefs->AddKeyCallback<bool>(Symbol("Enable Dialog System 2.0"), &OnEnableDialogSystem);
    prefs->AddKeyCallback<String>(Symbol("Game Language"), &OnDialogGameLanguage);
    prefs->AddKeyCallback<bool>(Symbol("Chore Agent Group Filter Includes Nonskeleton"), &MirrorChoreAgentGroupFilter);
    prefs->AddKeyCallback<Set<String>>(Symbol("Open Localizations"), &GameEngine::EnableLocalizations);
    prefs->AddKeyCallback<float>(Symbol("Quantize FPS"), &MirrorFloat<&M::mQuantizeFps>);
    prefs->AddKeyCallback<float>(Symbol("Quantize Noise"), &MirrorFloat<&M::mQuantizeNoise>);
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
    if (fileSystem == nullptr || !fileSystem->FileExists(kUserPrefsFile) || gbUserPrefsKept)
        return false;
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
    prefs->SetKeyValue<float>(Symbol("Usage Total Execution Time"), total + session, true);
}

const GameEngine::PrefMirrors& GameEngine::GetPrefMirrors() {
    return gMirrors;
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
