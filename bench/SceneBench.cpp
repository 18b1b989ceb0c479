// Agents and nodes: creating and setting up many agents as a scene does when it opens (plain
// ones, ones with the selectable and trigger modules, and the same agents left pending in a
// closed scene for the cost without set-up), and the world transform of a node at the end of a
// long chain: cached, after its own move, and after its chain's root moved.
#include "core/Console.h"
#include "meta/MathTypes.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSysBase.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The engine around a scene: a console (the set-up line of each agent goes into its ring), a
// file system with nothing mounted, the object cache with the module files, a scene.
class SceneWorld {
public:
    explicit SceneWorld(bool active) {
        SetConsole(&mConsole);
        GetMetaClassDescription<PropertySet>();
        mSelectableFile = mCache.AddCachedObject<PropertySet>(String("module_selectable.prop"), new PropertySet());
        mTriggerFile = mCache.AddCachedObject<PropertySet>(String("module_trigger.prop"), new PropertySet());
        mTriggerFile.GetObject()->AddParent(mSelectableFile, false);
        mPlainClass = mCache.AddCachedObject<PropertySet>(String("plain.prop"), new PropertySet());
        mZoneClass = mCache.AddCachedObject<PropertySet>(String("zone.prop"), new PropertySet());
        mZoneClass.GetObject()->AddParent(mTriggerFile, false);
        InitModulePropertyHandles();
        mScene.mName = "Town";
        mScene.mbActive = active;
    }
    ~SceneWorld() {
        while (Agent* agent = Agent::AllAgents().GetHead()) {
            Ptr<Agent> pointer(agent);
            Agent::DeleteAgent(pointer);
        }
        PropertySet::UpdateModifiedSets();
        mRecords.clear();
        ReleaseModulePropertyHandles();
        SetConsole(nullptr);
    }

    // What the scene does for one new agent: its record with the class set as parent, the
    // agent, its runtime set below the record's set, the start placement.
    void CreateAgent(const std::string& name, const Handle<PropertySet>& classProps) {
        mRecords.push_back(std::make_unique<Scene::AgentInfo>());
        Scene::AgentInfo* info = mRecords.back().get();
        info->mAgentName = name.c_str();
        info->mAgentNameSymbol = Symbol(info->mAgentName);
        mScene.mAgentInfoSet.insert_unique(*info);
        info->mAgentSceneProps.AddParent(classProps, false);
        info->mAgentSceneProps.SetKeyValue(Symbol(Agent::kStartPositionKey), Vector3(1.0f, 0.0f, 2.0f), true);
        Ptr<Agent> agent = Agent::CreateAgent(info->mAgentName, &mScene);
        info->mpAgent = agent;
        const std::string runtimeName = "\"" + name + ":Town\" Runtime Properties";
        Handle<PropertySet> runtime =
            mCache.AddCachedObject<PropertySet>(String(runtimeName.c_str()), new PropertySet());
        runtime.GetObject()->AddParent(info->mAgentSceneProps.GetHandle(), false);
        agent->SetRuntimeProperties(runtime);
        Vector3 position;
        runtime.GetObject()->GetKeyValue(Symbol(Agent::kStartPositionKey), position, true);
        agent->GetNode()->mLocalPosition = position;
        agent->GetNode()->Invalidate();
    }

    ConsoleBase mConsole;
    FileSysBase mFileSystem;
    ObjCacheMgr mCache;
    Handle<PropertySet> mSelectableFile, mTriggerFile, mPlainClass, mZoneClass;
    Scene mScene;
    std::vector<std::unique_ptr<Scene::AgentInfo>> mRecords;
};

std::vector<std::string> AgentNames(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("Villager_" + std::to_string(i));
    return names;
}

void RunCreation(benchmark::State& state, bool active, bool withModules) {
    const std::vector<std::string> names = AgentNames(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<SceneWorld>(active);
        const Handle<PropertySet>& classProps = withModules ? world->mZoneClass : world->mPlainClass;
        state.ResumeTiming();

        for (const std::string& name : names)
            world->CreateAgent(name, classProps);
        Agent::SetupPendingAgents();

        state.PauseTiming();
        world.reset();
        HandleObjectInfo::DeleteDeadRecords();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Created in a closed scene: the pass only gives each its visibility key.
void BM_CreateAgentsPending(benchmark::State& state) {
    RunCreation(state, false, false);
}
BENCHMARK(BM_CreateAgentsPending)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CreateAndSetUpAgents(benchmark::State& state) {
    RunCreation(state, true, false);
}
BENCHMARK(BM_CreateAndSetUpAgents)->Arg(10000)->Unit(benchmark::kMillisecond);

// Each gets a Selectable and a Trigger bound to seven keys.
void BM_CreateAndSetUpTriggerAgents(benchmark::State& state) {
    RunCreation(state, true, true);
}
BENCHMARK(BM_CreateAndSetUpTriggerAgents)->Arg(10000)->Unit(benchmark::kMillisecond);

// A chain of nodes, each one unit above its parent and turned a little.
std::vector<Ptr<Node>> MakeChain(int length) {
    std::vector<Ptr<Node>> chain;
    for (int i = 0; i < length; ++i) {
        chain.push_back(Node::Create());
        chain.back()->mLocalPosition = Vector3(0.0f, 1.0f, 0.0f);
        chain.back()->mLocalRotation = Quaternion(0.0f, 0.0499792f, 0.0f, 0.9987503f);
    }
    for (int i = length - 1; i > 0; --i)
        chain[static_cast<std::size_t>(i)]->AttachTo(chain[static_cast<std::size_t>(i - 1)].Get(), false);
    return chain;
}

void BM_WorldTransformCached(benchmark::State& state) {
    std::vector<Ptr<Node>> chain = MakeChain(static_cast<int>(state.range(0)));
    Node* leaf = chain.back().Get();
    leaf->GetGlobalTransform();
    for (auto _ : state)
        benchmark::DoNotOptimize(leaf->GetGlobalTransform());
}
BENCHMARK(BM_WorldTransformCached)->Arg(1000);

void BM_WorldTransformAfterLeafMove(benchmark::State& state) {
    std::vector<Ptr<Node>> chain = MakeChain(static_cast<int>(state.range(0)));
    Node* leaf = chain.back().Get();
    leaf->GetGlobalTransform();
    float x = 0.0f;
    for (auto _ : state) {
        leaf->mLocalPosition.x = (x += 0.001f);
        leaf->Invalidate();
        benchmark::DoNotOptimize(leaf->GetGlobalTransform());
    }
}
BENCHMARK(BM_WorldTransformAfterLeafMove)->Arg(1000);

// Moving the root makes every node of the chain stale; the leaf's query recomputes them all.
void BM_WorldTransformAfterRootMove(benchmark::State& state) {
    std::vector<Ptr<Node>> chain = MakeChain(static_cast<int>(state.range(0)));
    Node* root = chain.front().Get();
    Node* leaf = chain.back().Get();
    leaf->GetGlobalTransform();
    float x = 0.0f;
    for (auto _ : state) {
        root->mLocalPosition.x = (x += 0.001f);
        root->Invalidate();
        benchmark::DoNotOptimize(leaf->GetGlobalTransform());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WorldTransformAfterRootMove)->Arg(1000);

} // namespace
