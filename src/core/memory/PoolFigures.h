#pragma once

// The figures of the engine's fixed-size object pools, in the order the engine creates them.
// The size-class pools carry their element size; a class pool takes sizeof its class, so each
// owning class creates its pool from its figures (see GetClassPool in core/MemoryPool.h).
struct PoolFigures {
    const char* mpName;
    int mElementSize; // 0: sizeof the owning class
    int mInitialCount;
    int mGrowCount; // 0: never grows; a full pool hands out engine-heap blocks
    int mTag;
};

inline constexpr int kSizeClassPoolCount = 10;

// Small objects without a pool of their own go to the first of these that fits them.
inline constexpr PoolFigures kSizeClassPools[kSizeClassPoolCount] = {
    {"Block8", 8, 1024, 1024, -2},   {"Block12", 12, 5120, 1024, -2},  {"Block16", 16, 5120, 1024, -2},
    {"Block24", 24, 2048, 1024, -2}, {"Block40", 40, 16384, 1024, -2}, {"Block56", 56, 4096, 1024, -2},
    {"Block96", 96, 512, 512, -2},   {"Block192", 192, 256, 256, -2},  {"Block512", 512, 128, 128, -2},
    {"Block1024", 1024, 64, 64, -2},
};

inline constexpr PoolFigures kAgentPool = {"Agent", 0, 768, 256, -3};
inline constexpr PoolFigures kAnimationMixerValueInfoPool = {"AnimationMixerValueInfo", 0, 16384, 2048, -2};
inline constexpr PoolFigures kHandleObjectInfoPool = {"HandleObjectInfo", 0, 8192, 1024, -2};
inline constexpr PoolFigures kLightInstancePool = {"LightInstance", 0, 128, 64, -3};
inline constexpr PoolFigures kLUAFunctionPool = {"LUAFunction", 0, 512, 0, -2};
inline constexpr PoolFigures kLUAPropertyKeyCallbackPool = {"LUAPropertyKeyCallback", 0, 9216, 1024, -2};
inline constexpr PoolFigures kObjDataPool = {"ObjOwner::ObjData", 0, 3072, 1024, -2};
inline constexpr PoolFigures kPlaybackControllerPool = {"PlaybackController", 0, 1024, 128, -2};
inline constexpr PoolFigures kPropertySetPool = {"PropertySet", 0, 16384, 2048, -2};
inline constexpr PoolFigures kPropertySetKeyInfoPool = {"PropertySet::KeyInfo", 0, 20480, 2048, -2};
inline constexpr PoolFigures kPropertySetKeyCallbacksPool = {"PropertySet::KeyCallbacks", 0, 18432, 1024, -2};
inline constexpr PoolFigures kRenderObjectMeshPool = {"RenderObject_Mesh", 0, 512, 64, -2};
inline constexpr PoolFigures kScriptObjectPool = {"ScriptObject", 0, 3072, 512, -2};
inline constexpr PoolFigures kSelectablePool = {"Selectable", 0, 1024, 128, -2};
inline constexpr PoolFigures kNavCamPool = {"NavCam", 0, 64, 0, -2};
// The first 5,120 nodes in one block, then blocks of 1,024: a world past the first block keeps its
// nodes together in creation order, where the heap would scatter them among other blocks.
inline constexpr PoolFigures kNodePool = {"Node", 0, 5120, 1024, -3};
inline constexpr PoolFigures kLightGroupPool = {"LightGroup", 0, 128, 0, -2};
inline constexpr PoolFigures kSceneCameraLayerPool = {"Scene::CameraLayer", 0, 32, 0, -2};
inline constexpr PoolFigures kZ4VertexSampleDataBasePool = {"Z4VertexSampleDataBase", 0, 512, 512, -2};
inline constexpr PoolFigures kKRArchiveCacheEntryPool = {"KRArchive::CacheEntry", 0, 64, 0, -2};
inline constexpr PoolFigures kWeakPointerSlotPool = {"WeakPointerSlot", 0, 1536, 256, -2};
