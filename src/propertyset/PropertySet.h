#pragma once

#include "containers/IntrusiveSet.h"
#include "containers/List.h"
#include "containers/Set.h"
#include "core/FunctionBase.h"
#include "core/LinkedList.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/memory/StdAllocator.h"
#include "meta/Flags.h"
#include "meta/Function1.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "propertyset/PropertyValue.h"
#include "resources/Handle.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class HandleObjectInfo;
class PropertySet;

// The tag of the key map's hook.
struct TagPropertyKeyInfoSet {};
META_TYPE_NAME(TagPropertyKeyInfoSet, "struct TagPropertyKeyInfoSet");

// The engine's typed key-value bag. Keys are Symbols; a value is any registered type that
// PropertyValue can hold. A key the set does not hold is looked up in its parents, an ordered
// list of handles to other sets (resources, loaded on demand), depth first.
//
// Changes are not delivered at once: a change marks the key's callback record pending and puts
// the set on the global list of modified sets; UpdateModifiedSets delivers them in passes.
// A change reaches the child sets (the loaded sets that have this set as a parent) that inherit
// the key.
//
// Parent lists come from files, so the parent graph may hold cycles and long chains that
// AddParent would refuse: every walk through parents or children visits a set at most once and
// stops kMaxWalkDepth deep.
//
// Sets, key records and callback records come from the pools "PropertySet",
// "PropertySet::KeyInfo" and "PropertySet::KeyCallbacks". Main thread only; nothing locks.
// The file form ("prop") and the post-load linking are in PropertySet_Serialize.cpp, callbacks
// and modification passes in PropertySet_Callbacks.cpp.
class PropertySet : public ListNode<PropertySet, 0> {
public:
    // mPropertyFlags bits.
    static constexpr std::uint32_t kFlagRuntime = 0x10;          // made by FindOrCreatePropertySet; saves store it
    static constexpr std::uint32_t kFlagReadExtraSet = 0x400;    // reading: a thrown-away set follows the keys
    static constexpr std::uint32_t kFlagNotSerializable = 0x800; // neither written nor read
    static constexpr std::uint32_t kFlagPostLoadQueued = 0x1000; // waits in the post-load queue
    static constexpr std::uint32_t kFlagPostLoadLocked = 0x2000; // holds a lock on its record until linked
    static constexpr std::uint32_t kFlagLoadedFromFile = 0x8000; // the file's value; off while keys are read

    // mModifiedFlags bits.
    static constexpr std::uint32_t kModifiedInList = 0x1;
    static constexpr std::uint32_t kModifiedCallbacksPending = 0x10;
    static constexpr std::uint32_t kModifiedKeyAdded = 0x20;
    static constexpr std::uint32_t kModifiedKeysRemoved = 0x40;
    static constexpr std::uint32_t kModifiedParentRemoved = 0x200;

    // Sweeps of one modification pass, and passes over one set in one UpdateModifiedSets.
    static constexpr int kMaxSweeps = 10;
    static constexpr int kMaxPassesPerUpdate = 10;
    // How deep a walk through parents or children goes.
    static constexpr int kMaxWalkDepth = 64;

    // One local key: a node of the key map.
    class KeyInfo : public IntrusiveSetHook<TagPropertyKeyInfoSet> {
    public:
        static constexpr std::uint32_t kFlagRemoved = 0x1;     // freed by the next modification pass
        static constexpr std::uint32_t kFlagKeepOnPrune = 0x2; // PruneKeysEqualToParents leaves it
        // Scripts were handed the value by its address: the value unbinds its script objects
        // (PropertySetHooks::mpUnbindValue) before it is replaced or freed. Main thread only.
        static constexpr std::uint32_t kFlagScriptBound = 0x4;

        KeyInfo() = default;
        ~KeyInfo() { UnbindScriptObjects(); }
        // The key and a copy of the value; the copy is in no map and has no flags.
        KeyInfo(const KeyInfo& other)
            : IntrusiveSetHook<TagPropertyKeyInfoSet>(), mKeyName(other.mKeyName), mValue(other.mValue) {}
        KeyInfo& operator=(const KeyInfo&) = delete;

        // From the pool "PropertySet::KeyInfo"; null when it gives nothing.
        static void* operator new(std::size_t size) noexcept;
        static void operator delete(void* memory) noexcept;
        // Placement forms for the registry's Construct and CopyConstruct.
        static void* operator new(std::size_t, void* memory) noexcept { return memory; }
        static void operator delete(void*, void*) noexcept {}

        // Replaces the value (a copy of value, or a default one when value is null; a null type
        // empties it). When set's record is a cache entry that is not persistent, it is made
        // persistent, with a console line, so the change is not purged. Then the key counts as
        // changed in set. False when the value could not be stored (the key is then empty).
        bool SetValue(PropertySet* set, const void* value, MetaClassDescription* type);

        void* GetValuePtr() { return mValue.GetValuePtr(); }
        MetaClassDescription* GetValueType() const { return mValue.GetType(); }
        bool IsRemoved() const { return (mFlags & kFlagRemoved) != 0; }
        const Symbol& GetIntrusiveSetKey() const { return mKeyName; }

        // Members "mKeyName" and "mValue"; operation eMetaOpObjectState; typed New and Delete use the pool.
        static void RegisterMetaClass(MetaClassDescription* description);

        std::uint32_t mFlags = 0;
        Symbol mKeyName;
        PropertyValue mValue;

    private:
        void UnbindScriptObjects();
    };

    // The callbacks of one watched key, in the order they were added.
    class KeyCallbacks : public ListNode<KeyCallbacks, 0> {
    public:
        static constexpr std::uint32_t kFlagPending = 0x1;

        explicit KeyCallbacks(Symbol key) : mKey(key) {}
        // Deletes the callbacks it still holds.
        ~KeyCallbacks();
        KeyCallbacks(const KeyCallbacks&) = delete;
        KeyCallbacks& operator=(const KeyCallbacks&) = delete;

        // From the pool "PropertySet::KeyCallbacks"; null when it gives nothing.
        static void* operator new(std::size_t size) noexcept;
        static void operator delete(void* memory) noexcept;

        bool IsPending() const { return (mFlags & kFlagPending) != 0; }
        int GetCallbackCount() const { return mCallbacks.GetCount(); }
        FunctionBase* GetFirstCallback() const { return mCallbacks.GetHead(); }

    private:
        friend class PropertySet;

        // Where a call in progress goes next; moved on when that callback is removed.
        struct Cursor {
            FunctionBase* mpNext;
            Cursor* mpOuter;
        };

        Symbol mKey;
        std::uint32_t mFlags = 0;
        LinkedList<FunctionBase, 0> mCallbacks;
        // Callbacks removed while a call of this record runs; deleted when it ends.
        LinkedList<FunctionBase, 0> mRemoved;
        Cursor* mpCursors = nullptr;
        int mCallDepth = 0;
        bool mbDetached = false; // taken out of its set while a call ran; freed when it ends
        // Changes of the key seen, and the count at the last CallCallbacksForOwner call.
        std::uint32_t mChangeCount = 0;
        std::uint32_t mOwnerCallStamp = 0;
    };

    using KeyMap = IntrusiveSet<Symbol, KeyInfo, TagPropertyKeyInfoSet, std::less<Symbol>>;
    using ParentList = List<Handle<PropertySet>>;

    PropertySet();
    // A copy has the source's version, flags (not the post-load ones), keys (not those marked
    // removed) and parents, and is registered with its parents; it has no callbacks, children
    // or record.
    PropertySet(const PropertySet& other);
    // Replaces keys and parents by the source's, which counts as a change of every key it gets.
    PropertySet& operator=(const PropertySet& other);
    // Leaves the modified list and the post-load queue, unlinks from its parents, frees keys and
    // callbacks, gives up its record (which no longer holds it) and whatever it held on it.
    ~PropertySet();

    // From the pool "PropertySet"; null when it gives nothing.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;
    static void* operator new(std::size_t, void* memory) noexcept { return memory; }
    static void operator delete(void*, void*) noexcept {}

    // Keys and values --------------------------------------------------------------------------

    // The local record (also one marked removed; with create its removed mark is cleared); else,
    // with create, a new local record with an empty value (the key counts as changed; null only
    // when the pool gives nothing); else, with searchParents, the first record found in the
    // usable parents, depth first.
    KeyInfo* GetKeyInfo(Symbol key, bool create, bool searchParents);
    // A new local key with a default value of the type (a key already local keeps its value and
    // loses a removed mark); either way the key counts as changed and the set is marked modified
    // (0x20).
    void AddKey(Symbol key, MetaClassDescription* type);
    // A key found only in a parent gets a local copy of the nearest parent's value.
    void MakeKeyLocal(Symbol key);
    // Marks a local key removed (freed by the next pass, found until then); false when the key
    // is not local.
    bool RemoveKey(Symbol key);
    // Clears the removed mark of a local key; false when the key is not local.
    bool RestoreKey(Symbol key);
    bool ExistKey(Symbol key, bool searchParents);
    bool ExistKeyInParents(Symbol key);
    MetaClassDescription* GetKeyType(Symbol key);
    // The local value (null when the local key has no type, without asking the parents); for a
    // key that is not local and searchParents, the first parent value found, depth first.
    void* GetKeyValuePtr(Symbol key, bool searchParents);
    // Inserts every local key and, when asked, those of all usable ancestors.
    void GetKeys(Set<Symbol>& keys, bool includeParents);

    // A remembered look-up of one local key, for callers that read the same key every frame. It
    // stays valid while the set keeps that key record; any record the set frees (or the set's
    // end) changes the set's key generation, and the slot is then looked up afresh.
    class KeySlot {
    public:
        KeySlot() = default;
        explicit KeySlot(Symbol key) : mKey(key) {}
        const Symbol& GetKey() const { return mKey; }
        void Reset() { mpInfo = nullptr; }

    private:
        friend class PropertySet;
        Symbol mKey;
        const PropertySet* mpSet = nullptr;
        std::uint64_t mGeneration = 0;
        KeyInfo* mpInfo = nullptr;
    };
    // GetKeyValuePtr of the slot's key: the same answer, without a search while the slot holds.
    void* GetKeyValuePtr(KeySlot& slot, bool searchParents);
    // The record of the slot's key when it is local, else null.
    KeyInfo* GetLocalKeyInfo(KeySlot& slot);
    // Changes whenever a key record of this set is freed; unique among all sets ever made, so a
    // new set at a freed set's address never has the old one's generation.
    std::uint64_t GetKeyGeneration() const { return mKeyGeneration; }

    // The value of type T: a local key of another type gives null without asking the parents.
    template <class T> T* GetKeyValuePtr(Symbol key, bool searchParents);
    // The same with the type given by its description.
    void* GetTypedValuePtr(Symbol key, bool searchParents, MetaClassDescription* type);
    // Copies the value of type T into out; false (out untouched) when there is none.
    template <class T> bool GetKeyValue(Symbol key, T& out, bool searchParents);
    // Without overwrite, nothing happens when this set or a parent has the key.
    template <class T> void SetKeyValue(Symbol key, const T& value, bool overwrite);

    // Parents and children ------------------------------------------------------------------------

    // An unusable handle is ignored (true). Refused (false): this set, one of its ancestors,
    // or a set from which this set can be reached (a descendant), which would close a cycle.
    // With notify, every key of the parent and its ancestors counts as changed here.
    bool AddParent(const Handle<PropertySet>& parent, bool notify);
    // mode 1 or 2 also marks removed the local keys whose origin was the removed parent.
    void RemoveParent(const Handle<PropertySet>& parent, std::int32_t mode);
    void ClearParents();
    // Every child removes this set from its parents.
    void UnlinkChildren();
    // Every parent that is in memory or loads records this set as a child.
    void RegisterWithParents();
    // Records child (once); the first child makes the set attach to the handle's record and lock it.
    void AddChild(PropertySet* child, const Handle<PropertySet>& handleOfThis);
    // The last child gone releases that lock.
    void RemoveChild(PropertySet* child);
    bool IsParent(const HandleBase& handle, bool recursive);
    void GetParents(Set<Handle<PropertySet>>& parents, bool recursive);
    const ParentList& GetParentList() const { return mParentList; }
    int GetChildCount() const { return static_cast<int>(mChildren.size()); }
    PropertySet* GetChild(int index) const { return mChildren[static_cast<std::size_t>(index)]; }
    // The nearest set holding the key (this set when it is local); empty when none.
    Handle<PropertySet> GetKeyHolderHandle(Symbol key);
    // The most distant set defining the key along the first parents that have it.
    Handle<PropertySet> GetKeyOriginHandle(Symbol key);

    // Bulk operations ---------------------------------------------------------------------------

    // Copies every key (and value) the source provides into local keys; a present filter set
    // limits the keys to those it has. With alsoAddParents, adds the source's parents (only the
    // filter itself when a filter is given) that are not this set or already among its ancestors.
    void ImportKeyValues(PropertySet* source, bool includeSourceParents, bool alsoAddParents,
                         const Handle<PropertySet>& filter);
    // Marks removed every local key (not flagged KeyInfo::kFlagKeepOnPrune) whose value equals the one it would
    // inherit from its parents.
    void PruneKeysEqualToParents();
    bool HasAllKeysOf(PropertySet* other);
    // Frees every key record; withCallbacks also every callback and callback record.
    void ClearKeys(bool withCallbacks);
    // Parents, children, keys and callbacks.
    void Clear();

    // Handles -------------------------------------------------------------------------------------

    // Takes the record when the set has none; one that is not a cache entry gains a handle
    // reference, which the set drops when it dies.
    void AttachObjectInfo(HandleObjectInfo* record);
    HandleObjectInfo* GetObjectInfo() const { return mpObjectInfo; }
    // A handle on the set's record, found through its children or made (an unnamed record
    // holding this set) when it has none.
    Handle<PropertySet> GetHandle();

    // Callbacks and modification tracking (PropertySet_Callbacks.cpp) -----------------------------

    // Joins the modified list (once) and ORs the flags into the state.
    void MarkModified(std::uint32_t flags);
    // Called whenever a key of source changes. In a set other than source, nothing happens
    // unless source is the set that provides the key to it. A record of the key becomes pending
    // (the set joins the modified list); the change goes on to the children unless the record
    // was pending already.
    void KeyChanged(PropertySet* source, Symbol key);
    // The set owns the callback from now on (it is deleted at once when no record can be made:
    // false). False for null.
    bool AddKeyCallback(Symbol key, FunctionBase* callback);
    template <class T> bool AddKeyCallback(Symbol key, void (*function)(T));
    template <class T> bool AddKeyCallback(Symbol key, void (*function)(const T&));
    // Deletes, in every record of the key, the first callback the pattern equals.
    bool RemoveKeyCallback(Symbol key, const FunctionBase& pattern);
    void RemoveCallbacksForOwner(void* object);
    bool HasKeyCallback(Symbol key, const FunctionBase* callback);
    // Calls every callback with its key's value, then those whose records became pending, until
    // a sweep calls nothing or kMaxSweeps sweeps ran; returns the number of sweeps.
    int CallAllCallbacks();
    // The same for the callbacks bound to object; later sweeps call the records whose key
    // changed since. Pending marks are left for the next pass unless every callback of the
    // record is the owner's.
    int CallCallbacksForOwner(void* object);
    // One modification pass: frees the keys marked removed, delivers pending callbacks in at
    // most kMaxSweeps sweeps, leaves the modified list (unless the callbacks removed keys, which
    // a later pass frees). With propagation, each child gets the remaining state bits and its
    // own pass. Callbacks may change any set, but must not destroy the one being passed over.
    void ProcessModifications(bool propagateToChildren);
    // Passes over the head of the modified list until it is empty. A set passed over
    // kMaxPassesPerUpdate times in one call (callbacks that keep changing each other) is left
    // for the next call, with one console line.
    static void UpdateModifiedSets();
    static int GetModifiedSetCount();
    std::uint32_t GetModifiedFlags() const { return mModifiedFlags; }
    // The first record of the key, or null.
    KeyCallbacks* FindKeyCallbacks(Symbol key) const;

    // Serialisation and post-load linking (PropertySet_Serialize.cpp) -----------------------------

    // While a batch lives, the sets read on this thread wait to be linked to their parents as
    // they do inside a property-set load; the outermost batch or load links them, in read
    // order, when it ends. An owner that reads many sets at once (a scene's agent records)
    // links them after the whole read.
    class PostLoadBatch {
    public:
        PostLoadBatch();
        ~PostLoadBatch();
        PostLoadBatch(const PostLoadBatch&) = delete;
        PostLoadBatch& operator=(const PostLoadBatch&) = delete;
    };

    // How deep property-set loads and batches are nested now, and the sets waiting to be linked.
    static int GetPostLoadDepth();
    static int GetPostLoadQueueLength();

    // Extension "prop"; members "mPropVersion", "mPropertyFlags", "mParentList", "mKeyMap"
    // (not serialised); operations eMetaOpSerialize, eMetaOpSetObjectName, eMetaOpAddToCache and eMetaOpLoad; New and
    // Delete use the pool.
    static void RegisterMetaClass(MetaClassDescription* description);
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    static MetaOpResult MetaOperation_SetObjectName(void* object, MetaClassDescription* description,
                                                    MetaMemberDescription* member, void* userData);
    static MetaOpResult MetaOperation_AddToCache(void* object, MetaClassDescription* description,
                                                 MetaMemberDescription* member, void* userData);
    static MetaOpResult MetaOperation_Load(void* object, MetaClassDescription* description,
                                           MetaMemberDescription* member, void* userData);

    std::int32_t mPropVersion = 0;
    Flags mPropertyFlags;

private:
    class Walk;
    class PostLoadQueue;
    using ChildList = std::vector<PropertySet*, StdAllocator<PropertySet*>>;

    // Whether a parent handle is usable: its set is in memory, its record knows it exists or
    // loads on demand, or the file system finds its file.
    static bool IsUsable(const HandleBase& handle);
    // The set of a usable parent handle, loading it on demand; null otherwise.
    static PropertySet* UsableParent(const HandleBase& handle);
    // The set of a handle whose object is in memory or loads; null otherwise.
    static PropertySet* LoadedParent(const HandleBase& handle);
    // The set a handle's record holds now, without loading.
    static PropertySet* ResidentSet(const HandleBase& handle);

    KeyInfo* FindLocalKey(Symbol key) const;
    KeyInfo* FindKeyInParents(Symbol key, Walk& walk);
    void* FindValueInParents(Symbol key, Walk& walk);
    void* FindTypedValueInParents(Symbol key, MetaClassDescription* type, Walk& walk);
    PropertySet* FindKeyHolder(Symbol key, Walk& walk);
    PropertySet* FindKeyHolder(Symbol key);
    PropertySet* FindKeyOrigin(Symbol key, Walk& walk);
    bool HasAncestor(const PropertySet* ancestor, Walk& walk);
    bool IsParent(const HandleBase& handle, bool recursive, Walk& walk);
    void CollectKeys(Set<Symbol>& keys, bool includeParents, Walk& walk);
    void CollectParents(Set<Handle<PropertySet>>& parents, bool recursive, Walk& walk);
    void CopyFrom(const PropertySet& other);
    void FreeKey(KeyInfo* info);
    void ReleaseChildLock();

    // PropertySet_Callbacks.cpp
    void LeaveModifiedList();
    void KeyChanged(PropertySet* source, Symbol key, Walk& walk);
    // KeyChanged as the set that now provides the key (used when what this set inherits changed).
    void InheritedKeyChanged(Symbol key);
    void ProcessModifications(bool propagateToChildren, Walk& walk);
    // Calls the record's callbacks (those of owner only, when given) with the key's value; the
    // number called. The record may be freed when the call ends and it has no callbacks left.
    int CallRecord(KeyCallbacks* record, void* owner, bool clearPending);
    // One sweep over the records: each that want(record) accepts goes to call(record), which
    // answers how many callbacks it called; the sum.
    template <class Want, class Call> int Sweep(Want want, Call call);
    // A record being called stays allocated until its last call ends.
    static void BeginRecordCall(KeyCallbacks* record);
    void EndRecordCall(KeyCallbacks* record);
    // Unlinks and deletes the callback, or defers the delete while the record is being called.
    static void DeleteCallback(KeyCallbacks* record, FunctionBase* callback);
    // Frees the record, or detaches it while a call of it runs.
    void FreeRecord(KeyCallbacks* record);
    void DeleteAllCallbacks();

    // PropertySet_Serialize.cpp
    enum KeysRead { eKeysRead, eKeysFailed, eKeysAbandoned };
    MetaOpResult SerializeKeys(MetaStream& stream);
    // eKeysFailed: a value failed, the data went on; eKeysAbandoned: the stream failed.
    KeysRead ReadKeys(MetaStream& stream);
    void RemoveFromPostLoadQueue();

    static std::uint64_t NextKeyGeneration();

    std::uint32_t mModifiedFlags = 0;
    std::uint64_t mKeyGeneration = NextKeyGeneration();
    LinkedList<KeyCallbacks, 0> mKeyCallbacks;
    ParentList mParentList;
    ChildList mChildren;
    KeyMap mKeyMap;
    HandleObjectInfo* mpObjectInfo = nullptr;
    bool mbHoldsRecordReference = false; // a handle reference on mpObjectInfo
    bool mbHoldsChildLock = false;       // a lock on mpObjectInfo for the children
    // UpdateModifiedSets: the call that last passed over the set, and how often it did.
    std::uint64_t mUpdateSerial = 0;
    int mUpdatePasses = 0;

    friend class KeyInfo;
};
META_TYPE_NAME(PropertySet, "class PropertySet");

// The cached set of the name when it is in memory or its file loads, unchanged; otherwise a new
// empty run-time set (flagged kFlagRuntime) cached under that name, its record made persistent
// (a record that knows the name but whose file is missing or failed takes the new set). Empty
// without an object cache, for an empty name, or when the name is cached as another type.
Handle<PropertySet> FindOrCreatePropertySet(const String& name);
// Clears the persistent flag of the set's cache record and its last-used frame, so the cache's
// purge may drop the set once nothing else holds it. Nothing for an empty handle.
void UnpinPropertySet(const Handle<PropertySet>& handle);
// Clears the persistent flag and takes the record out of the cache at once (its set is deleted
// unless another holder keeps the record alive, which then loads it again on use).
void FlushPropertySet(const Handle<PropertySet>& handle);
META_TYPE_NAME(PropertySet::KeyInfo, "class PropertySet::KeyInfo");

template <class T> T* PropertySet::GetKeyValuePtr(Symbol key, bool searchParents) {
    return static_cast<T*>(GetTypedValuePtr(key, searchParents, ::GetMetaClassDescription<T>()));
}

template <class T> bool PropertySet::GetKeyValue(Symbol key, T& out, bool searchParents) {
    const T* value = GetKeyValuePtr<T>(key, searchParents);
    if (value == nullptr)
        return false;
    if (value != &out)
        out = *value;
    return true;
}

template <class T> void PropertySet::SetKeyValue(Symbol key, const T& value, bool overwrite) {
    if (!overwrite && ExistKey(key, true))
        return;
    if (KeyInfo* info = GetKeyInfo(key, true, false))
        info->SetValue(this, &value, ::GetMetaClassDescription<T>());
}

template <class T> bool PropertySet::AddKeyCallback(Symbol key, void (*function)(T)) {
    return AddKeyCallback(key, new Function1<T>(function));
}

template <class T> bool PropertySet::AddKeyCallback(Symbol key, void (*function)(const T&)) {
    return AddKeyCallback(key, new Function1<T>(function));
}
