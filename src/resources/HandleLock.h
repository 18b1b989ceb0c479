#pragma once

#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaConversion.h"
#include "meta/MetaName.h"
#include "meta/MetaStream.h"
#include "resources/Handle.h"
#include "resources/HandleBase.h"

// A handle that also holds one lock on its record while it is set, so a loaded object stays in
// memory (and an object that arrives later is locked when it does). Every change of record
// locks the new one before unlocking the old, so giving a lock its own record changes nothing.
//
// The handle's record is changed only through HandleLock's own members: the base is not
// public, so nothing can move the record without moving the lock.
//
// Registered as "class HandleLock<" T's name ">" with flags kMetaClassSetOnly4 only (not a handle type for
// conversions). Stored in meta streams as the resource name of a cache entry.
template <class T> class HandleLock : protected HandleBase {
public:
    HandleLock() = default;
    HandleLock(const HandleLock& other) : HandleBase() { SetObjectInfo(other.mpObjectInfo); }
    HandleLock(HandleLock&& other) noexcept : HandleBase(std::move(other)) {}
    explicit HandleLock(const Handle<T>& handle) { SetObjectInfo(handle.GetObjectInfo()); }
    explicit HandleLock(HandleObjectInfo* record) { SetObjectInfo(record); }
    // The cache's record of the name for T, locked.
    explicit HandleLock(const String& name) { SetObject(name); }
    ~HandleLock() { Clear(); }

    HandleLock& operator=(const HandleLock& other) {
        SetObjectInfo(other.mpObjectInfo);
        return *this;
    }
    HandleLock& operator=(HandleLock&& other) noexcept {
        if (this != &other) {
            Clear();
            mpObjectInfo = std::exchange(other.mpObjectInfo, nullptr);
        }
        return *this;
    }
    HandleLock& operator=(const Handle<T>& handle) {
        SetObjectInfo(handle.GetObjectInfo());
        return *this;
    }

    // Unlocks and empties the handle.
    void Clear() {
        HandleObjectInfo* old = mpObjectInfo;
        if (old != nullptr)
            old->ModifyLockCount(-1);
        HandleBase::Clear();
    }
    // Locks the new record, then unlocks the old one and moves the handle reference.
    void SetObjectInfo(HandleObjectInfo* record) {
        HandleObjectInfo* old = mpObjectInfo;
        if (record != nullptr)
            record->ModifyLockCount(1);
        if (old != nullptr)
            old->ModifyLockCount(-1);
        HandleBase::SetObjectInfo(record);
    }
    void SetObject(const String& name) {
        Handle<T> handle(name);
        SetObjectInfo(handle.GetObjectInfo());
    }

    using HandleBase::EqualTo;
    using HandleBase::GetObjectInfo;
    using HandleBase::GetObjectName;
    using HandleBase::GetTypeDescription;
    using HandleBase::HasLoadFailed;
    using HandleBase::IsEmpty;
    using HandleBase::IsLoaded;
    using HandleBase::ObjectExists;
    using HandleBase::QuickSave;
    using HandleBase::Reload;
    T* GetObject() const { return static_cast<T*>(HandleBase::GetObject()); }
    // The plain handle of the same record (another handle reference, no lock).
    Handle<T> GetHandle() const { return Handle<T>(mpObjectInfo); }

    friend bool operator<(const HandleLock& a, const HandleLock& b) {
        return a.GetObjectName().compare(b.GetObjectName()) < 0;
    }

    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<HandleLock> b(description);
        b.Flags(kMetaClassSetOnly4);
        b.template Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
        b.template Operation<eMetaOpObjectState>(&HandleBase::MetaOperation_ObjectState);
        b.template Operation<eMetaOpToString>(&HandleBase::MetaOperation_ToString);
        b.template Operation<eMetaOpFromString>(&MetaOperation_FromString);
        b.template Operation<eMetaOpEquivalence>(&HandleBase::MetaOperation_Equivalence);
        b.template Operation<eMetaOpConvertFrom>(&MetaOperation_ConvertFrom);
    }

    // 20: writing stores the name of a cache entry (else the empty text). Reading a non-empty
    // name locks its record when its type is T or derives from T; another type leaves the lock
    // as it was, with a warning. An empty name leaves it as it was.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                void* userData) {
        auto* lock = static_cast<HandleLock*>(object);
        auto* stream = static_cast<MetaStream*>(userData);
        if (lock == nullptr || stream == nullptr)
            return eMetaOp_Fail;
        if (stream->IsWrite()) {
            HandleBase* base = lock;
            return MetaOperation_SerializeUntyped(base, nullptr, nullptr, stream);
        }
        String name;
        if (!stream->SerializeString(name))
            return eMetaOp_Fail;
        if (name.empty())
            return eMetaOp_Succeed;
        if (HandleObjectInfo* record = FindLockRecord(name, ::GetMetaClassDescription<T>()))
            lock->SetObjectInfo(record);
        return eMetaOp_Succeed;
    }
    // 10: the record of the text for T, locked.
    static MetaOpResult MetaOperation_FromString(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                 void* userData) {
        if (object == nullptr || userData == nullptr)
            return eMetaOp_Fail;
        static_cast<HandleLock*>(object)->SetObject(*static_cast<const String*>(userData));
        return eMetaOp_Succeed;
    }
    // 6: from a String as 10; from exactly Handle<T>, its record, locked; anything else goes to
    // the default conversion.
    static MetaOpResult MetaOperation_ConvertFrom(void* object, MetaClassDescription* description,
                                                  MetaMemberDescription* member, void* userData) {
        auto* lock = static_cast<HandleLock*>(object);
        const auto* source = static_cast<const Meta::ConvertFrom*>(userData);
        if (lock == nullptr || source == nullptr || source->mpFromObject == nullptr)
            return eMetaOp_Fail;
        if (source->mpFromObjDescription == ::GetMetaClassDescription<String>()) {
            lock->SetObject(*static_cast<const String*>(source->mpFromObject));
            return eMetaOp_Succeed;
        }
        if (source->mpFromObjDescription == ::GetMetaClassDescription<Handle<T>>()) {
            lock->SetObjectInfo(static_cast<const Handle<T>*>(source->mpFromObject)->GetObjectInfo());
            return eMetaOp_Succeed;
        }
        return Meta::MetaOperation_ConvertFrom(object, description, member, userData);
    }
};

template <class T> struct MetaTypeName<HandleLock<T>> {
    static constexpr auto kName = MetaTemplateName("class HandleLock", MetaTypeName<T>::kName);
};
