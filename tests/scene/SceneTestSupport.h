#pragma once

#include "AgentTestSupport.h"
#include "resources/ObjCacheMgr.h"
#include "scene/LightGroup.h"
#include "scene/Scene.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Scenes in the object cache of AgentTest, as the engine has them: cached under
// "<name>.scene" (so handles and references find them) or loaded from files written into the
// test's directory. The fixture closes every active scene, empties the request queues and lets
// referenced scenes go before the cache frees them.
class SceneTest : public AgentTest {
protected:
    SceneTest() { GetMetaClassDescription<Scene>(); }
    ~SceneTest() override {
        Scene::RemoveAll();
        // Scenes that reference each other hold each other's locks.
        for (Handle<Scene>& handle : mSceneHandles) {
            if (Scene* scene = handle.GetObject())
                scene->mReferencedScenes.ClearElements();
        }
        mSceneHandles.clear();
        Scene::PendingAdds().ClearElements();
        Scene::PendingRemovals().ClearElements();
        Scene::SetPendingOpen(String(), String());
    }

    // A new scene cached under "<name>.scene" and named name.
    Scene* CacheScene(const std::string& name) {
        Handle<Scene> handle = mCache.AddCachedObject<Scene>(String((name + ".scene").c_str()), new Scene());
        mSceneHandles.push_back(handle);
        Scene* scene = handle.GetObject();
        scene->mName = name.c_str();
        return scene;
    }
    // The scene a file of the test's directory loads into, kept loaded by the fixture.
    Scene* LoadScene(const std::string& fileName) {
        Handle<Scene> handle{String(fileName.c_str())};
        mSceneHandles.push_back(handle);
        return handle.GetObject();
    }
    static Handle<Scene> HandleOf(Scene* scene) { return scene->GetHandle(); }

    // The bytes of the file the engine writes for the scene; empty when the write failed.
    static std::string WriteSceneFile(Scene& scene, MetaOpResult* result = nullptr) {
        ObjectStreams streams;
        const ObjectStreams::Written written = streams.Write(scene, "written.scene");
        if (result != nullptr)
            *result = written.mResult;
        return written.mResult == eMetaOp_Succeed ? streams.mFiles.mFiles["written.scene"] : std::string();
    }

    // A record appended by hand (no default keys), with the class set as parent when given.
    static Scene::AgentInfo* ListRecord(Scene* scene, const char* name,
                                        const Handle<PropertySet>& classProps = Handle<PropertySet>()) {
        auto* info = new Scene::AgentInfo();
        info->mAgentName = name;
        info->mAgentNameSymbol = Symbol(name);
        if (!classProps.IsEmpty())
            info->mAgentSceneProps.AddParent(classProps, false);
        scene->mAgentList.AddTail(info);
        scene->mAgentInfoSet.insert_unique(*info);
        return info;
    }

    // The names of the scene's records in list order.
    static std::vector<std::string> RecordNames(const Scene* scene) {
        std::vector<std::string> names;
        for (const Scene::AgentInfo* info = scene->mAgentList.GetHead(); info != nullptr;
             info = Scene::AgentList::Next(info))
            names.push_back(info->mAgentName.c_str());
        return names;
    }

    // The names of every live agent in creation order.
    static std::vector<std::string> AgentNames() {
        std::vector<std::string> names;
        for (Agent* agent = Agent::AllAgents().GetHead(); agent != nullptr; agent = Agent::AllAgents().Next(agent))
            names.push_back(agent->GetName().c_str());
        return names;
    }

    static std::vector<std::string> ActiveSceneNames() {
        std::vector<std::string> names;
        for (Scene* scene = Scene::ActiveScenes().GetHead(); scene != nullptr;
             scene = Scene::ActiveScenes().Next(scene))
            names.push_back(scene->GetName().c_str());
        return names;
    }

    static Vector3 Origin() { return Vector3(0.0f, 0.0f, 0.0f); }
    static Quaternion NoTurn() { return Quaternion(0.0f, 0.0f, 0.0f, 1.0f); }

    std::vector<Handle<Scene>> mSceneHandles;
};
