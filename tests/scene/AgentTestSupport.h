#pragma once

#include "TransformMath.h"
#include "meta/MathTypes.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "testsupport/PropertySetTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Scenes and agents over the in-memory object cache of PropertySetTest. MakeRecord makes a
// record the test owns (its scene-level set with the class set as parent) in the scene's name
// set only; CreateAgent makes its agent through the scene (Scene::CreateAgentInternal: a cached
// runtime set below the scene-level set, the start placement).
//
// The fixture deletes every agent still alive, restores the hooks and empties the module handle
// table when the test ends, and checks that no agent is left behind.
class AgentTest : public PropertySetTest {
protected:
    AgentTest() : mSavedHooks(GetSceneHooks()) { mRoom = MakeScene("Room", true); }
    ~AgentTest() override {
        DeleteAllAgents();
        EXPECT_EQ(Agent::GetAgentCount(), 0);
        EXPECT_TRUE(Agent::AgentsByName().empty());
        EXPECT_TRUE(Agent::AgentsAwaitingSetup().IsEmpty());
        mRecords.clear();
        mScenes.clear();
        ReleaseModulePropertyHandles();
        SetSceneHooks(mSavedHooks);
    }

    Scene* MakeScene(const char* name, bool active) {
        mScenes.push_back(std::make_unique<Scene>());
        Scene* scene = mScenes.back().get();
        scene->mName = name;
        scene->mbActive = active;
        return scene;
    }

    // A record of the scene, with the class set as the scene-level set's parent.
    Scene::AgentInfo* MakeRecord(Scene* scene, const char* name,
                                 const Handle<PropertySet>& classProps = Handle<PropertySet>()) {
        mRecords.push_back(std::make_unique<Scene::AgentInfo>());
        Scene::AgentInfo* info = mRecords.back().get();
        info->mAgentName = name;
        info->mAgentNameSymbol = Symbol(name);
        scene->mAgentInfoSet.insert_unique(*info);
        if (!classProps.IsEmpty())
            info->mAgentSceneProps.AddParent(classProps, false);
        return info;
    }

    // The agent of the record, as the scene creates it; not set up.
    Ptr<Agent> CreateAgentFor(Scene* scene, Scene::AgentInfo* info) {
        scene->CreateAgentInternal(info);
        return info->mpAgent;
    }

    Ptr<Agent> CreateAgent(Scene* scene, const char* name,
                           const Handle<PropertySet>& classProps = Handle<PropertySet>()) {
        return CreateAgentFor(scene, MakeRecord(scene, name, classProps));
    }

    // What the scene's CreateAgent ends with.
    Ptr<Agent> CreateAndSetUp(Scene* scene, const char* name,
                              const Handle<PropertySet>& classProps = Handle<PropertySet>()) {
        Ptr<Agent> agent = CreateAgent(scene, name, classProps);
        Agent::SetupPendingAgents();
        return agent;
    }

    static void DeleteAllAgents() {
        while (Agent* agent = Agent::AllAgents().GetHead()) {
            Ptr<Agent> pointer(agent);
            Agent::DeleteAgent(pointer);
        }
        PropertySet::UpdateModifiedSets();
    }

    static PropertySet& SceneProps(Scene::AgentInfo* info) { return info->mAgentSceneProps; }

    std::vector<std::string> LinesAtLevel(int level) const {
        std::vector<std::string> lines;
        for (const ConsoleLine& line : mConsole.Lines()) {
            if (line.level == level)
                lines.push_back(line.text);
        }
        return lines;
    }

    SceneHooks mSavedHooks;
    std::vector<std::unique_ptr<Scene>> mScenes;
    std::vector<std::unique_ptr<Scene::AgentInfo>> mRecords;
    Scene* mRoom = nullptr;
};
