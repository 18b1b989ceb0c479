// The property files of the agent modules as a tool run writes them (the engine started with a
// tool's work, as quillfen --write-module-files starts it), and the default property sets of the
// classic dialog's element kinds that every engine start makes.
#include "modulefiles/ModuleFiles.h"
#include "app/GameCursor.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogResource.h"
#include "mesh/D3DMesh.h"
#include "meta/ColorType.h"
#include "meta/MathTypes.h"
#include "meta/MetaStream.h"
#include "propertyset/PropertySet.h"
#include "render/Z4Texture.h"
#include "resources/ObjCacheMgr.h"
#include "startup/Startup.h"
#include "testsupport/EngineCycleFixture.h"
#include "testsupport/ModuleKeyChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// In writing order.
const char* const kModuleFiles[] = {
    "module_null.prop",
    "module_light.prop",
    "module_camera.prop",
    "module_selectable.prop",
    "module_renderable.prop",
    "module_text.prop",
    "module_rollover.prop",
    "module_trigger.prop",
    "module_dialog_choice.prop",
    "module_dialog.prop",
    "module_dlg_choice_presentation.prop",
    "module_walk_animator.prop",
    "module_path_to.prop",
    "module_nav_cam.prop",
    "module_footsteps.prop",
    "module_cursor.prop",
    "module_style.prop",
    "module_lipsync.prop",
    "module_movieplayer.prop",
    "module_after_effect.prop",
    "module_viewport.prop",
    "module_procedual_look_at.prop",
    "module_inversekinematics.prop",
    "module_inversekinematicsattach.prop",
};

class ModuleFilesTest : public EngineCycleFixture {
protected:
    void InstallStartup() override { Startup::InstallAll(); }

    StartupOptions ToolOptions() const {
        StartupOptions options = Options();
        options.mpToolRun = &WriteModulePropertyFiles;
        return options;
    }
    std::string ModulePath(const char* name) const { return DataPath() + "/Properties/Modules/" + name; }
    static std::string Bytes(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

    // Through the engine's own stream: the engine must be started.
    static std::unique_ptr<PropertySet> Read(const std::string& path) {
        auto set = std::make_unique<PropertySet>();
        MetaStream stream;
        EXPECT_TRUE(stream.Open(String(path.c_str()), MetaStream::eModeRead)) << path;
        EXPECT_NE(Meta::PerformSerialize(set.get(), GetMetaClassDescription<PropertySet>(), nullptr, stream),
                  eMetaOp_Fail);
        return set;
    }
};

TEST_F(ModuleFilesTest, TheToolRunWritesEveryModuleFileWithItsDefaults) {
    ASSERT_EQ(GameEngine::Main(ToolOptions()), GameEngine::kExitQuit) << mLog;
    for (const char* name : kModuleFiles)
        EXPECT_TRUE(std::filesystem::is_regular_file(ModulePath(name))) << name;
    EXPECT_TRUE(Logged("Wrote 24 module files into \"" + DataPath() + "/Properties/Modules/\"; kept 0 the game has"))
        << mLog;
    // A tool run boots no script and leaves no engine behind.
    EXPECT_FALSE(Logged("_boot.lua")) << mLog;
    EXPECT_EQ(Application::Get(), nullptr);

    Start();
    const struct {
        const char* mName;
        std::vector<KeyCheck> mChecks;
        bool mbModuleFlag;
    } files[] = {
        {"module_null.prop", {}, false},
        {"module_camera.prop",
         {KeyEquals("Field of View", 60.0f),
          KeyEquals("Clip Plane - Near", 0.01f),
          KeyEquals("Clip Plane - Far", 200.0f),
          KeyEquals("Camera Push", false),
          KeyEquals("Cull Objects", true),
          KeyEquals("Depth Of Field Enabled", false),
          KeyEquals("Depth Of Field - Near", 2.0f),
          KeyEquals("Depth Of Field - Far", 4.0f),
          KeyEquals("Depth Of Field Fall Off - Near", 1.0f),
          KeyEquals("Depth Of Field Fall Off - Far", 4.0f),
          KeyEquals("Exclude from Auto Director", false),
          KeyEquals("FX Color Enabled", false),
          KeyEquals("FX Color Tint", Color(1.0f, 0.0f, 0.0f, 1.0f)),
          KeyEquals("FX Color Opacity", 0.5f),
          KeyEquals("FX Levels Enabled", false),
          KeyEquals("FX Levels Black Point", 0.0f),
          KeyEquals("FX Levels White Point", 1.0f),
          KeyEquals("FX Levels Intensity", 1.0f),
          KeyEquals("FX Levels Saturation R", 1.0f),
          KeyEquals("FX Levels Saturation G", 1.0f),
          KeyEquals("FX Levels Saturation B", 1.0f),
          KeyEquals("FX Levels Saturation RGB", 1.0f)},
         true},
        {"module_selectable.prop",
         {KeyEquals("Extents Min", Vector3(-0.5f, -0.5f, -0.5f)), KeyEquals("Extents Max", Vector3(0.5f, 0.5f, 0.5f)),
          KeyEquals("Game Selectable", true), KeyEquals("Selection Color", Color(1.0f, 1.0f, 0.0f, 1.0f))},
         true},
        // The selectable file is its parent; four of its keys are the trigger's own.
        {"module_trigger.prop",
         {KeyEquals("Game Selectable", false), KeyEquals("Selection Color", Color(1.0f, 0.25f, 0.25f, 1.0f)),
          KeyEquals("Extents Min", Vector3(-0.5f, 0.0f, -0.5f)), KeyEquals("Extents Max", Vector3(0.5f, 0.25f, 0.5f)),
          KeyEquals("Trigger Entered Callback", String()), KeyEquals("Trigger Exited Callback", String()),
          KeyEquals("Trigger Target Name", String()), KeyEquals("Trigger Enabled", true)},
         true},
        {"module_rollover.prop",
         {KeyIs<Handle<PropertySet>>("Rollover Cursor Props", [](const auto& h) { return h.IsEmpty(); }),
          KeyIs<Handle<D3DMesh>>("Rollover Mesh", [](const auto& h) { return h.IsEmpty(); }),
          KeyEquals("Rollover Text", String()), KeyEquals("Rollover Text Color", Color(0.0f, 0.0f, 0.0f, 1.0f)),
          KeyEquals("Rollover Text Background Color", Color(0.0f, 0.0f, 0.0f, 1.0f))},
         true},
        {"module_cursor.prop",
         {KeyEquals(kCursorSizeKey, 32.0f), KeyEquals(kCursorOffsetXKey, 0.0f), KeyEquals(kCursorOffsetYKey, 0.0f),
          KeyEquals(kCursorColorKey, Color(1.0f, 1.0f, 1.0f, 1.0f)),
          KeyIs<Handle<Z4Texture>>(kCursorTextureKey, [](const auto& h) { return h.IsEmpty(); })},
         true},
        {"module_style.prop", {}, true},
        {"module_lipsync.prop", {}, true},
        {"module_after_effect.prop", {}, true},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.mName);
        std::unique_ptr<PropertySet> set = Read(ModulePath(file.mName));
        for (std::size_t i = 0; i < file.mChecks.size(); ++i)
            EXPECT_TRUE(file.mChecks[i](*set)) << "key " << i;
        Set<Symbol> keys;
        set->GetKeys(keys, false);
        EXPECT_EQ(keys.size(), file.mChecks.size());
        EXPECT_EQ(set->mPropertyFlags.Test(PropertySet::kFlagLoadedFromFile), file.mbModuleFlag);
    }
    std::unique_ptr<PropertySet> trigger = Read(ModulePath("module_trigger.prop"));
    EXPECT_TRUE(trigger->IsParent(Handle<PropertySet>(String("module_selectable.prop")), false));
}

// A game's own module files, wherever the game keeps them and however the user edited them,
// stay as they are; what the game lacks is written, also on a later run.
TEST_F(ModuleFilesTest, FilesTheGameHasAreKeptAndOnlyMissingOnesWritten) {
    ASSERT_EQ(GameEngine::Main(ToolOptions()), GameEngine::kExitQuit) << mLog;
    // The game moves its cursor file beside its scripts, the user sets the camera's field of
    // view to 45 and deletes the light's file.
    std::filesystem::rename(ModulePath("module_cursor.prop"), DataPath() + "/module_cursor.prop");
    const std::string cursorBytes = Bytes(DataPath() + "/module_cursor.prop");
    Start();
    {
        std::unique_ptr<PropertySet> camera = Read(ModulePath("module_camera.prop"));
        camera->SetKeyValue(Symbol("Field of View"), 45.0f, true);
        MetaStream stream;
        ASSERT_TRUE(stream.Open(String((DataPath() + "/edited.prop").c_str()), MetaStream::eModeWrite));
        ASSERT_NE(Meta::PerformSerialize(camera.get(), GetMetaClassDescription<PropertySet>(), nullptr, stream),
                  eMetaOp_Fail);
        ASSERT_TRUE(stream.Close());
    }
    GameEngine::Shutdown();
    std::filesystem::rename(DataPath() + "/edited.prop", ModulePath("module_camera.prop"));
    const std::string camera = Bytes(ModulePath("module_camera.prop"));
    std::filesystem::remove(ModulePath("module_light.prop"));

    mLog.clear();
    ASSERT_EQ(GameEngine::Main(ToolOptions()), GameEngine::kExitQuit) << mLog;
    EXPECT_TRUE(Logged("Wrote 1 module files into \"" + DataPath() + "/Properties/Modules/\"; kept 23 the game has"))
        << mLog;
    EXPECT_TRUE(std::filesystem::is_regular_file(ModulePath("module_light.prop")));
    EXPECT_FALSE(std::filesystem::exists(ModulePath("module_cursor.prop")));
    EXPECT_EQ(Bytes(DataPath() + "/module_cursor.prop"), cursorBytes);
    EXPECT_EQ(Bytes(ModulePath("module_camera.prop")), camera);
    Start();
    EXPECT_TRUE(KeyEquals("Field of View", 45.0f)(*Read(ModulePath("module_camera.prop"))));
}

// Before any dialog resource loads, at every start (restarts too), the five element kinds each
// have their default set in the object cache; an item's carries its run-time keys.
TEST_F(ModuleFilesTest, EveryStartMakesTheDialogKindsDefaultSets) {
    const char* const names[] = {"Default_Dialog_Dialog.prop", "Default_Dialog_Item.prop", "Default_Dialog_Branch.prop",
                                 "Default_Dialog_Exchange.prop", "Default_Dialog_Line.prop"};
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        Start();
        for (const char* name : names) {
            HandleObjectInfo* record = ObjCacheMgr::Get()->FindCachedObject(String(name));
            ASSERT_NE(record, nullptr) << name;
            EXPECT_NE(record->GetObject(), nullptr) << name;
        }
        Handle<PropertySet> item(ObjCacheMgr::Get()->FindCachedObject(String(DialogItem::kDefaultPropsName)));
        ASSERT_NE(item.GetObject(), nullptr);
        const KeyCheck checks[] = {
            KeyEquals("dlg visible", true),
            KeyEquals("dlg current exchange index", 0),
            KeyEquals("dlg visited", false),
            KeyIs<DCArray<ulong32>>("dlg used exchange IDs", [](const auto& ids) { return ids.IsEmpty(); }),
        };
        ExpectExactlyTheseKeys(*item.GetObject(), checks);
        // The next start flushes the cache first.
        GameEngine::Shutdown();
    }
}

} // namespace
