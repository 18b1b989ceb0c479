#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

// A slot that holds one lazily created object per thread: the first Get on a thread creates
// that thread's object through CreateObject; later calls on the same thread return it. Each
// thread caches its own pointer, so a thread never sees, clears or replaces another thread's
// object. The slot owns every object it created and destroys them all (DestroyObject) when it
// is destroyed; ending a thread does not destroy its object. Get is thread-safe; destroying the
// slot while other threads still use their objects is not.
class TlsPtrBase {
public:
    TlsPtrBase();
    // Derived classes call DestroyAll in their own destructor, while DestroyObject still works.
    virtual ~TlsPtrBase();
    TlsPtrBase(const TlsPtrBase&) = delete;
    TlsPtrBase& operator=(const TlsPtrBase&) = delete;

    // The calling thread's object, created on first use; null only when CreateObject fails
    // (then the next call tries again).
    void* GetObjectPointer();

protected:
    virtual void* CreateObject() = 0;
    virtual void DestroyObject(void* object) = 0;
    // Destroys every object the slot created, on every thread, and forgets them; the next Get
    // on any thread creates a new one. Not to be called while other threads use the slot.
    void DestroyAll();

private:
    // Never reused (DestroyAll takes a new one), so a thread's cached pointer from an earlier
    // slot or an earlier round can never match.
    uint64_t mSerial;
    std::mutex mMutex;
    std::vector<void*> mObjects;
};

template <class T> class TlsPtr : public TlsPtrBase {
public:
    TlsPtr() = default;
    ~TlsPtr() override { DestroyAll(); }

    T* Get() { return static_cast<T*>(GetObjectPointer()); }
    T* operator->() { return Get(); }
    T& operator*() { return *Get(); }

protected:
    void* CreateObject() override { return new T(); }
    void DestroyObject(void* object) override { delete static_cast<T*>(object); }
};
