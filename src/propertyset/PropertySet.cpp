#include "propertyset/PropertySet.h"
#include "propertyset/PropertySetHooks.h"

#include "core/Console.h"
#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "propertyset/PropertySetWalk.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"

#include <algorithm>
#include <atomic>

namespace {

MetaClassDescription* SetDescription() {
    return GetMetaClassDescription<PropertySet>();
}

void* NewKeyInfo() {
    return new PropertySet::KeyInfo();
}

void DeleteKeyInfo(void* object) {
    delete static_cast<PropertySet::KeyInfo*>(object);
}

constexpr MetaTypedEntries kKeyInfoEntries{
    &NewKeyInfo,
    &DeleteKeyInfo,
    &MetaClassDescription_Typed<PropertySet::KeyInfo>::Construct,
    &MetaClassDescription_Typed<PropertySet::KeyInfo>::CopyConstruct,
    &MetaClassDescription_Typed<PropertySet::KeyInfo>::Destroy,
    nullptr,
};

MetaOpResult KeyInfoObjectState(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* info = static_cast<PropertySet::KeyInfo*>(object);
    if (info == nullptr)
        return eMetaOp_Succeed;
    bool ok = Meta::PerformOperation(&info->mKeyName, GetMetaClassDescription<Symbol>(), nullptr, eMetaOpObjectState,
                                     userData) != eMetaOp_Fail;
    if (MetaClassDescription* type = info->GetValueType())
        ok &= Meta::PerformOperation(info->GetValuePtr(), type, nullptr, eMetaOpObjectState, userData) != eMetaOp_Fail;
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

} // namespace

// KeyInfo ----------------------------------------------------------------------------------------

void* PropertySet::KeyInfo::operator new(std::size_t) noexcept {
    return GetClassPool<KeyInfo, kPropertySetKeyInfoPool>().Alloc(sizeof(KeyInfo), "KeyInfo");
}

void PropertySet::KeyInfo::operator delete(void* memory) noexcept {
    if (memory != nullptr)
        GetClassPool<KeyInfo, kPropertySetKeyInfoPool>().Free(memory);
}

void PropertySet::KeyInfo::UnbindScriptObjects() {
    if ((mFlags & kFlagScriptBound) == 0)
        return;
    mFlags &= ~kFlagScriptBound;
    if (auto unbind = GetPropertySetHooks().mpUnbindValue)
        unbind(mValue.GetValuePtr(), mValue.GetType());
}

bool PropertySet::KeyInfo::SetValue(PropertySet* set, const void* value, MetaClassDescription* type) {
    // Storing the value into itself keeps it where it is.
    if (value == nullptr || value != mValue.GetValuePtr() || type != mValue.GetType())
        UnbindScriptObjects();
    const bool stored = mValue.SetValue(value, type);
    if (set == nullptr)
        return stored;
    HandleObjectInfo* record = set->mpObjectInfo;
    if (record != nullptr && record->IsCacheEntry() && !record->TestFlags(HandleObjectInfo::kFlagPersistent)) {
        ConsoleLog(ConsoleLevel::kDetail, nullptr, "\"%s\" has been modified, marking it a non-purgable.\n",
                   record->GetObjectName().c_str());
        record->SetPersistent(true);
    }
    set->KeyChanged(set, mKeyName);
    return stored;
}

void PropertySet::KeyInfo::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<KeyInfo> b(description);
    b.TypedEntries(&kKeyInfoEntries);
    b.Member<&KeyInfo::mKeyName>("mKeyName");
    b.Member<&KeyInfo::mValue>("mValue");
    b.Operation<eMetaOpObjectState>(&KeyInfoObjectState);
}

// Construction ------------------------------------------------------------------------------------

void* PropertySet::operator new(std::size_t) noexcept {
    return GetClassPool<PropertySet, kPropertySetPool>().Alloc(sizeof(PropertySet), "PropertySet");
}

void PropertySet::operator delete(void* memory) noexcept {
    if (memory != nullptr)
        GetClassPool<PropertySet, kPropertySetPool>().Free(memory);
}

PropertySet::PropertySet() = default;

PropertySet::PropertySet(const PropertySet& other) : PropertySet() {
    CopyFrom(other);
}

PropertySet& PropertySet::operator=(const PropertySet& other) {
    if (this == &other)
        return *this;
    Set<Symbol> before;
    GetKeys(before, false);
    ClearParents();
    ClearKeys(false);
    CopyFrom(other);
    for (const Symbol& key : before) {
        if (FindLocalKey(key) == nullptr)
            InheritedKeyChanged(key);
    }
    return *this;
}

void PropertySet::CopyFrom(const PropertySet& other) {
    mPropVersion = other.mPropVersion;
    mPropertyFlags.mFlags = other.mPropertyFlags.mFlags & ~(kFlagPostLoadQueued | kFlagPostLoadLocked);
    for (const KeyInfo& source : other.mKeyMap) {
        if (source.IsRemoved())
            continue;
        if (KeyInfo* info = GetKeyInfo(source.mKeyName, true, false))
            info->SetValue(this, source.mValue.GetValuePtr(), source.mValue.GetType());
    }
    for (const Handle<PropertySet>& parent : other.mParentList)
        mParentList.push_back(parent);
    RegisterWithParents();
}

PropertySet::~PropertySet() {
    LeaveModifiedList();
    RemoveFromPostLoadQueue();
    ClearParents();
    ClearKeys(true);
    // The children keep their handles on this set's record; they are simply no longer listed.
    mChildren.clear();
    if (HandleObjectInfo* record = mpObjectInfo) {
        // A record must never hand out or delete a set that is gone.
        if (record->GetObject() == this) {
            record->SetObject(nullptr);
            if (record->IsCacheEntry())
                record->MarkForReload();
        }
        ReleaseChildLock();
        if (mPropertyFlags.Test(kFlagPostLoadLocked)) {
            mPropertyFlags.Clear(kFlagPostLoadLocked);
            record->ModifyLockCount(-1);
        }
        mpObjectInfo = nullptr;
        if (mbHoldsRecordReference) {
            mbHoldsRecordReference = false;
            record->ModifyHandleCount(-1);
        }
    }
}

// Parents ------------------------------------------------------------------------------------------

PropertySet* PropertySet::ResidentSet(const HandleBase& handle) {
    HandleObjectInfo* record = handle.GetObjectInfo();
    if (record == nullptr || record->GetObject() == nullptr || record->GetTypeDescription() != SetDescription())
        return nullptr;
    return static_cast<PropertySet*>(record->GetObject());
}

PropertySet* PropertySet::LoadedParent(const HandleBase& handle) {
    HandleObjectInfo* record = handle.GetObjectInfo();
    if (record == nullptr || record->GetTypeDescription() != SetDescription())
        return nullptr;
    return static_cast<PropertySet*>(handle.GetObject());
}

bool PropertySet::IsUsable(const HandleBase& handle) {
    HandleObjectInfo* record = handle.GetObjectInfo();
    if (record == nullptr)
        return false;
    return record->GetObject() != nullptr ||
           record->TestFlags(HandleObjectInfo::kFlagLoaded | HandleObjectInfo::kFlagUnloaded |
                             HandleObjectInfo::kFlagLocated) ||
           (!record->HasFailed() && record->Locate());
}

PropertySet* PropertySet::UsableParent(const HandleBase& handle) {
    return IsUsable(handle) ? LoadedParent(handle) : nullptr;
}

// Keys ---------------------------------------------------------------------------------------------

PropertySet::KeyInfo* PropertySet::FindLocalKey(Symbol key) const {
    auto found = mKeyMap.find(key);
    return found != mKeyMap.end() ? const_cast<KeyInfo*>(&*found) : nullptr;
}

PropertySet::KeyInfo* PropertySet::FindKeyInParents(Symbol key, Walk& walk) {
    for (const Handle<PropertySet>& handle : mParentList) {
        PropertySet* parent = UsableParent(handle);
        if (parent == nullptr || !walk.Enter(parent))
            continue;
        KeyInfo* found = parent->FindLocalKey(key);
        if (found == nullptr)
            found = parent->FindKeyInParents(key, walk);
        walk.Leave();
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

PropertySet::KeyInfo* PropertySet::GetKeyInfo(Symbol key, bool create, bool searchParents) {
    if (KeyInfo* local = FindLocalKey(key)) {
        // Asked to exist, a key marked removed stays: the value about to be stored must not be
        // freed by the next pass.
        if (create)
            local->mFlags &= ~KeyInfo::kFlagRemoved;
        return local;
    }
    if (create) {
        auto* info = new KeyInfo();
        if (info == nullptr)
            return nullptr;
        info->mKeyName = key;
        mKeyMap.insert_unique(*info);
        KeyChanged(this, key);
        return info;
    }
    if (!searchParents)
        return nullptr;
    Walk walk(this);
    return FindKeyInParents(key, walk);
}

void PropertySet::AddKey(Symbol key, MetaClassDescription* type) {
    if (KeyInfo* local = FindLocalKey(key)) {
        local->mFlags &= ~KeyInfo::kFlagRemoved;
    } else {
        if (auto* info = new KeyInfo()) {
            info->mKeyName = key;
            info->mValue.SetValue(nullptr, type);
            mKeyMap.insert_unique(*info);
        }
    }
    KeyChanged(this, key);
    MarkModified(kModifiedKeyAdded);
}

void PropertySet::MakeKeyLocal(Symbol key) {
    if (FindLocalKey(key) != nullptr)
        return;
    Walk walk(this);
    KeyInfo* inherited = FindKeyInParents(key, walk);
    if (inherited == nullptr)
        return;
    // A copy: making the key local may load sets, and the parent's record must not be read
    // after that.
    const PropertyValue value(inherited->mValue);
    if (KeyInfo* info = GetKeyInfo(key, true, false))
        info->SetValue(this, value.GetValuePtr(), value.GetType());
    MarkModified(kModifiedKeyAdded);
}

bool PropertySet::RemoveKey(Symbol key) {
    KeyInfo* local = FindLocalKey(key);
    if (local == nullptr)
        return false;
    local->mFlags |= KeyInfo::kFlagRemoved;
    KeyChanged(this, key);
    MarkModified(kModifiedKeysRemoved);
    return true;
}

bool PropertySet::RestoreKey(Symbol key) {
    KeyInfo* local = FindLocalKey(key);
    if (local == nullptr)
        return false;
    local->mFlags &= ~KeyInfo::kFlagRemoved;
    return true;
}

bool PropertySet::ExistKey(Symbol key, bool searchParents) {
    if (FindLocalKey(key) != nullptr)
        return true;
    return searchParents && ExistKeyInParents(key);
}

bool PropertySet::ExistKeyInParents(Symbol key) {
    Walk walk(this);
    return FindKeyInParents(key, walk) != nullptr;
}

MetaClassDescription* PropertySet::GetKeyType(Symbol key) {
    KeyInfo* info = GetKeyInfo(key, false, true);
    return info != nullptr ? info->GetValueType() : nullptr;
}

void* PropertySet::FindValueInParents(Symbol key, Walk& walk) {
    for (const Handle<PropertySet>& handle : mParentList) {
        PropertySet* parent = LoadedParent(handle);
        if (parent == nullptr || !walk.Enter(parent))
            continue;
        void* value = nullptr;
        if (KeyInfo* local = parent->FindLocalKey(key))
            value = local->GetValuePtr();
        else
            value = parent->FindValueInParents(key, walk);
        walk.Leave();
        if (value != nullptr)
            return value;
    }
    return nullptr;
}

void* PropertySet::GetKeyValuePtr(Symbol key, bool searchParents) {
    if (KeyInfo* local = FindLocalKey(key))
        return local->GetValuePtr();
    if (!searchParents)
        return nullptr;
    Walk walk(this);
    return FindValueInParents(key, walk);
}

std::uint64_t PropertySet::NextKeyGeneration() {
    // Sets may be made on loading threads.
    static std::atomic<std::uint64_t> sNext{1};
    return sNext.fetch_add(1, std::memory_order_relaxed);
}

PropertySet::KeyInfo* PropertySet::GetLocalKeyInfo(KeySlot& slot) {
    if (slot.mpSet == this && slot.mGeneration == mKeyGeneration && slot.mpInfo != nullptr)
        return slot.mpInfo;
    KeyInfo* local = FindLocalKey(slot.mKey);
    slot.mpSet = this;
    slot.mGeneration = mKeyGeneration;
    slot.mpInfo = local;
    return local;
}

void* PropertySet::GetKeyValuePtr(KeySlot& slot, bool searchParents) {
    if (KeyInfo* local = GetLocalKeyInfo(slot))
        return local->GetValuePtr();
    if (!searchParents)
        return nullptr;
    Walk walk(this);
    return FindValueInParents(slot.mKey, walk);
}

void* PropertySet::FindTypedValueInParents(Symbol key, MetaClassDescription* type, Walk& walk) {
    for (const Handle<PropertySet>& handle : mParentList) {
        PropertySet* parent = UsableParent(handle);
        if (parent == nullptr || !walk.Enter(parent))
            continue;
        void* value = nullptr;
        if (KeyInfo* local = parent->FindLocalKey(key))
            value = local->GetValueType() == type ? local->GetValuePtr() : nullptr;
        else
            value = parent->FindTypedValueInParents(key, type, walk);
        walk.Leave();
        if (value != nullptr)
            return value;
    }
    return nullptr;
}

void* PropertySet::GetTypedValuePtr(Symbol key, bool searchParents, MetaClassDescription* type) {
    if (KeyInfo* local = FindLocalKey(key))
        return type != nullptr && local->GetValueType() == type ? local->GetValuePtr() : nullptr;
    if (!searchParents || type == nullptr)
        return nullptr;
    Walk walk(this);
    return FindTypedValueInParents(key, type, walk);
}

void PropertySet::CollectKeys(Set<Symbol>& keys, bool includeParents, Walk& walk) {
    for (const KeyInfo& info : mKeyMap)
        keys.insert(info.mKeyName);
    if (!includeParents)
        return;
    for (const Handle<PropertySet>& handle : mParentList) {
        PropertySet* parent = UsableParent(handle);
        if (parent == nullptr || !walk.Enter(parent))
            continue;
        parent->CollectKeys(keys, true, walk);
        walk.Leave();
    }
}

void PropertySet::GetKeys(Set<Symbol>& keys, bool includeParents) {
    Walk walk(this);
    CollectKeys(keys, includeParents, walk);
}

// Parents and children ------------------------------------------------------------------------------

bool PropertySet::HasAncestor(const PropertySet* ancestor, Walk& walk) {
    for (const Handle<PropertySet>& handle : mParentList) {
        PropertySet* parent = UsableParent(handle);
        if (parent == nullptr)
            continue;
        if (parent == ancestor)
            return true;
        if (!walk.Enter(parent))
            continue;
        const bool found = parent->HasAncestor(ancestor, walk);
        walk.Leave();
        if (found)
            return true;
    }
    return false;
}

bool PropertySet::IsParent(const HandleBase& handle, bool recursive, Walk& walk) {
    if (ResidentSet(handle) == this)
        return true;
    for (const Handle<PropertySet>& parent : mParentList) {
        if (parent.EqualTo(handle))
            return true;
    }
    if (!recursive)
        return false;
    for (const Handle<PropertySet>& parentHandle : mParentList) {
        PropertySet* parent = UsableParent(parentHandle);
        if (parent == nullptr || !walk.Enter(parent))
            continue;
        const bool found = parent->IsParent(handle, true, walk);
        walk.Leave();
        if (found)
            return true;
    }
    return false;
}

bool PropertySet::IsParent(const HandleBase& handle, bool recursive) {
    Walk walk(this);
    return IsParent(handle, recursive, walk);
}

bool PropertySet::AddParent(const Handle<PropertySet>& parentHandle, bool notify) {
    if (!IsUsable(parentHandle))
        return true;
    // A copy: the handle given may be one of this set's own list.
    const Handle<PropertySet> handle(parentHandle);
    if (IsParent(handle, true))
        return false;
    PropertySet* parent = LoadedParent(handle);
    if (parent != nullptr) {
        Walk walk(parent);
        if (parent == this || parent->HasAncestor(this, walk))
            return false;
    }
    mParentList.push_back(handle);
    if (parent == nullptr)
        return true;
    parent->AddChild(this, handle);
    if (notify) {
        Set<Symbol> keys;
        parent->GetKeys(keys, true);
        for (const Symbol& key : keys)
            InheritedKeyChanged(key);
    }
    return true;
}

void PropertySet::RemoveParent(const Handle<PropertySet>& parentHandle, std::int32_t mode) {
    if (!IsUsable(parentHandle))
        return;
    const Handle<PropertySet> handle(parentHandle);
    PropertySet* parent = LoadedParent(handle);

    const bool removeKeys = mode == 1 || mode == 2;
    std::vector<Symbol, StdAllocator<Symbol>> fromParent;
    if (parent != nullptr) {
        for (const KeyInfo& info : mKeyMap) {
            if (!removeKeys)
                break;
            Walk walk(this);
            if (FindKeyOrigin(info.mKeyName, walk) == parent)
                fromParent.push_back(info.mKeyName);
        }
        parent->RemoveChild(this);
    }
    mParentList.remove_if([&handle](const Handle<PropertySet>& entry) { return entry.EqualTo(handle); });

    if (removeKeys) {
        for (const Symbol& key : fromParent) {
            if (KeyInfo* local = FindLocalKey(key)) {
                local->mFlags |= KeyInfo::kFlagRemoved;
                KeyChanged(this, key);
                MarkModified(kModifiedKeysRemoved);
            }
        }
    }
    MarkModified(kModifiedParentRemoved);
}

void PropertySet::ClearParents() {
    for (const Handle<PropertySet>& handle : mParentList) {
        if (PropertySet* parent = ResidentSet(handle))
            parent->RemoveChild(this);
    }
    mParentList.clear();
}

void PropertySet::UnlinkChildren() {
    if (mChildren.empty())
        return;
    const Handle<PropertySet> self = GetHandle();
    const ChildList children = mChildren;
    for (PropertySet* child : children) {
        // An earlier child's unlinking may have taken a later one out of the list.
        if (std::find(mChildren.begin(), mChildren.end(), child) != mChildren.end())
            child->RemoveParent(self, 0);
    }
    mChildren.clear();
    ReleaseChildLock();
}

void PropertySet::RegisterWithParents() {
    for (const Handle<PropertySet>& handle : mParentList) {
        PropertySet* parent = LoadedParent(handle);
        // A file may name the set as its own parent.
        if (parent != nullptr && parent != this)
            parent->AddChild(this, handle);
    }
}

void PropertySet::AddChild(PropertySet* child, const Handle<PropertySet>& handleOfThis) {
    if (child == nullptr || std::find(mChildren.begin(), mChildren.end(), child) != mChildren.end())
        return;
    AttachObjectInfo(handleOfThis.GetObjectInfo());
    if (mChildren.empty() && mpObjectInfo != nullptr && !mbHoldsChildLock) {
        mbHoldsChildLock = true;
        mpObjectInfo->ModifyLockCount(1);
    }
    mChildren.push_back(child);
}

void PropertySet::RemoveChild(PropertySet* child) {
    auto found = std::find(mChildren.begin(), mChildren.end(), child);
    if (found == mChildren.end())
        return;
    mChildren.erase(found);
    if (mChildren.empty())
        ReleaseChildLock();
}

void PropertySet::ReleaseChildLock() {
    if (!mbHoldsChildLock)
        return;
    mbHoldsChildLock = false;
    if (mpObjectInfo != nullptr)
        mpObjectInfo->ModifyLockCount(-1);
}

void PropertySet::CollectParents(Set<Handle<PropertySet>>& parents, bool recursive, Walk& walk) {
    for (const Handle<PropertySet>& handle : mParentList) {
        PropertySet* parent = UsableParent(handle);
        if (parent == nullptr)
            continue;
        parents.insert(handle);
        if (!recursive || !walk.Enter(parent))
            continue;
        parent->CollectParents(parents, true, walk);
        walk.Leave();
    }
}

void PropertySet::GetParents(Set<Handle<PropertySet>>& parents, bool recursive) {
    Walk walk(this);
    CollectParents(parents, recursive, walk);
}

PropertySet* PropertySet::FindKeyHolder(Symbol key, Walk& walk) {
    if (FindLocalKey(key) != nullptr)
        return this;
    for (const Handle<PropertySet>& handle : mParentList) {
        PropertySet* parent = UsableParent(handle);
        if (parent == nullptr || !walk.Enter(parent))
            continue;
        PropertySet* holder = parent->FindKeyHolder(key, walk);
        walk.Leave();
        if (holder != nullptr)
            return holder;
    }
    return nullptr;
}

PropertySet* PropertySet::FindKeyHolder(Symbol key) {
    Walk walk(this);
    return FindKeyHolder(key, walk);
}

Handle<PropertySet> PropertySet::GetKeyHolderHandle(Symbol key) {
    PropertySet* holder = FindKeyHolder(key);
    return holder != nullptr ? holder->GetHandle() : Handle<PropertySet>();
}

PropertySet* PropertySet::FindKeyOrigin(Symbol key, Walk& walk) {
    for (const Handle<PropertySet>& handle : mParentList) {
        PropertySet* parent = UsableParent(handle);
        if (parent == nullptr || !parent->ExistKey(key, true) || !walk.Enter(parent))
            continue;
        PropertySet* origin = parent->FindKeyOrigin(key, walk);
        walk.Leave();
        if (origin != nullptr)
            return origin;
    }
    return FindLocalKey(key) != nullptr ? this : nullptr;
}

Handle<PropertySet> PropertySet::GetKeyOriginHandle(Symbol key) {
    Walk walk(this);
    PropertySet* origin = FindKeyOrigin(key, walk);
    return origin != nullptr ? origin->GetHandle() : Handle<PropertySet>();
}

// Bulk operations ---------------------------------------------------------------------------------

void PropertySet::ImportKeyValues(PropertySet* source, bool includeSourceParents, bool alsoAddParents,
                                  const Handle<PropertySet>& filter) {
    if (source == nullptr)
        return;
    PropertySet* filterSet = LoadedParent(filter);
    Set<Symbol> keys;
    source->GetKeys(keys, includeSourceParents);
    for (const Symbol& key : keys) {
        if (filterSet != nullptr && !filterSet->ExistKey(key, true))
            continue;
        KeyInfo* provided = source->GetKeyInfo(key, false, true);
        if (provided == nullptr || provided->GetValueType() == nullptr)
            continue;
        const PropertyValue value(provided->mValue);
        if (KeyInfo* info = GetKeyInfo(key, true, false))
            info->SetValue(this, value.GetValuePtr(), value.GetType());
    }
    if (!alsoAddParents)
        return;
    Set<Handle<PropertySet>> parents;
    source->GetParents(parents, includeSourceParents);
    for (const Handle<PropertySet>& parent : parents) {
        if (ResidentSet(parent) == this || IsParent(parent, true))
            continue;
        if (filterSet != nullptr && !parent.EqualTo(filter))
            continue;
        AddParent(parent, false);
    }
}

void PropertySet::PruneKeysEqualToParents() {
    std::vector<Symbol, StdAllocator<Symbol>> equal;
    for (KeyInfo& info : mKeyMap) {
        MetaClassDescription* type = info.GetValueType();
        if (type == nullptr || (info.mFlags & (KeyInfo::kFlagKeepOnPrune | KeyInfo::kFlagRemoved)) != 0)
            continue;
        // Only the value the key would be read as once it is gone counts: a match further
        // along the parents would change what the set gives.
        Walk walk(this);
        KeyInfo* inherited = FindKeyInParents(info.mKeyName, walk);
        if (inherited == nullptr || inherited->GetValueType() != type)
            continue;
        Meta::Equivalence equivalence{false, inherited->GetValuePtr()};
        Meta::PerformOperation(info.GetValuePtr(), type, nullptr, eMetaOpEquivalence, &equivalence);
        if (equivalence.mbEqual)
            equal.push_back(info.mKeyName);
    }
    for (const Symbol& key : equal) {
        if (KeyInfo* local = FindLocalKey(key)) {
            local->mFlags |= KeyInfo::kFlagRemoved;
            KeyChanged(this, key);
            MarkModified(kModifiedKeysRemoved);
        }
    }
}

bool PropertySet::HasAllKeysOf(PropertySet* other) {
    if (other == nullptr)
        return true;
    Set<Symbol> keys;
    other->GetKeys(keys, false);
    for (const Symbol& key : keys) {
        if (GetKeyValuePtr(key, true) == nullptr)
            return false;
    }
    return true;
}

void PropertySet::FreeKey(KeyInfo* info) {
    mKeyMap.erase(mKeyMap.iterator_to(*info));
    delete info;
    mKeyGeneration = NextKeyGeneration();
}

void PropertySet::ClearKeys(bool withCallbacks) {
    mKeyMap.clear_and_dispose([](KeyInfo* info) { delete info; });
    mKeyGeneration = NextKeyGeneration();
    if (withCallbacks)
        DeleteAllCallbacks();
}

void PropertySet::Clear() {
    ClearParents();
    UnlinkChildren();
    ClearKeys(true);
}

// Handles ------------------------------------------------------------------------------------------

void PropertySet::AttachObjectInfo(HandleObjectInfo* record) {
    if (record == nullptr || mpObjectInfo != nullptr)
        return;
    mpObjectInfo = record;
    if (!record->IsCacheEntry()) {
        mbHoldsRecordReference = true;
        record->ModifyHandleCount(1);
    }
}

Handle<PropertySet> PropertySet::GetHandle() {
    if (mpObjectInfo != nullptr)
        return Handle<PropertySet>(mpObjectInfo);
    if (!mChildren.empty()) {
        for (PropertySet* child : mChildren) {
            for (const Handle<PropertySet>& handle : child->mParentList) {
                if (ResidentSet(handle) == this) {
                    AttachObjectInfo(handle.GetObjectInfo());
                    return handle;
                }
            }
        }
        return Handle<PropertySet>();
    }
    const Ptr<HandleObjectInfo> record = HandleObjectInfo::Create(String(), SetDescription(), this);
    if (!record)
        return Handle<PropertySet>();
    AttachObjectInfo(record.Get());
    return Handle<PropertySet>(record);
}

// Cached sets by name ---------------------------------------------------------------------------------

Handle<PropertySet> FindOrCreatePropertySet(const String& name) {
    ObjCacheMgr* cache = ObjCacheMgr::Get();
    if (cache == nullptr || name.empty())
        return Handle<PropertySet>();
    Handle<PropertySet> handle(cache->FindOrAddObjectInfo(name, SetDescription()));
    HandleObjectInfo* record = handle.GetObjectInfo();
    if (record == nullptr || record == ObjCacheMgr::GetNullObjectInfo())
        return Handle<PropertySet>();
    // Asking whether the file exists first keeps a missing one from a failed load's message.
    if (record->GetObject() != nullptr || (handle.ObjectExists() && handle.GetObject() != nullptr))
        return handle;
    auto* set = new PropertySet();
    if (set == nullptr)
        return Handle<PropertySet>();
    set->mPropertyFlags.Set(PropertySet::kFlagRuntime);
    record->ClearFlags(HandleObjectInfo::kLoadStateMask);
    record->SetFlags(HandleObjectInfo::kFlagLoaded);
    record->SetObject(set);
    // Its keys exist only in memory: no purge may drop it before the run-time sets are cleared.
    record->SetPersistent(true);
    return handle;
}

void UnpinPropertySet(const Handle<PropertySet>& handle) {
    HandleObjectInfo* record = handle.GetObjectInfo();
    if (record == nullptr || record == ObjCacheMgr::GetNullObjectInfo())
        return;
    record->SetPersistent(false);
    record->mLastUsedFrame = 0;
}

void FlushPropertySet(const Handle<PropertySet>& handle) {
    HandleObjectInfo* record = handle.GetObjectInfo();
    ObjCacheMgr* cache = ObjCacheMgr::Get();
    if (record == nullptr || cache == nullptr || record == ObjCacheMgr::GetNullObjectInfo())
        return;
    record->SetPersistent(false);
    cache->FlushCachedObject(record);
}
