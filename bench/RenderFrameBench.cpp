// The scene side of a frame with many render objects: collecting their draw items into the
// pass lists, finalising (sorting) the passes in the frame heap, walking the draw arrays by pass
// kind, and the end-of-frame reset; with 1,000 to 10,000 objects to show the growth. Also the
// cost of one render-layer change in such a scene (the object moves in the sorted list).
#include "core/Console.h"
#include "render/LinearHeap.h"
#include "render/RenderPassLists.h"
#include "renderframe/RenderScenes.h"
#include "resources/FileSysBase.h"
#include "resources/ObjCacheMgr.h"
#include "scene/Agent.h"
#include "scene/RenderObjectInterface.h"
#include "scene/Scene.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// One opaque draw item at a random depth, and every fourth object an alpha one too.
class BenchObject : public RenderObjectInterface {
public:
    BenchObject(Scene* scene, std::int32_t layer, float depth, bool alpha)
        : RenderObjectInterface(scene), mbAlpha(alpha) {
        SetRenderLayer(layer);
        mOpaque.mSortDepth = depth;
        mOpaque.mSortKey = static_cast<std::uint64_t>(layer);
        mAlpha.mSortDepth = depth;
    }
    void Prepare() override {}
    void Collect(const RenderContext& context) override {
        context.mpPassLists->Add(1, &mOpaque);
        if (mbAlpha)
            context.mpPassLists->Add(5, &mAlpha);
    }

private:
    RenderDrawItem mOpaque;
    RenderDrawItem mAlpha;
    bool mbAlpha;
};

// A scene with a camera agent and count objects on layers 0 to 9 at random depths.
class FrameWorld {
public:
    explicit FrameWorld(int count) {
        SetConsole(&mConsole);
        mScene.mName = "Town";
        mScene.mbActive = true;
        mCamera = Agent::CreateAgent(String("Cam"), &mScene);
        std::mt19937 random(7);
        std::uniform_int_distribution<std::int32_t> layers(0, 9);
        std::uniform_real_distribution<float> depths(1.0f, 100.0f);
        mObjects.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            mObjects.push_back(std::make_unique<BenchObject>(&mScene, layers(random), depths(random), i % 4 == 0));
    }
    ~FrameWorld() {
        mObjects.clear();
        Agent::DeleteAgent(mCamera);
        SetConsole(nullptr);
    }

    // Returns the items drawn.
    int Frame() {
        mScene.Render(mCamera.Get(), kDefaultCullingMode, GetFramePassMask());
        int drawn = 0;
        for (int kind = 0; kind < ePassKindCount; ++kind)
            drawn += DrawPassKind(mScene.mPassLists, kind);
        mScene.EndRender();
        LinearHeap::GetRenderHeap().Reset();
        return drawn;
    }

    ConsoleBase mConsole;
    FileSysBase mFileSystem;
    ObjCacheMgr mCache;
    Scene mScene;
    Ptr<Agent> mCamera;
    std::vector<std::unique_ptr<BenchObject>> mObjects;
};

void BM_SceneFrame(benchmark::State& state) {
    FrameWorld world(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(world.Frame());
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SceneFrame)->Arg(1000)->Arg(3000)->Arg(10000)->Complexity(benchmark::oNLogN);

void BM_RenderLayerChange(benchmark::State& state) {
    FrameWorld world(static_cast<int>(state.range(0)));
    BenchObject* object = world.mObjects[world.mObjects.size() / 2].get();
    std::int32_t layer = 0;
    for (auto _ : state) {
        layer = (layer + 3) % 10;
        object->SetRenderLayer(layer);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RenderLayerChange)->Arg(1000)->Arg(3000)->Arg(10000)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
