#pragma once

#include "core/math/Matrix4.h"
#include "core/memory/StdAllocator.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class Agent;
class LightInstance;
class WeakPointerID;
class Z4RenderTarget;

// What one shadow-casting light drew in a frame: the agents whose render objects cast into its
// maps, and per shadow camera drawn its shadow texture (a pooled target, given back at the end
// of the frame's scene passes) and its view x projection.
struct Z4ShadowLight {
    std::vector<Agent*, StdAllocator<Agent*>> mAgents;
    std::vector<Z4RenderTarget*, StdAllocator<Z4RenderTarget*>> mTextures;
    std::vector<Matrix4, StdAllocator<Matrix4>> mMatrices;
};

// The renderer's shadow data of one scene's lights: made with the scene, bound to it, and
// deleted with it. The frame's shadow pass (renderframe) fills one entry per shadow-casting light
// in the order of the scene's light list, and empties the entries once the frame's passes are
// drawn, so no pointer it holds outlives the frame. Memory from the engine heap. Main thread
// only.
class ShadowLightMap {
public:
    // The size a scene asks for.
    static constexpr std::int32_t kSceneMapSize = 1024;

    using Entry = std::pair<LightInstance*, Z4ShadowLight>;
    using Entries = std::vector<Entry, StdAllocator<Entry>>;

    // scene: the owner (a Scene, seen here only as what weak pointers refer to).
    ShadowLightMap(WeakPointerID* scene, std::int32_t size) : mpScene(scene), mSize(size) {}
    ShadowLightMap(const ShadowLightMap&) = delete;
    ShadowLightMap& operator=(const ShadowLightMap&) = delete;
    ~ShadowLightMap() = default;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;

    WeakPointerID* GetScene() const { return mpScene; }
    std::int32_t GetSize() const { return mSize; }

    // The light's entry, appended when it has none.
    Z4ShadowLight& FindOrAdd(LightInstance* light);
    // Null when the light has no entry.
    Z4ShadowLight* Find(LightInstance* light);
    const Entries& GetEntries() const { return mEntries; }
    Entries& GetEntries() { return mEntries; }
    bool IsEmpty() const { return mEntries.empty(); }
    void Clear() { mEntries.clear(); }

    // The shadow textures of every entry in entry order ("gathered"): their count and the k-th
    // (null past the end).
    int GetShadowTextureCount() const;
    Z4RenderTarget* GetShadowTexture(int index) const;

private:
    WeakPointerID* mpScene;
    std::int32_t mSize;
    Entries mEntries;
};
