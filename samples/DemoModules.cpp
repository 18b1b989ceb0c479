// The agent-module files of the sample: those whose writers the engine has are written by them
// into a scratch game folder and read back; the others hold the keys their modules read.
#include "DemoFiles.h"

#include "animation/Skeleton.h"
#include "app/GameCursor.h"
#include "dialog/DialogModule.h"
#include "language/TextModule.h"
#include "media/MoviePlayer.h"
#include "mesh/RenderObject_Mesh.h"
#include "motion/Footsteps.h"
#include "motion/NavCam.h"
#include "motion/PathTo.h"
#include "motion/WalkAnimator.h"
#include "propertyset/PropertySet.h"
#include "resources/DirectoryWin32.h"
#include "resources/FileSysBase.h"
#include "resources/ObjCacheMgr.h"
#include "scene/LightInstance.h"
#include "scene/Rollover.h"
#include "scene/Selectable.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/ObjectStreams.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

constexpr const char* kModuleFolder = "Properties/Modules/";

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A module file of keys set here, flagged as a file's set.
template <class Fill> DemoFile ModuleFile(const char* name, Fill fill) {
    return {std::string(kModuleFolder) + name, StoredFileBytes<PropertySet>([&](PropertySet& set) {
                fill(set);
                set.mPropertyFlags.Set(PropertySet::kFlagLoadedFromFile);
            })};
}

} // namespace

DemoFiles EngineModuleFiles() {
    DemoFiles files;
    // The writers put their files below the game data root: a scratch folder here.
    char pattern[] = "/tmp/make_demo.XXXXXX";
    const char* scratch = mkdtemp(pattern);
    if (scratch == nullptr)
        return files;
    const std::filesystem::path folder(scratch);
    {
        ConsoleRecorder quiet; // the writers name what they wrote
        FileSysBase fileSystem;
        ObjCacheMgr cache;
        DirectoryWin32 data(String((folder.string() + "/").c_str()), true);
        fileSystem.SetDirectory(FileSysBase::kRootGameData, &data);
        fileSystem.AddDirectory(&data, true);
        const struct {
            const char* mpName;
            bool (*mpWrite)();
        } writers[] = {
            {RenderObject_Mesh::kModuleFile, &RenderObject_Mesh::WriteModuleProperties},
            {MoviePlayer::kModuleFile, &MoviePlayer::WriteModuleProperties},
            {"module_path_to.prop", &PathTo::WriteModuleProperties},
            {"module_walk_animator.prop", &WalkAnimator::WriteModuleProperties},
            {NavCam::kModuleFile, &NavCam::WriteModuleProperties},
            {"module_footsteps.prop", &FootSteps::WriteModuleProperties},
            {"module_text.prop", &TextModule::WriteDefaults},
            {"module_dialog.prop", &DialogModule::WriteModuleProperties},
        };
        for (const auto& writer : writers) {
            const std::string name = std::string(kModuleFolder) + writer.mpName;
            const std::string bytes = writer.mpWrite() ? ReadWhole(folder / name) : std::string();
            files.emplace_back(name, bytes);
        }
        fileSystem.RemoveDirectoryA(&data);
        fileSystem.SetDirectory(FileSysBase::kRootGameData, nullptr);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);

    // The modules whose key tables the engine keeps without a writer of its own.
    files.push_back(
        ModuleFile(LightInstance::kModuleFile, [](PropertySet& set) { LightInstance::AddModuleKeys(set); }));
    files.push_back(ModuleFile("module_rollover.prop", [](PropertySet& set) { Rollover::AddModuleKeys(set); }));
    files.push_back(ModuleFile(NavCam::kCameraModuleFile, [](PropertySet& set) {
        set.SetKeyValue(Symbol("Field of View"), 50.0f, true);
        set.SetKeyValue(Symbol("Clip Plane - Near"), 0.1f, true);
        set.SetKeyValue(Symbol("Clip Plane - Far"), 100.0f, true);
        set.SetKeyValue(Symbol("Cull Objects"), true, true);
    }));
    files.push_back(ModuleFile("module_selectable.prop", [](PropertySet& set) {
        set.SetKeyValue(Symbol(Selectable::kExtentsMinKey), Vector3(-0.5f, 0.0f, -0.5f), true);
        set.SetKeyValue(Symbol(Selectable::kExtentsMaxKey), Vector3(0.5f, 1.0f, 0.5f), true);
        set.SetKeyValue(Symbol(Selectable::kGameSelectableKey), true, true);
    }));
    // The scene module: a scene's own agent is its module's agent, so that the keys the scene
    // file gives it (time scale, reverb) reach the scene. No reverb key here: a scene that names
    // none, like the overlay, leaves the room's reverb as it is.
    files.push_back(ModuleFile("module_scene.prop",
                               [](PropertySet& set) { set.SetKeyValue(Symbol("Scene Time Scale"), 1.0f, true); }));
    files.push_back(ModuleFile("module_skeleton.prop", [](PropertySet& set) {
        set.SetKeyValue(Symbol("Skeleton File"), Handle<Skeleton>(), true);
    }));
    files.push_back(ModuleFile(kCursorModuleFile, [](PropertySet& set) {
        set.SetKeyValue(Symbol("Cursor Size"), 24.0f, true);
        set.SetKeyValue(Symbol("Cursor Offset X"), 1.0f, true);
        set.SetKeyValue(Symbol("Cursor Offset Y"), 1.0f, true);
        set.SetKeyValue(Symbol("Cursor Color"), Color(1.0f, 1.0f, 1.0f, 1.0f), true);
    }));
    return files;
}
