// The agent modules' property files, written at tool time (quillfen --write-module-files). The
// writers belong to many libraries, so their list lives here, in the module-file writer's order.
#include "modulefiles/ModuleFiles.h"

#include "app/DefaultPropertyFile.h"
#include "app/GameCursor.h"
#include "core/Console.h"
#include "dialog/DialogModule.h"
#include "dlg/data/DlgPropertyFiles.h"
#include "language/DialogUI.h"
#include "language/TextModule.h"
#include "media/MoviePlayer.h"
#include "mesh/D3DMesh.h"
#include "mesh/RenderObject_Mesh.h"
#include "meta/ColorType.h"
#include "meta/IntrinsicTypes.h"
#include "motion/Footsteps.h"
#include "motion/InverseKinematics.h"
#include "motion/InverseKinematicsAttach.h"
#include "motion/NavCam.h"
#include "motion/PathTo.h"
#include "motion/Procedural_LookAt.h"
#include "motion/WalkAnimator.h"
#include "propertyset/PropertySet.h"
#include "render/Z4Texture.h"
#include "resources/FileSysBase.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/LightInstance.h"
#include "scene/RenderObject_Viewport.h"
#include "scene/Rollover.h"
#include "scene/Selectable.h"
#include "scene/Trigger.h"

#include <algorithm>
#include <vector>

namespace {

using FileWriter = bool (*)();

template <void (*kKeys)(PropertySet&)> void WithModuleFlag(PropertySet& set) {
    kKeys(set);
    set.mPropertyFlags.Set(PropertySet::kFlagLoadedFromFile);
}

void NoKeys(PropertySet&) {}

void RolloverKeys(PropertySet& set) {
    Rollover::AddModuleKeys(set);
    // The mesh handle's type belongs to the meshes, above the scenes.
    set.SetKeyValue(Symbol("Rollover Mesh"), Handle<D3DMesh>(), true);
}

void CursorKeys(PropertySet& set) {
    set.SetKeyValue(Symbol(kCursorSizeKey), 32.0f, true);
    set.SetKeyValue(Symbol(kCursorOffsetXKey), 0.0f, true);
    set.SetKeyValue(Symbol(kCursorOffsetYKey), 0.0f, true);
    set.SetKeyValue(Symbol(kCursorColorKey), Color(1.0f, 1.0f, 1.0f, 1.0f), true);
    set.SetKeyValue(Symbol(kCursorTextureKey), Handle<Z4Texture>(), true);
}

template <AgentModule kKind, void (*kFill)(PropertySet&)> bool WriteKind() {
    return WriteDefaultPropertyFile(FileSysBase::kRootGameData, "game data folder", String(kModulePropertyFolder),
                                    GetAgentModuleInfo(kKind).mpFileName, kFill);
}

// The writer of each kind with a write position. The style, lip-sync and after-effect files
// hold no key: their modules read none of their own.
FileWriter KindWriter(AgentModule kind) {
    switch (kind) {
    case eModuleLight:
        return &WriteKind<eModuleLight, &WithModuleFlag<&LightInstance::AddModuleKeys>>;
    case eModuleCamera:
        return &WriteKind<eModuleCamera, &WithModuleFlag<&Camera::AddModuleKeys>>;
    case eModuleSelectable:
        return &WriteKind<eModuleSelectable, &WithModuleFlag<&Selectable::AddModuleKeys>>;
    case eModuleRenderable:
        return &RenderObject_Mesh::WriteModuleProperties;
    case eModuleText:
        return &TextModule::WriteDefaults;
    case eModuleRollover:
        return &WriteKind<eModuleRollover, &WithModuleFlag<&RolloverKeys>>;
    case eModuleTrigger:
        return &WriteKind<eModuleTrigger, &WithModuleFlag<&Trigger::AddModuleKeys>>;
    case eModuleDialogChoice:
        return &DialogUI::WriteChoiceModuleProperties;
    case eModuleDialog:
        return &DialogModule::WriteModuleProperties;
    case eModuleDlgChoicePresentation:
        return &WriteChoicePresentationModuleDefaults;
    case eModuleWalkAnimator:
        return &WalkAnimator::WriteModuleProperties;
    case eModulePathTo:
        return &PathTo::WriteModuleProperties;
    case eModuleNavCam:
        return &NavCam::WriteModuleProperties;
    case eModuleFootsteps:
        return &FootSteps::WriteModuleProperties;
    case eModuleCursor:
        return &WriteKind<eModuleCursor, &WithModuleFlag<&CursorKeys>>;
    case eModuleStyle:
        return &WriteKind<eModuleStyle, &WithModuleFlag<&NoKeys>>;
    case eModuleLipSync:
        return &WriteKind<eModuleLipSync, &WithModuleFlag<&NoKeys>>;
    case eModuleMoviePlayer:
        return &MoviePlayer::WriteModuleProperties;
    case eModuleAfterEffect:
        return &WriteKind<eModuleAfterEffect, &WithModuleFlag<&NoKeys>>;
    case eModuleViewport:
        return &WriteKind<eModuleViewport, &WithModuleFlag<&RenderObject_Viewport::AddModuleKeys>>;
    default:
        return nullptr;
    }
}

bool WriteNullFile() {
    return WriteDefaultPropertyFile(FileSysBase::kRootGameData, "game data folder", String(kModulePropertyFolder),
                                    kNullModuleFile, &NoKeys);
}

struct ModuleFile {
    const char* mpFileName;
    FileWriter mpWrite;
};

// Every file in writing order: the empty set first, the kinds by their write positions, then
// the procedural animations' files, which keep the same folder.
std::vector<ModuleFile> ModuleFilesInOrder() {
    std::vector<ModuleFile> files{{kNullModuleFile, &WriteNullFile}};
    for (int position = 1; position < eModuleCount; ++position) {
        for (int kind = 0; kind < eModuleCount; ++kind) {
            const AgentModuleInfo& info = GetAgentModuleInfo(static_cast<AgentModule>(kind));
            if (info.mWritePosition == position)
                files.push_back({info.mpFileName, KindWriter(static_cast<AgentModule>(kind))});
        }
    }
    files.push_back({"module_procedual_look_at.prop", &Procedural_LookAt::WriteModuleProperties});
    files.push_back({"module_inversekinematics.prop", &InverseKinematics::WriteModuleProperties});
    files.push_back({"module_inversekinematicsattach.prop", &InverseKinematicsAttach::WriteModuleProperties});
    return files;
}

} // namespace

bool WriteModulePropertyFiles() {
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem == nullptr || fileSystem->GetDirectory(FileSysBase::kRootGameData) == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error: there is no game data folder to write module files into\n");
        return false;
    }
    int written = 0;
    int kept = 0;
    bool ok = true;
    for (const ModuleFile& file : ModuleFilesInOrder()) {
        // A file of that name anywhere in the game (an archive, another folder) is the game's
        // own, maybe edited: a second one would hide it or be hidden by it.
        if (fileSystem->FileExists(String(file.mpFileName))) {
            ++kept;
            continue;
        }
        if (file.mpWrite != nullptr && file.mpWrite())
            ++written;
        else
            ok = false;
    }
    String folder = fileSystem->GetDirectoryPath(FileSysBase::kRootGameData) + kModulePropertyFolder;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    ConsoleLog(ConsoleLevel::kMessage, nullptr, "Wrote %d module files into \"%s\"; kept %d the game has\n", written,
               folder.c_str(), kept);
    return ok;
}
