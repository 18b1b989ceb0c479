#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

// A bump allocator in pages, for records that live until the next reset: the renderer's
// per-frame draw records and parameter blocks, and the overflow of a mesh read. Objects made
// with New have their destructors run by Reset and FreeAll, the latest first; memory from Alloc
// is simply reused.
//
// Not thread-safe: each heap belongs to one thread (the render heap to the main thread).
class LinearHeap {
public:
    static constexpr std::uint32_t kDefaultPageSize = 64 * 1024;
    static constexpr std::uint32_t kMaxAlignment = 4096;

    explicit LinearHeap(std::uint32_t pageSize = kDefaultPageSize);
    ~LinearHeap();
    LinearHeap(const LinearHeap&) = delete;
    LinearHeap& operator=(const LinearHeap&) = delete;

    // bytes at an alignment (a power of two up to kMaxAlignment); a request larger than a page
    // gets a page of its own. Null for a bad alignment or when no page can be had. Valid until
    // the next Reset or FreeAll.
    void* Alloc(std::size_t bytes, std::size_t alignment);

    // Constructs a T in the heap and wraps it so that Reset destroys it. Null when no memory.
    template <class T, class... Args> T* New(Args&&... args) {
        void* wrapper = Alloc(sizeof(Wrapped), alignof(Wrapped));
        void* memory = wrapper != nullptr ? Alloc(sizeof(T), alignof(T)) : nullptr;
        if (memory == nullptr)
            return nullptr;
        T* object = new (memory) T(std::forward<Args>(args)...);
        mpObjects = new (wrapper) Wrapped{mpObjects, &Destroy<T>, object};
        return object;
    }

    // Destroys every object made with New, sets every page's used size to 0 and makes the first
    // page current.
    void Reset();
    // Reset, then frees every page.
    void FreeAll();

    int GetPageCount() const;
    // Bytes handed out (with alignment padding) since the last reset.
    std::uint64_t GetBytesUsed() const;

    // The renderer's per-frame heap: reset at the end of every rendered frame, freed at the
    // render device's shut-down. Main thread only.
    static LinearHeap& GetRenderHeap();

private:
    struct Page {
        Page* mpNext;
        std::size_t mSize; // bytes after the header
        std::size_t mUsed;
    };
    struct Wrapped {
        Wrapped* mpNext;
        void (*mpDestroy)(void*);
        void* mpObject;
    };

    template <class T> static void Destroy(void* object) { static_cast<T*>(object)->~T(); }
    static std::byte* PageData(Page* page);
    static void* Carve(Page* page, std::size_t bytes, std::size_t alignment);
    void DestroyObjects();

    std::uint32_t mPageSize;
    Page* mpFirst = nullptr;
    Page* mpCurrent = nullptr;
    Wrapped* mpObjects = nullptr;
};
