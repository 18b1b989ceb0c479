#pragma once

#include "ScriptFunctionFixture.h"

#include "animation/AnimationHooks.h"
#include "chore/ChoreHooks.h"
#include "core/FrameTimer.h"
#include "core/GameEngineCore.h"
#include "core/Periodic.h"
#include "core/math/Rect.h"
#include "language/LanguageHooks.h"
#include "meta/MathTypes.h"
#include "motion/MotionHooks.h"
#include "propertyset/PropertySet.h"
#include "render/RenderHooks.h"
#include "rendercounters/RenderCounters.h"
#include "resources/ObjCacheMgr.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "scene/Selectable.h"
#include "script/ScriptHooks.h"
#include "scriptapi/ScriptApiHooks.h"

#include <string>
#include <vector>

// Script functions over real scenes: the scene, agent and script hooks installed as the engine
// installs them, the camera and selectable module files in the cache (a class set that inherits
// one gives its agents that module), and a game window of 1600 x 900. Scenes are cached under
// "<name>.scene" and carry that name, as loading gives them. The fixture closes every scene,
// empties the request queues and deletes the agents left when the test ends.
class SceneScriptFixture : public ScriptFunctionFixture {
protected:
    SceneScriptFixture()
        : mSavedScriptHooks(GetScriptHooks()), mSavedSceneHooks(GetSceneHooks()), mSavedRenderHooks(GetRenderHooks()) {
        RegisterSceneTypes();
        RegisterAnimationTypes();
        RegisterChoreTypes();
        RegisterLanguageTypes();
        RegisterMotionTypes();
        InstallScriptApiHooks();
        RenderHooks render = mSavedRenderHooks;
        render.mpGetGameWindowRect = [](Rect* rect) {
            *rect = Rect{0, 1600, 0, 900};
            return true;
        };
        SetRenderHooks(render);
        mCameraFile = MakeSet(Camera::kModuleFile);
        mCameraFile.GetObject()->SetKeyValue(Symbol("Field of View"), 60.0f, true);
        mCameraFile.GetObject()->SetKeyValue(Symbol("Clip Plane - Near"), 0.1f, true);
        mCameraFile.GetObject()->SetKeyValue(Symbol("Clip Plane - Far"), 1000.0f, true);
        mSelectableFile = MakeSet("module_selectable.prop");
        PropertySet& selectable = *mSelectableFile.GetObject();
        selectable.SetKeyValue(Symbol(Selectable::kExtentsMinKey), Vector3(-0.5f, -0.5f, -0.5f), true);
        selectable.SetKeyValue(Symbol(Selectable::kExtentsMaxKey), Vector3(0.5f, 0.5f, 0.5f), true);
        selectable.SetKeyValue(Symbol(Selectable::kGameSelectableKey), true, true);
        // Made before the module table asks for it: the scene files' default agent class.
        mSceneModuleFile = MakeSet("module_scene.prop");
        InitModulePropertyHandles();
        mCameraClass = ClassOf("camera.prop", mCameraFile);
        mBoxClass = ClassOf("box.prop", mSelectableFile);
        mPlainClass = MakeSet("plain.prop");
        RenderCounters::SetRenderDelay(0);
        mpConsole->Clear();
    }
    ~SceneScriptFixture() override {
        Scene::RemoveAll();
        for (Handle<Scene>& handle : mScenes) {
            if (Scene* scene = handle.GetObject())
                scene->mReferencedScenes.ClearElements();
        }
        mScenes.clear();
        Scene::PendingAdds().ClearElements();
        Scene::PendingRemovals().ClearElements();
        Scene::SetPendingOpen(String(), String());
        while (Agent* agent = Agent::AllAgents().GetHead()) {
            Ptr<Agent> doomed(agent);
            Agent::DeleteAgent(doomed);
        }
        ScriptManager::Shutdown();
        ReleaseModulePropertyHandles();
        Camera::DeleteProjectionCameras();
        RenderCounters::SetRenderDelay(0);
        SetRenderHooks(mSavedRenderHooks);
        SetSceneHooks(mSavedSceneHooks);
        SetScriptHooks(mSavedScriptHooks);
    }

    // Lua helpers for the cases: N(n) writes a number with three decimals, V(v) a vector as
    // "x,y,z" likewise ("-0.000" as "0.000"); V(nil) is nil.
    static constexpr const char* kTextHelpers = R"(
        function N(n)
            local t = string.format("%.3f", n)
            return t == "-0.000" and "0.000" or t
        end
        function V(v)
            if v == nil then return nil end
            return N(v.x) .. "," .. N(v.y) .. "," .. N(v.z)
        end
    )";

    // Engine frames of a fixed length while it lives (the length the timer had comes back):
    // each frame delivers key changes, then runs every periodic object (path movers, physics
    // moves).
    class FixedFrames {
    public:
        explicit FixedFrames(float step) : mSaved(GameEngineCore::GetFrameTimer().GetFixedStep()) {
            GameEngineCore::GetFrameTimer().SetFixedStep(step);
            GameEngineCore::UpdateFrameTimer(0.0f);
        }
        ~FixedFrames() { GameEngineCore::GetFrameTimer().SetFixedStep(mSaved); }
        FixedFrames(const FixedFrames&) = delete;
        FixedFrames& operator=(const FixedFrames&) = delete;

        static void Run(int count) {
            for (int i = 0; i < count; ++i) {
                GameEngineCore::UpdateFrameTimer(0.0f);
                PropertySet::UpdateModifiedSets();
                Periodic::UpdateAll();
            }
        }

    private:
        float mSaved;
    };

    static Handle<PropertySet> MakeSet(const char* name) {
        return ObjCacheMgr::Get()->AddCachedObject<PropertySet>(String(name), new PropertySet());
    }
    static Handle<PropertySet> ClassOf(const char* name, const Handle<PropertySet>& parent) {
        Handle<PropertySet> classProps = MakeSet(name);
        classProps.GetObject()->AddParent(parent, false);
        return classProps;
    }

    // A new scene cached as "<name>.scene", with a record for each (name, class) given and its
    // own record first when own is set.
    Scene* CacheScene(const std::string& name,
                      const std::vector<std::pair<std::string, Handle<PropertySet>>>& records = {}, bool own = true) {
        const String fileName((name + ".scene").c_str());
        Handle<Scene> handle = ObjCacheMgr::Get()->AddCachedObject<Scene>(fileName, new Scene());
        mScenes.push_back(handle);
        Scene* scene = handle.GetObject();
        scene->mName = fileName;
        if (own)
            scene->AddAgent(fileName, mPlainClass);
        for (const auto& [agentName, classProps] : records)
            scene->AddAgent(String(agentName.c_str()), classProps);
        return scene;
    }
    // CacheScene, then opened: its agents exist and are set up.
    Scene* OpenScene(const std::string& name,
                     const std::vector<std::pair<std::string, Handle<PropertySet>>>& records = {}) {
        Scene* scene = CacheScene(name, records);
        scene->Open();
        return scene;
    }

    static std::vector<std::string> ActiveSceneNames() {
        std::vector<std::string> names;
        for (Scene* scene = Scene::ActiveScenes().GetHead(); scene != nullptr;
             scene = Scene::ActiveScenes().Next(scene))
            names.push_back(scene->GetName().c_str());
        return names;
    }

    static Ptr<Agent> Find(const char* name) { return Agent::FindAgent(Symbol(name)); }
    static Camera* CameraOf(const char* name) {
        Ptr<Agent> agent = Find(name);
        return agent ? agent->GetNode()->GetObjData<Camera>(Symbol(), false) : nullptr;
    }

    ScriptHooks mSavedScriptHooks;
    SceneHooks mSavedSceneHooks;
    RenderHooks mSavedRenderHooks;
    Handle<PropertySet> mCameraFile;
    Handle<PropertySet> mSelectableFile;
    Handle<PropertySet> mSceneModuleFile;
    Handle<PropertySet> mCameraClass;
    Handle<PropertySet> mBoxClass;
    Handle<PropertySet> mPlainClass;
    std::vector<Handle<Scene>> mScenes;
};
