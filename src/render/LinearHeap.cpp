#include "render/LinearHeap.h"

#include "core/memory/EngineHeap.h"

#include <algorithm>

namespace {

// Page data starts this aligned; larger alignments are padded inside the page.
constexpr std::size_t kPageDataAlignment = 16;
constexpr std::size_t kHeaderBytes =
    (sizeof(void*) * 3 + kPageDataAlignment - 1) / kPageDataAlignment * kPageDataAlignment;

} // namespace

LinearHeap::LinearHeap(std::uint32_t pageSize) : mPageSize(std::max<std::uint32_t>(pageSize, 256)) {}

LinearHeap::~LinearHeap() {
    FreeAll();
}

std::byte* LinearHeap::PageData(Page* page) {
    return reinterpret_cast<std::byte*>(page) + kHeaderBytes;
}

void* LinearHeap::Carve(Page* page, std::size_t bytes, std::size_t alignment) {
    const auto base = reinterpret_cast<std::uintptr_t>(PageData(page));
    const std::uintptr_t start = (base + page->mUsed + alignment - 1) & ~(static_cast<std::uintptr_t>(alignment) - 1);
    const std::size_t offset = static_cast<std::size_t>(start - base);
    if (offset > page->mSize || bytes > page->mSize - offset)
        return nullptr;
    page->mUsed = offset + bytes;
    return reinterpret_cast<void*>(start);
}

void* LinearHeap::Alloc(std::size_t bytes, std::size_t alignment) {
    static_assert(sizeof(Page) <= kHeaderBytes);
    if (alignment == 0 || alignment > kMaxAlignment || (alignment & (alignment - 1)) != 0)
        return nullptr;
    if (bytes == 0)
        bytes = 1;
    // Later pages may be empty after a reset: use the first that has room.
    for (Page* page = mpCurrent; page != nullptr; page = page->mpNext) {
        if (void* memory = Carve(page, bytes, alignment); memory != nullptr) {
            mpCurrent = page;
            return memory;
        }
    }
    if (bytes > SIZE_MAX - kHeaderBytes - alignment)
        return nullptr;
    const std::size_t size = std::max<std::size_t>(mPageSize, bytes + alignment);
    auto* page = static_cast<Page*>(EngineHeap::Alloc(kHeaderBytes + size));
    if (page == nullptr)
        return nullptr;
    page->mpNext = nullptr;
    page->mSize = size;
    page->mUsed = 0;
    if (mpFirst == nullptr) {
        mpFirst = page;
    } else {
        Page* last = mpCurrent != nullptr ? mpCurrent : mpFirst;
        while (last->mpNext != nullptr)
            last = last->mpNext;
        last->mpNext = page;
    }
    mpCurrent = page;
    return Carve(page, bytes, alignment);
}

void LinearHeap::DestroyObjects() {
    // Latest first: a later object may refer to an earlier one.
    while (mpObjects != nullptr) {
        Wrapped* wrapped = mpObjects;
        mpObjects = wrapped->mpNext;
        wrapped->mpDestroy(wrapped->mpObject);
    }
}

void LinearHeap::Reset() {
    DestroyObjects();
    for (Page* page = mpFirst; page != nullptr; page = page->mpNext)
        page->mUsed = 0;
    mpCurrent = mpFirst;
}

void LinearHeap::FreeAll() {
    DestroyObjects();
    while (mpFirst != nullptr) {
        Page* next = mpFirst->mpNext;
        EngineHeap::Free(mpFirst);
        mpFirst = next;
    }
    mpCurrent = nullptr;
}

int LinearHeap::GetPageCount() const {
    int count = 0;
    for (const Page* page = mpFirst; page != nullptr; page = page->mpNext)
        ++count;
    return count;
}

std::uint64_t LinearHeap::GetBytesUsed() const {
    std::uint64_t used = 0;
    for (const Page* page = mpFirst; page != nullptr; page = page->mpNext)
        used += page->mUsed;
    return used;
}

LinearHeap& LinearHeap::GetRenderHeap() {
    // Never destroyed, so nothing depends on the order of exit: the device's shut-down frees
    // its pages.
    static LinearHeap* heap = new LinearHeap();
    return *heap;
}
