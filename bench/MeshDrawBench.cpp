// Drawing meshes: every frame, a scene of mesh objects (one shared mesh of 10 triangle sets each)
// is prepared and submitted into the pass lists on the headless device, then the lists and the
// frame heap are reset. Run at 1,000 and 10,000 objects: the time per frame should grow
// linearly (time at 10,000 / time at 1,000 near 10).
#include "mesh/D3DMesh.h"
#include "mesh/RenderObject_Mesh.h"
#include "platform/HeadlessRenderBackend.h"
#include "render/LinearHeap.h"
#include "render/RenderDevice.h"
#include "render/RenderPassLists.h"
#include "resources/FileSysBase.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/MemoryDirectory.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kSetsPerMesh = 10;

struct MeshDrawScene {
    explicit MeshDrawScene(int objects) {
        mFileSystem.AddDirectory(&mData, true);
        RenderBackend::Set(&mBackend);
        RenderDevice::Create(1);
        auto* mesh = static_cast<D3DMesh*>(GetMetaClassDescription<D3DMesh>()->New());
        mesh->mName = "bench.d3dmesh";
        for (int i = 0; i < kSetsPerMesh; ++i) {
            D3DMesh::TriangleSet* set = mesh->mTriangleSets.AddNewElement();
            set->mAlphaMode = D3DMesh::TriangleSet::eBlendNormal;
            set->mStartIndex = i * 30;
            set->mNumPrimitives = 10;
            set->mBoundingSphere.mRadius = 1.0f;
        }
        mMesh = mCache.AddCachedObject<D3DMesh>(String("bench.d3dmesh"), mesh);
        for (int i = 0; i < objects; ++i) {
            auto object = std::make_unique<RenderObject_Mesh>(nullptr);
            object->SetMesh(mMesh);
            object->mbCulling = false;
            mObjects.push_back(std::move(object));
        }
    }
    ~MeshDrawScene() {
        mLists.Reset();
        LinearHeap::GetRenderHeap().Reset();
        mObjects.clear();
        RenderDevice::Shutdown();
        RenderBackend::Set(nullptr);
    }

    HeadlessRenderBackend mBackend;
    FileSysBase mFileSystem;
    MemoryDirectory mData{"/data/"};
    ObjCacheMgr mCache;
    Handle<D3DMesh> mMesh;
    std::vector<std::unique_ptr<RenderObject_Mesh>> mObjects;
    RenderPassLists mLists;
};

void BM_MeshDrawFrame(benchmark::State& state) {
    MeshDrawScene scene(static_cast<int>(state.range(0)));
    RenderContext context;
    context.mpPassLists = &scene.mLists;
    context.mPassMask = (1u << 0) | (1u << 1);
    for (auto _ : state) {
        for (const auto& object : scene.mObjects) {
            object->PrepareToDraw();
            object->Render(context);
        }
        benchmark::DoNotOptimize(scene.mLists.GetItemCount(1));
        scene.mLists.Reset();
        LinearHeap::GetRenderHeap().Reset();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * kSetsPerMesh);
}
BENCHMARK(BM_MeshDrawFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
