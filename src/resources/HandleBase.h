#pragma once

#include "containers/Ptr.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "resources/HandleObjectInfo.h"

#include <utility>

class MetaStream;

// A reference to a cached resource: one pointer to its cache record, null for the empty
// handle. Every set handle is one handle reference on its record, which keeps the record (not
// the object) alive; the first access to the object loads it. A handle may also point at the
// cache's shared null record, which never yields an object.
//
// In data files a handle is stored as its resource's name. Handles order by name (byte-wise,
// a name before any longer name that begins with it), so maps and sets keyed by handles sort
// by resource name.
//
// HandleBase is also the untyped handle of members whose resource type is not fixed: its
// stored name finds the type by its extension. Main thread only.
class HandleBase {
public:
    HandleBase() = default;
    HandleBase(const HandleBase& other) { SetObjectInfo(other.mpObjectInfo); }
    HandleBase(HandleBase&& other) noexcept : mpObjectInfo(std::exchange(other.mpObjectInfo, nullptr)) {}
    explicit HandleBase(HandleObjectInfo* record) { SetObjectInfo(record); }
    explicit HandleBase(const Ptr<HandleObjectInfo>& record) { SetObjectInfo(record.Get()); }
    ~HandleBase() { Clear(); }

    HandleBase& operator=(const HandleBase& other) {
        SetObjectInfo(other.mpObjectInfo);
        return *this;
    }
    HandleBase& operator=(HandleBase&& other) noexcept;
    HandleBase& operator=(const Ptr<HandleObjectInfo>& record) {
        SetObjectInfo(record.Get());
        return *this;
    }

    // Empties the handle, then drops its reference on the record it held.
    void Clear();
    // References the new record before dropping the old, so a handle may be given its own record.
    void SetObjectInfo(HandleObjectInfo* record);
    HandleObjectInfo* GetObjectInfo() const { return mpObjectInfo; }
    // The cache's record for the name and type (ObjCacheMgr::FindOrAddObjectInfo); empty when
    // no cache exists.
    void SetObject(const String& name, MetaClassDescription* type);

    bool IsEmpty() const { return mpObjectInfo == nullptr; }
    // The record's name; the shared empty String for an empty handle.
    const String& GetObjectName() const;
    // Null for an empty handle.
    MetaClassDescription* GetTypeDescription() const;
    // The object, loading it when the record asks for it; stamps the record as used in this
    // engine frame. Null for an empty handle or a resource that cannot be loaded.
    void* GetObject() const;
    // Whether the object can be had without a failed load: false for an empty handle, a failed
    // record, or a cache entry whose object is not in memory.
    bool IsLoaded() const;
    bool HasLoadFailed() const;
    // Whether the resource exists: in memory, or known to the cache or the file system.
    bool ObjectExists() const;
    // Loaded, or known to exist so that GetObject can load it; false for an empty handle.
    bool IsAvailable() const { return IsLoaded() || ObjectExists(); }
    bool QuickSave() const;
    bool Reload(const String& fileName) const;
    // Both empty; or, when both records hold an object, the same object; else the same record.
    bool EqualTo(const HandleBase& other) const;
    // Whether the object belongs to a record of the cache.
    static bool IsObjectCached(const void* object);

    // A handle that is always empty, for code that returns an empty handle by reference.
    static const HandleBase& GetEmptyHandle();

    friend bool operator<(const HandleBase& a, const HandleBase& b) {
        return a.GetObjectName().compare(b.GetObjectName()) < 0;
    }
    friend bool operator<(const HandleBase& a, const String& b) { return a.GetObjectName().compare(b) < 0; }
    friend bool operator<(const String& a, const HandleBase& b) { return a.compare(b.GetObjectName()) < 0; }

    // The description of the untyped handle: flags kMetaClassHandle | kMetaClassSetOnly4; operations eMetaOpSerialize
    // (the name only for a cache entry; reading finds the type by the name's extension), 6, 15, 13, 24, 9.
    static void RegisterMetaClass(MetaClassDescription* description);

    // The operation bodies every handle type shares (user data as the ids give).
    // 15: continues the running CRC-32 over the name of a set handle.
    static MetaOpResult MetaOperation_ObjectState(void* object, MetaClassDescription* description,
                                                  MetaMemberDescription* member, void* userData);
    // 23: the name into the out String.
    static MetaOpResult MetaOperation_ToString(void* object, MetaClassDescription* description,
                                               MetaMemberDescription* member, void* userData);
    // 9: EqualTo into the Meta::Equivalence record.
    static MetaOpResult MetaOperation_Equivalence(void* object, MetaClassDescription* description,
                                                  MetaMemberDescription* member, void* userData);
    // 13: loads the object, then runs its type's operation eMetaOpLoadDependencies while locked; 0 for an empty
    // handle or a failed load.
    static MetaOpResult MetaOperation_LoadDependencies(void* object, MetaClassDescription* description,
                                                       MetaMemberDescription* member, void* userData);
    // 24: the name into the out String.
    static MetaOpResult MetaOperation_GetObjectName(void* object, MetaClassDescription* description,
                                                    MetaMemberDescription* member, void* userData);
    // 20 and 6 of the untyped handle.
    static MetaOpResult MetaOperation_SerializeUntyped(void* object, MetaClassDescription* description,
                                                       MetaMemberDescription* member, void* userData);
    static MetaOpResult MetaOperation_ConvertFromUntyped(void* object, MetaClassDescription* description,
                                                         MetaMemberDescription* member, void* userData);

    // What the per-type operations of Handle<T> do, given T's description.
    // 20: writes the name; reading a non-empty name points the handle at its record for type.
    static MetaOpResult SerializeTyped(HandleBase* handle, MetaClassDescription* type, MetaStream* stream);
    // 10: the record for the text and type (the null record for an empty text).
    static void FromStringTyped(HandleBase* handle, MetaClassDescription* type, const String& text);
    // 6: from a String, or from any handle type by its name looked up again for type; anything
    // else goes to the default conversion.
    static MetaOpResult ConvertFromTyped(HandleBase* handle, MetaClassDescription* targetDescription,
                                         MetaClassDescription* type, void* userData);

    // The record a lock of lockType read from a stream takes for the name: the cache's record
    // when its type (from the name's extension, else the cached record's) is lockType or derives
    // from it; otherwise null, with a warning.
    static HandleObjectInfo* FindLockRecord(const String& name, MetaClassDescription* lockType);

    // eMetaOpCreateComputedValue makes a computed value for the animation mixers, a class of the
    // animation layer, through ResourcesHooks::mpCreateComputedValue; without it the out pointer
    // is null.
    static MetaOpResult CreateComputedValueTyped(MetaClassDescription* handleDescription, void* userData);
    // eMetaOpCreateAnimMixer (on the handle types animations mix: Handle<T>::InstallMixerCreation)
    // makes a mixer of the handle type, also an animation-layer class, through
    // ResourcesHooks::mpCreateMixer; without it the operation fails as for a type that has none
    // and leaves the request alone.
    static MetaOpResult CreateMixerTyped(MetaClassDescription* handleDescription, void* userData);

protected:
    HandleObjectInfo* mpObjectInfo = nullptr;
};
META_TYPE_NAME(HandleBase, "class HandleBase");
