#pragma once

#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

#include <cstddef>

// The polymorphic base of the reflected containers (DCArray, Map, Set, Deque): code that knows
// nothing of a container's element types reaches its elements one by one by a zero-based index,
// the storage position for arrays and deques, the position in ascending key order for maps and
// sets. Records reach it through the registry: every container description lists the member
// "Baseclass_ContainerInterface", so MetaClassDescription::CastToBaseClass finds it.
//
// Index arguments come straight from scripts, so every entry point checks them: an index out of
// range answers null or does nothing. A value address of null asks for a default element; the
// value description is ignored (callers convert values to the element type first).
//
// Objects live on the engine heap: new and delete of a container go through EngineHeap.
// Main thread only.
class ContainerInterface {
public:
    ContainerInterface() = default;
    ContainerInterface(const ContainerInterface&) = default;
    ContainerInterface& operator=(const ContainerInterface&) = default;
    virtual ~ContainerInterface() = default;

    // Slots in their fixed order (the destructor is slot 0).
    // The element type (a map's value type); for Ptr<X> elements the shared Ptr<PtrBase>.
    virtual MetaClassDescription* GetContainerDataClassDescription() const = 0;
    virtual int GetNumberOfElements() const = 0;
    // The index in decimal, whether or not the element exists; maps name their keys.
    virtual String GetElementName(int index) const;
    virtual void* GetElement(int index) = 0;
    virtual bool IsKeyed() const { return false; }
    virtual void* GetKey(int) { return nullptr; }
    virtual MetaClassDescription* GetContainerKeyClassDescription() const { return nullptr; }
    virtual void Resize(int) {}
    virtual void ClearElements() {}
    virtual void RemoveElement(int index) = 0;
    virtual void AddElement(int index, const void* key, const void* value, MetaClassDescription* valueDescription) = 0;
    virtual void SetElement(int index, const void* key, const void* value, MetaClassDescription* valueDescription) = 0;

    // Engine-heap storage; a failed allocation throws std::bad_alloc like the global new.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* block) noexcept;
    static void* operator new(std::size_t, void* memory) noexcept { return memory; }
    static void operator delete(void*, void*) noexcept {}

    static void RegisterMetaClass(MetaClassDescription* description);

    // Operations eMetaOpScriptLock and eMetaOpScriptUnlock: a script object starts or stops referring to the
    // container; 1.
    static MetaOpResult MetaOperation_ScriptLock(void* object, MetaClassDescription* description,
                                                 MetaMemberDescription* member, void* userData);
    // Operation eMetaOpCollectTyped: the element type's collect (or the default) on each element; 1.
    static MetaOpResult MetaOperation_CollectTyped(void* object, MetaClassDescription* description,
                                                   MetaMemberDescription* member, void* userData);
    // Operation eMetaOpObjectState (Meta::ObjectState): folds the first four bytes of each element into the CRC,
    // whatever the element's size (fewer for an element smaller than four bytes); 1.
    static MetaOpResult MetaOperation_ObjectState(void* object, MetaClassDescription* description,
                                                  MetaMemberDescription* member, void* userData);

    // The containers' from-string routine (object: the ContainerInterface; user data: the
    // source String), which arrays install as operation eMetaOpFromString: a keyed container is left as it is,
    // any other is emptied through ClearElements. No element is made from the text. 1.
    static MetaOpResult MetaOperation_FromString(void* object, MetaClassDescription* description,
                                                 MetaMemberDescription* member, void* userData);
    // The containers' to-string routine, which arrays install as operation eMetaOpToString: writes nothing
    // into the out String; 1.
    static MetaOpResult MetaOperation_ToString(void* object, MetaClassDescription* description,
                                               MetaMemberDescription* member, void* userData);

    // The container branch of the default eMetaOpConvertFrom (MetaHooks::mpConvertContainer, set
    // by InstallContainersHooks). eMetaOp_NotHandled unless both objects have a
    // ContainerInterface base. Otherwise each source element i in turn (the count
    // asked again after each) is added to the target with AddElement at index i: keys and values
    // are taken as they are when the two containers' key (respectively element) descriptions
    // are the same, else converted into a fresh object of the target's type through its
    // operation eMetaOpConvertFrom (or the default), which is deleted after the add. A conversion that fails
    // leaves the fresh object as it was made; a type that cannot be made gives a null (default)
    // key or value. The target is not emptied first. 1, whatever single elements did; a
    // container converted into itself stays as it is.
    static MetaOpResult ConvertContainer(void* target, MetaClassDescription* targetDescription, void* source,
                                         MetaClassDescription* sourceDescription);
};
META_TYPE_NAME(ContainerInterface, "class ContainerInterface");
