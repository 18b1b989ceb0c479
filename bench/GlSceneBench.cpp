// Drawing the sample's crate (a lit box of 12 triangles) N times a frame, at 1,000 and 10,000
// instances, each through its own draw record (its own world transform, shared lights).
//   BM_GlSceneFrame: the OpenGL backend on Mesa's software rasteriser without a display: clear,
//     the N draws, and a finish that waits for the driver; frames per second = 1 / time.
//   BM_GlSceneSubmit: the same records on the headless device: the engine's CPU side of a frame
//     (states, blocks, the mesh draw, buffer checks) without any driver.
// The driver's share is the first minus the second. Both should grow about linearly (10,000 /
// 1,000 near 10).
#include "glrender/GlRenderBackend.h"
#include "render/RenderDevice.h"
#include "render/RenderHooks.h"
#include "renderframe/Z4DrawRecord.h"
#include "renderframe/Z4EffectInterfaces.h"
#include "renderframe/Z4EffectParameterBlocks.h"
#include "testsupport/MeshBuilder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

RenderDisplayState* BenchDisplay() {
    static RenderDisplayState display;
    display.mbWindowed = true;
    display.mbForcedAspect = false;
    display.mWindowSize = Vector2(800.0f, 450.0f);
    return &display;
}

struct CrateScene {
    CrateScene(RenderBackend& backend, int instances) : mMesh(MeshBuilder::TexturedBox("demo_crate", "", 0.25f)) {
        RenderHooks hooks;
        hooks.mpGetDisplayState = &BenchDisplay;
        SetRenderHooks(hooks);
        RenderBackend::Set(&backend);
        RenderDevice::Create(1);
        mMaterial.mDiffuseColor = Color(1.0f, 0.8f, 0.6f, 1.0f);
        mLights.mAmbient = Color(0.2f, 0.2f, 0.2f, 1.0f);
        mLights.mDirection = Vector3(0.3f, -0.5f, -0.8f);
        mLights.mDirectionColor = Color(0.7f, 0.7f, 0.7f, 1.0f);
        const D3DMesh::TriangleSet& set = mMesh.mTriangleSets[0];
        mRange = {kRenderPrimitiveTriangleList, static_cast<std::uint32_t>(set.mStartIndex),
                  static_cast<std::uint32_t>(set.mNumPrimitives)};
        // A square grid over the screen, each box a cell's size.
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(instances))));
        const float cell = 2.0f / static_cast<float>(side);
        mMatrices.resize(static_cast<std::size_t>(instances));
        mRecords.resize(static_cast<std::size_t>(instances));
        for (int i = 0; i < instances; ++i) {
            Z4EffectMatrixInterface& matrices = mMatrices[static_cast<std::size_t>(i)];
            matrices.mWorld.m[0][0] = matrices.mWorld.m[1][1] = matrices.mWorld.m[2][2] = cell * 1.6f;
            matrices.mWorld.m[3][0] = -1.0f + cell * (0.5f + static_cast<float>(i % side));
            matrices.mWorld.m[3][1] = -1.0f + cell * (0.5f + static_cast<float>(i / side));
            matrices.mProjection.m[2][2] = -0.25f;
            matrices.mProjection.m[3][2] = 0.5f;
            Z4DrawRecord& record = mRecords[static_cast<std::size_t>(i)];
            record.mEffectIndex = 0;
            record.mpInterfaces[Z4DrawRecord::eSlotMatrices] = &matrices;
            record.mpInterfaces[Z4DrawRecord::eSlotMaterial] = &mMaterial;
            record.mpInterfaces[Z4DrawRecord::eSlotLights] = &mLights;
            record.mpStreams[0] = mMesh.mpPositionBuffer.get();
            record.mpStreams[1] = mMesh.mpNormalBuffer.get();
            record.mpIndexBuffer = mMesh.mpIndexBuffer.get();
            record.mpRanges = &mRange;
            record.mRangeCount = 1;
        }
    }
    ~CrateScene() {
        RenderDevice::Shutdown();
        RenderBackend::Set(nullptr);
        SetRenderHooks(RenderHooks());
    }

    void DrawFrame() {
        RenderDevice::BeginScene();
        RenderDevice::ClearBackBuffer();
        for (const Z4DrawRecord& record : mRecords)
            Z4DrawRecord::Draw(&record);
        RenderDevice::EndScene();
    }

    D3DMesh mMesh;
    Z4EffectMaterialInterface mMaterial;
    Z4EffectLightsInterface mLights;
    Z4DrawRecord::DrawRange mRange;
    std::vector<Z4EffectMatrixInterface> mMatrices;
    std::vector<Z4DrawRecord> mRecords;
};

void BM_GlSceneFrame(benchmark::State& state) {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    std::string error;
    std::unique_ptr<GlRenderBackend> backend = GlRenderBackend::CreateOffscreen(&error);
    if (backend == nullptr) {
        state.SkipWithError(("no OpenGL without a display: " + error).c_str());
        return;
    }
    {
        CrateScene scene(*backend, static_cast<int>(state.range(0)));
        for (auto _ : state) {
            scene.DrawFrame();
            backend->Finish();
        }
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GlSceneFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GlSceneSubmit(benchmark::State& state) {
    HeadlessRenderBackend backend;
    CrateScene scene(backend, static_cast<int>(state.range(0)));
    for (auto _ : state)
        scene.DrawFrame();
}
BENCHMARK(BM_GlSceneSubmit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
