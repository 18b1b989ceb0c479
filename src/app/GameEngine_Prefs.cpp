// The preference chain: main preferences <- game preferences <- the "prefs_*" default files.
#include "app/Application.h"
#include "app/GameEngine.h"
#include "core/Console.h"
#include "core/Symbol.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/PlatformPath.h"
#include "resources/FileSysBase.h"
#include "resources/HandleObjectInfo.h"

#include <vector>

namespace {

constexpr const char* kUserPrefsFile = "prefs.prop";
constexpr const char* kGamePrefsName = "game_prefs.prop";
constexpr const char* kDefaultsMarker = "prefs_gamewindow.prop";
constexpr const char* kDefaultsPattern = "prefs_*";

// Reads the user's preference file into the set; a damaged file leaves it empty.
void ReadUserPrefs(PropertySet* set) {
    MetaStream stream;
    if (!stream.Open(kUserPrefsFile, MetaStream::eModeRead)) {
        ConsoleLog(0, nullptr, "Error: \"%s\" cannot be opened; the game preferences start empty\n", kUserPrefsFile);
        return;
    }
    const MetaOpResult result = Meta::PerformSerialize(set, GetMetaClassDescription<PropertySet>(), nullptr, stream);
    if (result == eMetaOp_Fail || stream.HasFailed()) {
        set->Clear();
        ConsoleLog(0, nullptr, "Error: \"%s\" is damaged; the game preferences start empty\n", kUserPrefsFile);
    }
}

} // namespace

bool GameEngine::LoadPrefs() {
    Application* app = Application::Get();
    if (app == nullptr)
        return true;
    FileSysBase* fileSystem = app->mpFileSystem.get();

    auto* gamePrefs = new PropertySet();
    if (gamePrefs == nullptr) {
        ConsoleLog(0, nullptr, "Error: no memory for the game preferences\n");
        return true;
    }
    // The user's own file is made and written back once there is a user folder to hold it.
    if (fileSystem->FileExists(kUserPrefsFile))
        ReadUserPrefs(gamePrefs);
    else
        ConsoleLog(0, nullptr, "No \"%s\" found: the game preferences start empty\n", kUserPrefsFile);
    app->mGamePrefs = app->mpObjCache->AddCachedObject<PropertySet>(kGamePrefsName, gamePrefs);
    HandleObjectInfo* record = app->mGamePrefs.GetObjectInfo();
    if (record == nullptr || record->GetObject() != gamePrefs) {
        // Not taken by the cache (a file read above named it first): still ours. The game
        // preferences are whatever the cache holds under the name.
        delete gamePrefs;
        ConsoleLog(0, nullptr, "Error: \"%s\" is cached already; the preferences read from \"%s\" are dropped\n",
                   kGamePrefsName, kUserPrefsFile);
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
                ConsoleLog(0, nullptr, "Error: the preference file \"%s\" cannot be loaded\n", name.c_str());
                continue;
            }
            if (gamePrefs != nullptr && !gamePrefs->IsParent(defaults, true) && gamePrefs->AddParent(defaults, false))
                ConsoleLog(0, nullptr, "Loaded preference defaults \"%s\"\n", defaults.GetObjectName().c_str());
        }
    }

    if (PropertySet* prefs = app->mPrefs.GetObject())
        prefs->AddParent(app->mGamePrefs, false);
    return true;
}

void GameEngine::ApplyPrefs() {
    Handle<PropertySet>* handle = GetPrefs();
    PropertySet* prefs = handle != nullptr ? handle->GetObject() : nullptr;
    if (prefs == nullptr)
        return;
    prefs->AddKeyCallback<Set<String>>(Symbol("Open Localizations"), &GameEngine::EnableLocalizations);
    prefs->CallAllCallbacks();
}
