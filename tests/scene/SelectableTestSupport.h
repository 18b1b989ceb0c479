#pragma once

#include "AgentTestSupport.h"
#include "render/RenderHooks.h"
#include "scene/Camera.h"
#include "scene/Selectable.h"
#include "scene/Trigger.h"

#include <string>

// Agents with selection boxes (and triggers) in scenes seen by a camera at the origin looking
// down +z through a 1600 x 900 game window: the window centre (800, 450) looks straight ahead.
class SelectableTest : public AgentTest {
protected:
    static constexpr int kCentreX = 800;
    static constexpr int kCentreY = 450;

    SelectableTest() : mSavedRenderHooks(GetRenderHooks()) {
        RenderHooks hooks = mSavedRenderHooks;
        hooks.mpGetGameWindowRect = [](Rect* rect) {
            *rect = Rect{0, 1600, 0, 900};
            return true;
        };
        SetRenderHooks(hooks);
        mCameraFile = MakeSet(Camera::kModuleFile);
        Of(mCameraFile).SetKeyValue(Symbol("Field of View"), 60.0f, true);
        mSelectableFile = MakeSet("module_selectable.prop");
        Of(mSelectableFile).SetKeyValue(Symbol(Selectable::kExtentsMinKey), Vector3(-0.5f, -0.5f, -0.5f), true);
        Of(mSelectableFile).SetKeyValue(Symbol(Selectable::kExtentsMaxKey), Vector3(0.5f, 0.5f, 0.5f), true);
        Of(mSelectableFile).SetKeyValue(Symbol(Selectable::kGameSelectableKey), true, true);
        mTriggerFile = MakeSet("module_trigger.prop");
        Of(mTriggerFile).AddParent(mSelectableFile, false);
        InitModulePropertyHandles();
        mBoxClass = ClassOf("box.prop", mSelectableFile);
        mTriggerClass = ClassOf("zone.prop", mTriggerFile);
    }
    ~SelectableTest() override {
        DeleteAllAgents();
        Camera::DeleteProjectionCameras();
        SetRenderHooks(mSavedRenderHooks);
    }

    Handle<PropertySet> ClassOf(const char* name, const Handle<PropertySet>& parent) {
        Handle<PropertySet> classProps = MakeSet(name);
        Of(classProps).AddParent(parent, false);
        return classProps;
    }

    // The scene's camera agent at the origin, current in a layer of its own.
    Ptr<Agent> AddCamera(Scene* scene, const char* name) {
        Ptr<Agent> camera = CreateAndSetUp(scene, name, ClassOf((std::string(name) + ".prop").c_str(), mCameraFile));
        scene->AddCameraLayer(String("base"), Scene::NewCameraLayerOwnerID());
        scene->PushCamera(camera.Get());
        return camera;
    }

    // An agent of the class at pos, turned by rot; set up.
    Ptr<Agent> Place(Scene* scene, const char* name, const Vector3& pos, const Handle<PropertySet>& classProps,
                     const Quaternion& rot = Quaternion::Identity) {
        Ptr<Agent> agent = CreateAndSetUp(scene, name, classProps);
        Move(agent, pos, rot);
        return agent;
    }

    static void Move(const Ptr<Agent>& agent, const Vector3& pos, const Quaternion& rot = Quaternion::Identity) {
        Node* node = agent->GetNode();
        node->mLocalPosition = pos;
        node->mLocalRotation = rot;
        node->Invalidate();
    }

    static Selectable* RecordOf(const Ptr<Agent>& agent) {
        return agent->GetNode()->GetObjData<Selectable>(Symbol(), false);
    }
    static Trigger* TriggerOf(const Ptr<Agent>& agent) {
        return agent->GetNode()->GetObjData<Trigger>(Symbol(), false);
    }
    static void SetKey(const Ptr<Agent>& agent, const char* key, auto value) {
        agent->GetRuntimeProperties()->SetKeyValue(Symbol(key), value, true);
        PropertySet::UpdateModifiedSets();
    }

    // The name of the agent picked at the window centre, or "" for none.
    static std::string PickedAtCentre(bool gameSelectableOnly) {
        Selectable* record = Selectable::FindAtScreenPos(kCentreX, kCentreY, gameSelectableOnly);
        return record != nullptr ? std::string(record->mpAgent->GetName().c_str()) : std::string();
    }

    RenderHooks mSavedRenderHooks;
    Handle<PropertySet> mCameraFile;
    Handle<PropertySet> mSelectableFile;
    Handle<PropertySet> mTriggerFile;
    Handle<PropertySet> mBoxClass;
    Handle<PropertySet> mTriggerClass;
};
