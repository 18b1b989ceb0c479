#pragma once

class MetaClassDescription;

// The objects of one type found by the collect walk (operation eMetaOpCollectTyped): pointers to the objects,
// or to their base sub-objects of the wanted type, in the order the walk met them.
class TypedObjectCollection {
public:
    explicit TypedObjectCollection(MetaClassDescription* wanted) : mpWanted(wanted) {}
    ~TypedObjectCollection();
    TypedObjectCollection(const TypedObjectCollection&) = delete;
    TypedObjectCollection& operator=(const TypedObjectCollection&) = delete;

    // Appends, doubling the capacity when full (8 at first). False, and nothing added, when the
    // engine heap gives no larger array.
    bool Add(void* object);

    int GetCount() const { return mCount; }
    void* GetItem(int index) const { return mpItems[index]; }

    MetaClassDescription* mpWanted;
    int mCount = 0;
    int mCapacity = 0;
    void** mpItems = nullptr;
};
