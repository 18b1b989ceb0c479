#include "app/GameEngine.h"

#include "app/AppHooks.h"
#include "app/Application.h"
#include "app/ConsoleLineWriter.h"
#include "app/GameLogicProps.h"
#include "app/Platform.h"
#include "core/Console.h"
#include "core/GameEngineCore.h"
#include "files/FileInterface.h"
#include "files/FileWin32.h"
#include "platform/WindowSystem.h"
#include "platform/WindowsConstants.h"
#include "platform/WindowsError.h"
#include "resources/DirectoryWin32.h"
#include "resources/DirectoryZip.h"
#include "resources/FileSysBase.h"
#include "resources/HandleObjectInfo.h"
#include "resources/KRArchive.h"

#include <memory>
#include <string>

namespace {

std::unique_ptr<Application> gpOwnedApplication;

// A boot script is a few kilobytes; a size far beyond any script is a wrong file, not
// something to allocate for.
constexpr std::uint32_t kMaxBootScriptSize = 16u * 1024u * 1024u;

// Why the boot script that a directory holds did not open; code is what the open recorded.
std::string WhyNotOpened(FileSys_Directory* holder, std::uint32_t code) {
    if (dynamic_cast<DirectoryZip*>(holder) != nullptr)
        return "its entry in the zip file is damaged";
    if (dynamic_cast<KRArchive*>(holder) != nullptr)
        return "the archive cannot read it";
    const String folder = holder->FindFirstDirectory(GameEngine::kBootScriptName);
    holder->EndFind();
    if (!folder.empty())
        return "it is a folder";
    if (code == WindowsError::kErrorAccessDenied)
        return "permission denied";
    const std::string reason = FileWin32::GetRefusalReason(code);
    return reason.empty() ? WindowsError::GetText(code) : reason;
}

} // namespace

int GameEngine::Main(const StartupOptions& options) {
    int exitCode = kExitFailed;
    if (Initialize(options)) {
        if (!options.mCommandLine.empty())
            ConsoleLog(0, nullptr, "The start-up command \"%s\" waits for the engine cycle: it was not run\n",
                       options.mCommandLine.c_str());
        String script;
        if (ReadBootScript(&script)) {
            ConsoleLog(0, nullptr, "Running scripts is not built yet: \"%s\" was read but not run\n", kBootScriptName);
            exitCode = kExitBooted;
        }
    }
    Shutdown();
    return exitCode;
}

bool GameEngine::Initialize(const StartupOptions& options) {
    if (Application::Get() != nullptr)
        return true;
    // Space held while the game starts asks for fresh, windowed preferences.
    SetSpaceHeldAtStart((WindowSystem::Get().GetAsyncKeyState(Win32::kVkSpace) & 0x8000) != 0);
    gpOwnedApplication = std::make_unique<Application>();
    Application* app = gpOwnedApplication.get();
    app->SetLogLevel(options.mbVerbose ? ConsoleLineWriter::kVerboseMaxLevel : ConsoleLineWriter::kDefaultMaxLevel);
    GameEngineCore::InitMainThread();

    // The main preferences: a runtime set that receives every value set while the game runs
    // and is never written itself (its values reach the disk through the game preferences).
    auto* prefs = new PropertySet();
    if (prefs == nullptr) {
        ConsoleLog(0, nullptr, "Error: no memory for the main preferences\n");
        return false;
    }
    app->mPrefs = app->mpObjCache->AddCachedObject<PropertySet>("prefs.prop", prefs);
    HandleObjectInfo* record = app->mPrefs.GetObjectInfo();
    if (record == nullptr || record->GetObject() != prefs) {
        // Not taken by the cache: still ours.
        delete prefs;
        ConsoleLog(0, nullptr, "Error: the main preferences cannot be cached\n");
        return false;
    }
    record->SetPersistent(true);
    prefs->mPropertyFlags.Set(PropertySet::kFlagNotSerializable);

    // Every type, so files naming one by hash or extension find it.
    void (*registerEngineTypes)() = GetAppHooks().mpRegisterEngineTypes;
    if (registerEngineTypes == nullptr) {
        ConsoleLog(0, nullptr, "Error: start-up installed no type registration; the engine cannot start\n");
        return false;
    }
    registerEngineTypes();
    if (!options.mbHeadless)
        ConsoleLog(0, nullptr, "There is no game window yet: running headless\n");

    // The platform and its job workers before mounting: an archive binds to the manager there
    // is when it opens.
    Platform::Create(options.mDataFolder);
    KRArchive::SetJobManager(GetPlatform()->GetJobManager());
    if (!MountGameData(options.mDataFolder))
        return false;
    MountUserDirectory();
    if (!LoadPrefs())
        return false;
    RecordStartupUsage();
    ApplyPrefs();
    InitGameLogicProps();
    // The start-up's usage statistics reach "prefs.prop" at once.
    app->mPrefs.QuickSave();
    return true;
}

void GameEngine::Shutdown() {
    if (gpOwnedApplication == nullptr) {
        Platform::Destroy();
        return;
    }
    Application* app = gpOwnedApplication.get();
    if (!IsRestartRequested() && GetLoadedPrefs() != nullptr) {
        RecordShutdownUsage();
        app->mPrefs.QuickSave();
    }
    PropertySet::UpdateModifiedSets();
    ReleaseGameLogicProps();
    ResetTimedTextPrefs();
    SaveGamePrefs();
    gpOwnedApplication.reset();
    // Archives went with the application; reads inflate on the calling thread from now on.
    KRArchive::SetJobManager(nullptr);
    Platform::Destroy();
}

bool GameEngine::ReadBootScript(String* text) {
    FileSysBase* fileSystem = FileSysBase::Get();
    FileSys_Directory* holder = fileSystem != nullptr ? fileSystem->FindDirectoryForFile(kBootScriptName) : nullptr;
    if (holder == nullptr) {
        ConsoleLog(0, nullptr, "Error: no mounted folder, archive or zip file holds \"%s\"; there is nothing to boot\n",
                   kBootScriptName);
        return false;
    }
    const String where = GetDisplayPath(holder);
    WindowsError::SetLast(WindowsError::kErrorSuccess);
    FileInterface* file = fileSystem->OpenFile(kBootScriptName, FileInterface::kModeRead);
    if (file == nullptr) {
        const std::string reason = WhyNotOpened(holder, WindowsError::GetLast());
        ConsoleLog(0, nullptr, "Error: \"%s\" in %s cannot be opened: %s; there is nothing to boot\n", kBootScriptName,
                   where.c_str(), reason.c_str());
        return false;
    }
    const std::uint32_t size = file->GetSize();
    if (size > kMaxBootScriptSize) {
        FileSysBase::CloseFileGlobal(file);
        ConsoleLog(0, nullptr, "Error: \"%s\" in %s is %u bytes, more than any script can be\n", kBootScriptName,
                   where.c_str(), size);
        return false;
    }
    text->assign(size, '\0');
    const std::uint32_t read = size == 0 ? 0 : file->Read(text->data(), size);
    FileSysBase::CloseFileGlobal(file);
    if (read != size) {
        text->clear();
        ConsoleLog(0, nullptr, "Error: \"%s\" in %s could not be read (%u of %u bytes)%s\n", kBootScriptName,
                   where.c_str(), read, size,
                   dynamic_cast<DirectoryZip*>(holder) != nullptr ? ": its entry in the zip file is damaged" : "");
        return false;
    }
    ConsoleLog(0, nullptr, "Found \"%s\" (%u bytes) in %s\n", kBootScriptName, size, where.c_str());
    return true;
}

String GameEngine::GetDisplayPath(FileSys_Directory* directory) {
    String path = directory->GetPath();
    String shown;
    for (char c : path) {
        if (c == '\\')
            c = '/';
        if (c != '/' || shown.empty() || shown.back() != '/')
            shown += c;
    }
    // An archive or zip file is a file: no separator after its name.
    if (dynamic_cast<DirectoryWin32*>(directory) == nullptr && shown.size() > 1 && shown.back() == '/')
        shown.pop_back();
    return shown;
}

Handle<PropertySet>* GameEngine::GetPrefs() {
    Application* app = Application::Get();
    return app != nullptr ? &app->mPrefs : nullptr;
}

Handle<PropertySet>* GameEngine::GetGamePrefs() {
    Application* app = Application::Get();
    return app != nullptr ? &app->mGamePrefs : nullptr;
}
