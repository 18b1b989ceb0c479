#pragma once

#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaName.h"

#include <cstdint>

class HandleObjectInfo;

// Resource types registered the way engine resources are, for the cache and handle tests.

// Stored through the default serialise as one int "mValue" (no size block), extension "tres".
// It records what the cache does to it: attaching (0), naming (22), locking (27 and 26) and
// loading its dependencies (13, which answers 1 and notes the lock count it saw).
class TestResource {
public:
    TestResource() { ++sLive; }
    TestResource(const TestResource& other) : mValue(other.mValue) { ++sLive; }
    ~TestResource() { --sLive; }
    TestResource& operator=(const TestResource&) = delete;

    static void RegisterMetaClass(MetaClassDescription* description);

    int mValue = 0;
    HandleObjectInfo* mpAttachedTo = nullptr;
    String mSetName;
    int mLockOps = 0;
    int mUnlockOps = 0;
    int mLockCountSeenByDependencies = -1;

    static int sLive;
};
META_TYPE_NAME(TestResource, "class TestResource");

// Derives from TestResource; extension "tder".
class TestDerivedResource : public TestResource {
public:
    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(TestDerivedResource, "class TestDerivedResource");

// An unrelated resource type; extension "toth".
class TestOther {
public:
    static void RegisterMetaClass(MetaClassDescription* description);
    int mValue = 0;
};
META_TYPE_NAME(TestOther, "class TestOther");

// A resource that takes video memory: attaching it to the cache (operation eMetaOpAddToCache) adds its bytes
// to the renderer's video-memory figure and sets its record's video size; destroying it takes
// them away again. Extension "ttex".
class TestTexture {
public:
    TestTexture() = default;
    TestTexture(const TestTexture&) = delete;
    TestTexture& operator=(const TestTexture&) = delete;
    ~TestTexture();

    static void RegisterMetaClass(MetaClassDescription* description);

    int mBytes = 0;
    std::int64_t mCounted = 0;
};
META_TYPE_NAME(TestTexture, "class TestTexture");

// A type whose load (25) loads its own record again while it runs, noting what that answered,
// and then fails. Extension "trec".
class TestReentrant {
public:
    static void RegisterMetaClass(MetaClassDescription* description);
    static HandleObjectInfo* spRecord;
    static int sInnerLoads;
    static bool sbInnerResult;
};
META_TYPE_NAME(TestReentrant, "class TestReentrant");

// Reads one int as its stored form but fails half way through writing it, as a serialiser
// that meets a value it cannot store does. Extension "tunw".
class TestUnwritable {
public:
    static void RegisterMetaClass(MetaClassDescription* description);
    int mValue = 0;
};
META_TYPE_NAME(TestUnwritable, "class TestUnwritable");

// A default-constructed T on the engine heap, as the type's Delete expects.
template <class T> T* NewTestObject() {
    return static_cast<T*>(GetMetaClassDescription<T>()->New());
}
