#pragma once

#include "core/LinkedList.h"
#include "core/Symbol.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaClassDescription_Typed.h"

#include <cstdint>

class MemoryPool;

// Typed attachments ("object data") that other subsystems hang on an engine object and find
// again by exact type and name: an agent's animation binder, its mover, a controller's chore...
// The owner owns the attached objects and deletes them through their type descriptions (typed
// entry Delete) when they are removed or when the owner goes.
//
// Lookups take the first record from the head whose type is exactly T's description (a base or
// derived type does not match) and whose name is equal; (type, name) need not be unique. Most
// callers use the empty Symbol, so in practice one attachment per type. Records come from the
// pool "ObjOwner::ObjData". Main thread only.
class ObjOwner {
public:
    // One attachment; its first two words are the list links.
    struct ObjData : ListNode<ObjData, 0> {
        Symbol mName;
        MetaClassDescription* mpObjDescription = nullptr;
        void* mpObj = nullptr;
    };

    ObjOwner() = default;
    // A copy starts with no attachments: the objects belong to the original.
    ObjOwner(const ObjOwner&) {}
    ObjOwner& operator=(const ObjOwner&) { return *this; }
    virtual ~ObjOwner();

    // Attaches object under name at the tail (no test for an existing record) and returns it.
    // A null object attaches nothing; null is also returned, with the object left to the
    // caller, when no record could be had.
    template <class T> T* AddObjData(T* object, const Symbol& name) {
        return static_cast<T*>(AddObjData(object, ::GetMetaClassDescription<T>(), name));
    }

    // The first attached T under name; when there is none and create is set, a new T made by
    // its description's New is attached and returned. A type that cannot be made attaches
    // nothing and gives null.
    template <class T> T* GetObjData(const Symbol& name, bool create) {
        return static_cast<T*>(GetObjData(::GetMetaClassDescription<T>(), name, create));
    }

    // Detaches the first T under name and deletes it; nothing when there is none.
    template <class T> void RemoveObjData(const Symbol& name) { RemoveObjData(::GetMetaClassDescription<T>(), name); }

    // The same by description, for callers that hold only the description.
    void* AddObjData(void* object, MetaClassDescription* description, const Symbol& name);
    void* GetObjData(MetaClassDescription* description, const Symbol& name, bool create);
    void RemoveObjData(MetaClassDescription* description, const Symbol& name);

    // Detaches every record and deletes its object, last attached first.
    void DeleteObjData();

    int GetObjDataCount() const { return mObjDataList.GetCount(); }
    const ObjData* GetObjDataHead() const { return mObjDataList.GetHead(); }
    const ObjData* GetObjDataTail() const { return mObjDataList.GetTail(); }

    static MemoryPool& GetObjDataPool();

private:
    static void DeleteRecord(ObjData* record);
    // One bit of a 64-bit summary per description.
    static std::uint64_t TypeBit(const MetaClassDescription* description) {
        const auto address = reinterpret_cast<std::uintptr_t>(description);
        return std::uint64_t{1} << ((address * 0x9E3779B97F4A7C15ull) >> 58);
    }

    LinkedList<ObjData, 0> mObjDataList;
    // The bits of every description attached since the list was last empty: a lookup of a type
    // whose bit is clear answers at once, without walking records that miss the cache each frame.
    std::uint64_t mTypeBits = 0;
};
