#pragma once

#include <cstddef>
#include <cstdint>

class WeakPointerID;

// The renderer's shadow data of one scene's lights: made with the scene, bound to it, and
// deleted with it. So far what the scene's life needs: the binding and the shadow-map size;
// rendering the shadow maps belongs to the frame's passes. Memory from the engine heap. Main
// thread only.
class ShadowLightMap {
public:
    // The size a scene asks for.
    static constexpr std::int32_t kSceneMapSize = 1024;

    // scene: the owner (a Scene, seen here only as what weak pointers refer to).
    ShadowLightMap(WeakPointerID* scene, std::int32_t size) : mpScene(scene), mSize(size) {}
    ShadowLightMap(const ShadowLightMap&) = delete;
    ShadowLightMap& operator=(const ShadowLightMap&) = delete;
    ~ShadowLightMap() = default;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;

    WeakPointerID* GetScene() const { return mpScene; }
    std::int32_t GetSize() const { return mSize; }

private:
    WeakPointerID* mpScene;
    std::int32_t mSize;
};
