#include "app/GameEngine.h"

#include "app/Application.h"
#include "core/Console.h"
#include "core/GameEngineCore.h"
#include "files/FileInterface.h"
#include "resources/DirectoryZip.h"
#include "resources/FileSysBase.h"
#include "resources/HandleObjectInfo.h"
#include "resources/KRArchive.h"

#include <memory>

namespace {

std::unique_ptr<Application> gpOwnedApplication;

// A boot script is a few kilobytes; a size far beyond any script is a wrong file, not
// something to allocate for.
constexpr std::uint32_t kMaxBootScriptSize = 16u * 1024u * 1024u;

} // namespace

int GameEngine::Main(const StartupOptions& options) {
    int exitCode = kExitFailed;
    if (Initialize(options)) {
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
    gpOwnedApplication = std::make_unique<Application>();
    Application* app = gpOwnedApplication.get();
    GameEngineCore::InitMainThread();

    // The main preferences: a runtime set that receives every value set while the game runs
    // and is never written itself (its values reach the disk through the game preferences).
    auto* prefs = new PropertySet();
    if (prefs == nullptr) {
        ConsoleLog(0, nullptr, "Error: no memory for the main preferences\n");
        return false;
    }
    app->mPrefs = app->mpObjCache->AddCachedObject<PropertySet>("prefs.prop", prefs);
    if (HandleObjectInfo* record = app->mPrefs.GetObjectInfo())
        record->SetPersistent(true);
    prefs->mPropertyFlags.Set(PropertySet::kFlagNotSerializable);

    RegisterAvailableTypes();
    if (!options.mbHeadless)
        ConsoleLog(1, nullptr, "There is no game window yet: running headless\n");

    // The job workers before mounting: an archive binds to the manager there is when it opens.
    app->mpJobManager = std::make_unique<JobManager_Async>();
    KRArchive::SetJobManager(app->mpJobManager.get());

    KRArchive::InstallMounter();
    DirectoryZip::InstallMounter();
    if (!MountGameData(options.mDataFolder))
        return false;
    if (!LoadPrefs())
        return false;
    ApplyPrefs();
    return true;
}

void GameEngine::Shutdown() {
    if (gpOwnedApplication == nullptr)
        return;
    PropertySet::UpdateModifiedSets();
    gpOwnedApplication.reset();
}

bool GameEngine::ReadBootScript(String* text) {
    FileSysBase* fileSystem = FileSysBase::Get();
    FileInterface* file =
        fileSystem != nullptr ? fileSystem->OpenFile(kBootScriptName, FileInterface::kModeRead) : nullptr;
    if (file == nullptr) {
        ConsoleLog(0, nullptr, "Error: no mounted folder, archive or zip file holds \"%s\"; there is nothing to boot\n",
                   kBootScriptName);
        return false;
    }
    // A successful open makes the file's directory current.
    const String where = fileSystem->GetCurrentDirectoryPath();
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
        ConsoleLog(0, nullptr, "Error: \"%s\" in %s could not be read (%u of %u bytes)\n", kBootScriptName,
                   where.c_str(), read, size);
        return false;
    }
    ConsoleLog(0, nullptr, "Found \"%s\" (%u bytes) in %s\n", kBootScriptName, size, where.c_str());
    return true;
}

Handle<PropertySet>* GameEngine::GetPrefs() {
    Application* app = Application::Get();
    return app != nullptr ? &app->mPrefs : nullptr;
}

Handle<PropertySet>* GameEngine::GetGamePrefs() {
    Application* app = Application::Get();
    return app != nullptr ? &app->mGamePrefs : nullptr;
}
