#pragma once

#include <memory>
#include <utility>

// An owning pointer whose copies own clones of the object: records that own buffers or trees
// copy member by member without ever giving one object two owners.
template <class T> class ClonedPtr {
public:
    ClonedPtr() = default;
    explicit ClonedPtr(std::unique_ptr<T> object) : mpObject(std::move(object)) {}
    ClonedPtr(const ClonedPtr& other) : mpObject(other.mpObject ? std::make_unique<T>(*other.mpObject) : nullptr) {}
    ClonedPtr(ClonedPtr&&) noexcept = default;
    ClonedPtr& operator=(const ClonedPtr& other) {
        if (this != &other)
            mpObject = other.mpObject ? std::make_unique<T>(*other.mpObject) : nullptr;
        return *this;
    }
    ClonedPtr& operator=(ClonedPtr&&) noexcept = default;
    ~ClonedPtr() = default;

    T* get() const { return mpObject.get(); }
    T* operator->() const { return mpObject.get(); }
    T& operator*() const { return *mpObject; }
    explicit operator bool() const { return mpObject != nullptr; }
    void reset(T* object = nullptr) { mpObject.reset(object); }
    T& emplace() {
        mpObject = std::make_unique<T>();
        return *mpObject;
    }

private:
    std::unique_ptr<T> mpObject;
};
