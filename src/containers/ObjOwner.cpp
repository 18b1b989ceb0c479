#include "containers/ObjOwner.h"

#include "core/Console.h"
#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"

#include <new>

MemoryPool& ObjOwner::GetObjDataPool() {
    return GetClassPool<ObjData, kObjDataPool>();
}

ObjOwner::~ObjOwner() {
    DeleteObjData();
}

void* ObjOwner::AddObjData(void* object, MetaClassDescription* description, const Symbol& name) {
    if (object == nullptr || description == nullptr)
        return nullptr;
    void* memory = GetObjDataPool().Alloc(sizeof(ObjData), "ObjData");
    if (memory == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kMemory,
                   "ObjOwner: no record for an attachment of type %s\n", description->mpTypeInfoName);
        return nullptr;
    }
    auto* record = ::new (memory) ObjData();
    record->mName = name;
    record->mpObjDescription = description;
    record->mpObj = object;
    mObjDataList.AddTail(record);
    mTypeBits |= TypeBit(description);
    return object;
}

void* ObjOwner::GetObjData(MetaClassDescription* description, const Symbol& name, bool create) {
    for (ObjData* record = (mTypeBits & TypeBit(description)) != 0 ? mObjDataList.GetHead() : nullptr;
         record != nullptr; record = LinkedList<ObjData, 0>::Next(record)) {
        if (record->mpObjDescription == description && record->mName == name && record->mpObj != nullptr)
            return record->mpObj;
    }
    if (!create || description == nullptr)
        return nullptr;
    const MetaTypedEntries* entries = description->mpTypedEntries;
    if (entries == nullptr || entries->mpNew == nullptr)
        return nullptr;
    void* object = entries->mpNew();
    if (object == nullptr)
        return nullptr;
    if (AddObjData(object, description, name) == nullptr) {
        if (entries->mpDelete != nullptr)
            entries->mpDelete(object);
        return nullptr;
    }
    return object;
}

void ObjOwner::RemoveObjData(MetaClassDescription* description, const Symbol& name) {
    for (ObjData* record = mObjDataList.GetHead(); record != nullptr; record = LinkedList<ObjData, 0>::Next(record)) {
        if (record->mpObjDescription != description || record->mName != name)
            continue;
        mObjDataList.Remove(record);
        DeleteRecord(record);
        return;
    }
}

void ObjOwner::DeleteObjData() {
    // Last attached first: a later attachment may refer to an earlier one while it goes.
    while (ObjData* record = mObjDataList.GetTail()) {
        mObjDataList.Remove(record);
        DeleteRecord(record);
    }
    mTypeBits = 0;
}

void ObjOwner::DeleteRecord(ObjData* record) {
    if (record->mpObj != nullptr && record->mpObjDescription != nullptr) {
        const MetaTypedEntries* entries = record->mpObjDescription->mpTypedEntries;
        if (entries != nullptr && entries->mpDelete != nullptr)
            entries->mpDelete(record->mpObj);
    }
    record->mpObj = nullptr;
    record->mpObjDescription = nullptr;
    record->~ObjData();
    GetObjDataPool().Free(record);
}
