// The engine's small services: the flags word, storage access, the game's names, the user data
// and the shut-down callback's name.
#include "app/Application.h"
#include "app/EngineSteps.h"
#include "app/GameEngine.h"
#include "app/GameEngineState.h"
#include "app/GameWindow.h"
#include "app/Platform.h"
#include "core/String.h"
#include "platform/ProcessorInfo.h"
#include "resources/FileSysBase.h"
#include "resources/KRArchive.h"

#include <cstring>
#include <utility>

namespace {

// Copies as much of the text as the buffer holds with its terminator.
template <std::size_t N> void CopyName(char (&buffer)[N], const char* text) {
    if (text == nullptr)
        text = "";
    const std::size_t length = strnlen(text, N - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

// The path with '\' for '/', without a trailing separator, for comparing folder paths.
String FolderKey(const String& path) {
    String key = path;
    key.ToBackslashes();
    while (!key.empty() && key.back() == '\\')
        key.pop_back();
    return key;
}

} // namespace

void GameEngine::SetResetCode(uint32_t value, bool replace) {
    if (replace)
        EngineState().mFlags &= ~kResetReasonMask;
    EngineState().mFlags |= value;
}

uint32_t GameEngine::GetResetCode() {
    return EngineState().mFlags;
}

void GameEngine::SetResetUserBit(int32_t index, bool on) {
    if (index < 0 || index > 7)
        return;
    const uint32_t bit = 1u << (8 + index);
    EngineState().mFlags = on ? EngineState().mFlags | bit : EngineState().mFlags & ~bit;
}

bool GameEngine::GetResetUserBit(int32_t index) {
    if (index < 0 || index > 7)
        return false;
    return (EngineState().mFlags & (1u << (8 + index))) != 0;
}

void GameEngine::SetFlagsWord(uint32_t flags) {
    EngineState().mFlags = flags;
}

void GameEngine::ClearSubProject() {
    EngineState().mFlags &= ~kSubProjectMask;
}

void GameEngine::ClearResetUserBits() {
    EngineState().mFlags &= ~kResetUserBitsMask;
}

void GameEngine::SetSubProject(const String& name) {
    FileSysBase* fileSystem = FileSysBase::Get();
    FileSys_Directory* project = fileSystem != nullptr ? fileSystem->GetDirectory(FileSysBase::kRootProject) : nullptr;
    if (project == nullptr)
        return;
    const String wanted = FolderKey(project->GetPath() + name);
    uint32_t index = 0;
    for (String found = project->FindFirstDirectory("*"); !found.empty(); found = project->FindNextDirectory("*")) {
        ++index;
        if (FolderKey(found).EqualsNoCase(wanted)) {
            // Four bits: a later folder wraps within them rather than reach the reset reason.
            EngineState().mFlags = (EngineState().mFlags & ~kSubProjectMask) | (index & kSubProjectMask);
            break;
        }
    }
    project->EndFind();
}

void GameEngine::EnterStorageAccess(bool enter) {
    Platform* platform = GetPlatform();
    if (enter) {
        if (++EngineState().mStorageAccessCount == 1 && platform != nullptr)
            platform->SetStorageAccessActive(true);
    } else {
        if (--EngineState().mStorageAccessCount == 0 && platform != nullptr)
            platform->SetStorageAccessActive(false);
    }
}

int32_t GameEngine::GetStorageAccessCount() {
    return EngineState().mStorageAccessCount;
}

void GameEngine::SetGameName(const char* name) {
    CopyName(EngineState().mGameName, name);
    // The player sees the game's name on its window.
    if (auto* window = dynamic_cast<GameWindow_PC*>(GameWindow::Get()))
        window->UpdateTitle();
}

const char* GameEngine::GetGameName() {
    return EngineState().mGameName;
}

void GameEngine::SetFriendlyName(const char* name) {
    CopyName(EngineState().mFriendlyName, name);
}

const char* GameEngine::GetFriendlyName() {
    return EngineState().mFriendlyName[0] != '\0' ? EngineState().mFriendlyName : EngineState().mGameName;
}

void GameEngine::SetSaveDataGameName(const char* name) {
    CopyName(EngineState().mSaveDataGameName, name);
}

const char* GameEngine::GetSaveDataGameName() {
    return EngineState().mSaveDataGameName[0] != '\0' ? EngineState().mSaveDataGameName : GetFriendlyName();
}

void GameEngine::ResetServices() {
    GameEngineState& state = EngineState();
    state.mFlags = kInitialFlags;
    state.mStorageAccessCount = 0;
    CopyName(state.mGameName, "");
    CopyName(state.mFriendlyName, "");
    CopyName(state.mSaveDataGameName, "");
    CopyName(state.mSaveDataComment, "by Quillfen");
}

void GameEngine::SetSaveDataComment(const char* comment) {
    CopyName(EngineState().mSaveDataComment, comment);
}

const char* GameEngine::GetSaveDataComment() {
    return EngineState().mSaveDataComment;
}

const char* GameEngine::GetProjectName() {
    return "";
}

bool GameEngine::IsUserDataInArchive() {
    return false;
}

KRArchive* GameEngine::GetUserDataArchive() {
    FileSysBase* fileSystem = FileSysBase::Get();
    FileSys_Directory* user = fileSystem != nullptr ? fileSystem->GetDirectory(FileSysBase::kRootUser) : nullptr;
    if (user == nullptr)
        return nullptr;
    const Set<String> paths = user->GetChildPaths();
    if (paths.empty())
        return nullptr;
    for (int i = 0; i < user->GetChildCount(); ++i) {
        FileSys_Directory* child = user->GetChild(i);
        if (child->GetPath() == *paths.begin())
            return dynamic_cast<KRArchive*>(child);
    }
    return nullptr;
}

void GameEngine::AddRootDirectory(std::unique_ptr<FileSys_Directory> directory) {
    if (Application* app = Application::Get())
        app->AddMountedRoot(std::move(directory));
}

int32_t GameEngine::GetArchiveHeaderValue() {
    return 0;
}

int32_t GameEngine::GetNumberOfProcessors() {
    return ProcessorInfo::GetProcessorCount();
}

bool GameEngine::IsRunningFromPack() {
    Platform* platform = GetPlatform();
    return platform != nullptr && platform->IsRunningFromPack();
}

void GameEngine::CallShutdownCallback() {
    RunEngineStep(eEngineStepCallShutdownCallback);
}
