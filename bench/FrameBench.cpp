// What one frame of a running game costs as the world grows: a headless engine with a scene of
// N agents, each playing a looping chore that keys a property and a skeleton joint, and N / 10
// script threads, half sleeping and half yielding every frame. One iteration is the engine
// frame (controllers, scripts, chores, animation managers, the scene frame, the render
// recording) and the skeleton pose that drawing each agent asks for. The world is made by a
// script through the script functions, as a game makes it. 3,000 and 30,000 agents sit beside
// the decades: the per-agent cost steps up once the world's records no longer fit the cache
// (between 1,000 and 3,000 on a shared machine) and is flat again beyond.
#include "animation/Animation.h"
#include "animation/AnimationManager.h"
#include "animation/AnimationValueInterfaceBase.h"
#include "animation/KeyframedValue.h"
#include "animation/Skeleton.h"
#include "animation/SkeletonInstance.h"
#include "app/Application.h"
#include "app/GameEngine.h"
#include "app/GameWindow.h"
#include "chore/Chore.h"
#include "chore/ChoreAgent.h"
#include "chore/ChoreResource.h"
#include "core/FrameTimer.h"
#include "core/math/Quaternion.h"
#include "core/math/Transform.h"
#include "core/memory/TlsfHeap.h"
#include "platform/DebugOutput.h"
#include "platform/WindowsConstants.h"
#include "propertyset/PropertySet.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"
#include "startup/Startup.h"

#include "BenchRatio.h"
#include "HeadlessBenchEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// A started headless engine on a temporary game folder with the world's resources in its cache:
// the skeleton "body.skl" (root, spine, arm), the agent class "villager.prop" that names it, the
// chore "sway.chore" (agent "Actor": "Glow" keyed from 0 to 1 and the arm swinging over two
// seconds) and the open scene "town".
class FrameWorld {
public:
    FrameWorld() : mEngine("-- the benchmark makes the world\n") {
        if (!mEngine.IsStarted())
            return;
        // The boot script's frame.
        GameEngine::Loop();
        mbStarted = CacheResources();
    }

    bool IsStarted() const { return mbStarted; }
    void ClearLog() { mEngine.ClearLog(); }

    // Runs the scripts that make the world; the error text when it fails. The agents are made
    // in batches, each its own call, so that a run under a profiler stays within the script
    // time limit.
    std::string Populate(int agents, int threads) {
        static constexpr const char* kAgents = R"(
local first, last = ...
-- Held: a looping controller whose table is collected is stopped as leaked.
BenchControllers = BenchControllers or {}
for i = first, last do
  local name = "Villager" .. i
  if AgentCreate(name, "villager.prop", {x = i % 100, y = 0, z = i / 100}, nil, "town") == nil then
    error("no agent " .. name)
  end
  local controller = ChorePlay("sway.chore", 100, "Actor", name)
  ControllerSetLooping(controller, true)
  BenchControllers[i] = controller
end
)";
        static constexpr const char* kThreads = R"(
local threads = ...
local function Sleeper() while true do Sleep(0.25) end end
local function Yielder() while true do Yield() end end
for i = 1, threads do
  ThreadStart(i % 2 == 0 and Sleeper or Yielder)
end
)";
        static constexpr int kBatch = 250;
        for (int first = 1; first <= agents; first += kBatch) {
            if (std::string error = RunScript(kAgents, first, std::min(agents, first + kBatch - 1)); !error.empty())
                return error;
        }
        if (std::string error = RunScript(kThreads, threads, 0); !error.empty())
            return error;
        // The agents are set up, the chores and threads make their first moves.
        GameEngine::Loop();
        int posed = 0;
        for (Agent* agent = Agent::AllAgents().GetHead(); agent != nullptr; agent = LinkedList<Agent, 0>::Next(agent))
            posed += SkeletonInstance::FindOnAgent(agent) != nullptr ? 1 : 0;
        if (posed < agents)
            return "only " + std::to_string(posed) + " agents have a skeleton; the console says:\n" + mEngine.Log();
        // Half a second in, the chore has keyed the property half way and turned the arm.
        for (int frame = 0; frame < 30; ++frame) {
            GameEngine::Loop();
            AnimationManager::UpdateAll(AnimationManager::kTargetSkeleton);
        }
        Ptr<Agent> first = Agent::FindAgent(Symbol("Villager1"));
        float glow = 0.0f;
        if (!first || !first->GetRuntimeProperties()->GetKeyValue(Symbol("Glow"), glow, true) || glow < 0.3f ||
            glow > 0.7f)
            return "the chore did not key the property: " + std::to_string(glow);
        SkeletonInstance* skeleton = SkeletonInstance::FindOnAgent(first.Get());
        const float turn = skeleton->FindNode(Symbol("arm"))->mpNode->mLocalRotation.z;
        if (turn < 0.05f)
            return "the chore did not turn the arm: " + std::to_string(turn);
        mEngine.ClearLog();
        return {};
    }

private:
    // Runs a chunk with two numbers; the error text when it fails.
    static std::string RunScript(const char* chunk, int a, int b) {
        lua_State* L = ScriptManager::GetState();
        std::string error;
        if (luaL_loadstring(L, chunk) == 0) {
            lua_pushnumber(L, static_cast<lua_Number>(a));
            lua_pushnumber(L, static_cast<lua_Number>(b));
            if (lua_pcall(L, 2, 0, 0) == 0)
                return error;
        }
        error = lua_tostring(L, -1);
        lua_settop(L, 0);
        return error;
    }

    bool CacheResources() {
        ObjCacheMgr* cache = ObjCacheMgr::Get();
        auto* skeleton = static_cast<Skeleton*>(MetaClassDescription_Typed<Skeleton>::New());
        int parent = -1;
        for (const char* joint : {"root", "spine", "arm"}) {
            Skeleton::Entry entry;
            entry.mJointName = Symbol(joint);
            entry.mParentIndex = parent++;
            entry.mLocalPos = Vector3(0.0f, 0.5f, 0.0f);
            skeleton->mEntries.AppendElement(entry);
        }
        skeleton->ComputeHomogenousInfo();
        mBody = cache->AddCachedObject<Skeleton>(String("body.skl"), skeleton);

        mModule = FindOrMakeSet("module_skeleton.prop");
        mVillager = FindOrMakeSet("villager.prop");
        PropertySet* villager = mVillager.GetObject();
        villager->AddParent(mModule, false);
        villager->SetKeyValue(Symbol(SkeletonInstance::kSkeletonFileKey), mBody, true);
        villager->SetKeyValue(Symbol("Glow"), 0.0f, true);

        auto* chore = static_cast<Chore*>(GetMetaClassDescription<Chore>()->New());
        chore->mName = "sway.chore";
        chore->mLength = 2.0f;
        ChoreAgent* actor = chore->AddAgent();
        actor->mAgentName = "Actor";
        ChoreResource* resource = chore->AddResource();
        resource->mResName = "sway.anm";
        resource->mBlocks.AppendElement(ChoreResource::Block{0.0f, 2.0f, false, 1.0f});
        auto* glow = Animation::NewValue<KeyframedValue<float>>();
        glow->mName = Symbol("Glow");
        glow->mFlags = AnimationValueInterfaceBase::kValuePropertyTarget;
        auto* arm = Animation::NewValue<KeyframedValue<Transform>>();
        arm->mName = Symbol("arm");
        arm->mFlags = static_cast<std::uint32_t>(AnimationManager::kKindSkeleton)
                      << AnimationValueInterfaceBase::kTargetKindShift;
        for (float time : {0.0f, 1.0f, 2.0f}) {
            KeyframedValue<float>::Sample key;
            key.mTime = time;
            key.mValue = time == 1.0f ? 1.0f : 0.0f;
            glow->mSamples.AppendElement(key);
            KeyframedValue<Transform>::Sample pose;
            pose.mTime = time;
            const float half = time == 1.0f ? 0.38268343f : 0.0f; // 45 degrees about z
            pose.mValue =
                Transform(Quaternion(0.0f, 0.0f, half, std::sqrt(1.0f - half * half)), Vector3(0.0f, 0.5f, 0.0f));
            arm->mSamples.AppendElement(pose);
        }
        glow->ComputeRecipTimes();
        arm->ComputeRecipTimes();
        auto* sway = static_cast<Animation*>(GetMetaClassDescription<Animation>()->New());
        sway->mName = Symbol("sway.anm");
        sway->AddValue(glow);
        sway->AddValue(arm);
        sway->mLength = 2.0f;
        mSway = cache->AddCachedObject<Animation>(String("sway.anm"), sway);
        resource->mhObject = mSway;
        actor->mResources.AppendElement(0);
        mChore = cache->AddCachedObject<Chore>(String("sway.chore"), chore);

        mTown = cache->AddCachedObject<Scene>(String("town.scene"), new Scene());
        mpTown = mTown.GetObject();
        mpTown->mName = "town.scene";
        mTownClass = FindOrMakeSet("town_class.prop");
        mpTown->AddAgent(String("town.scene"), mTownClass);
        mpTown->Open();
        // Made in memory, they have no file to load again from: the cache must never drop them.
        for (const HandleBase* handle : std::initializer_list<const HandleBase*>{&mBody, &mModule, &mVillager,
                                                                                 &mTownClass, &mSway, &mChore, &mTown})
            handle->GetObjectInfo()->SetPersistent(true);
        return mpTown->IsActive();
    }

    // The engine asks for the module files at start-up: their records may be there, waiting for
    // a file the game folder does not have.
    static Handle<PropertySet> FindOrMakeSet(const char* name) {
        ObjCacheMgr* cache = ObjCacheMgr::Get();
        // The null record answers a name the cache does not hold.
        if (HandleObjectInfo* record = cache->FindCachedObject(String(name)); !record->GetObjectName().empty()) {
            if (record->GetObject() == nullptr)
                record->SetObject(new PropertySet());
            return Handle<PropertySet>(record);
        }
        return cache->AddCachedObject<PropertySet>(String(name), new PropertySet());
    }

    HeadlessBenchEngine mEngine;
    // Held, so that the cache's purge of unused objects keeps them.
    Handle<Skeleton> mBody;
    Handle<PropertySet> mModule, mVillager, mTownClass;
    Handle<Chore> mChore;
    Handle<Animation> mSway;
    Handle<Scene> mTown;
    Scene* mpTown = nullptr;
    bool mbStarted = false;
};

void BM_Frame(benchmark::State& state) {
    const int agents = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    FrameWorld world;
    if (!world.IsStarted()) {
        state.SkipWithError("the engine did not start");
        return;
    }
    if (std::string error = world.Populate(agents, threads); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(GameEngine::Loop());
        AnimationManager::UpdateAll(AnimationManager::kTargetSkeleton);
        world.ClearLog();
    }
    state.SetItemsProcessed(state.iterations() * agents);
    state.counters["per agent"] = benchmark::Counter(
        static_cast<double>(agents), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The world makes no garbage once running: what scripts hold is its objects. The pool grows
    // before it reaches ScriptManager::kLuaPoolLowUsage, past which the frames pace the collector.
    state.counters["script B/agent"] = static_cast<double>(ScriptManager::GetLuaBytes()) / agents;
    state.counters["pool used"] = ScriptManager::GetLuaPoolUsage();
    state.counters["pool MB"] = static_cast<double>(ScriptManager::GetLuaHeap().GetSize()) / (1024 * 1024);
    // Low memory makes the frames pace the collector.
    state.counters["memory low"] = ScriptManager::IsLuaMemoryLow() ? 1 : 0;
}
BENCHMARK(BM_Frame)
    ->Args({10, 1})
    ->Args({100, 10})
    ->Args({1000, 100})
    ->Args({3000, 300})
    ->Args({10000, 1000})
    ->Args({30000, 3000})
    ->Unit(benchmark::kMicrosecond);

// One whole collection cycle of the script state, stepped as the frame's pacing steps it when
// memory is low, on the world's heap as a frame leaves it (the frame runs outside the timing).
void BM_CollectionCycle(benchmark::State& state) {
    const int agents = static_cast<int>(state.range(0));
    FrameWorld world;
    if (!world.IsStarted()) {
        state.SkipWithError("the engine did not start");
        return;
    }
    if (std::string error = world.Populate(agents, agents / 10); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    lua_State* L = ScriptManager::GetState();
    int steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // From the start of a cycle, with no pacing in the frame.
        lua_gc(L, LUA_GCCOLLECT, 0);
        ScriptManager::ResetPacingStamp();
        GameEngine::Loop();
        AnimationManager::UpdateAll(AnimationManager::kTargetSkeleton);
        world.ClearLog();
        state.ResumeTiming();
        do
            ++steps;
        while (lua_gc(L, LUA_GCSTEP, 1) != 1);
    }
    state.counters["per agent"] = benchmark::Counter(
        static_cast<double>(agents), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CollectionCycle)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

// The agents' frame per second among 100 agents against that in larger worlds: how many times an
// agent costs more as the world grows (1 is flat).
int main(int argc, char** argv) {
    const int result = bench::RunWithRatios(argc, argv,
                                            {{"BM_Frame/100/10", "BM_Frame/1000/100"},
                                             {"BM_Frame/100/10", "BM_Frame/10000/1000"},
                                             {"BM_Frame/100/10", "BM_Frame/30000/3000"}});
    if (result == 0)
        std::printf("\nratio: an agent's frame among 100 agents per second / in the peer's world: how many times "
                    "an\nagent costs more as the world grows (1 is flat)\n");
    return result;
}
