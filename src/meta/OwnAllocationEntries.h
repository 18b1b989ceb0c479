#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaClassDescription_Typed.h"

// T's typed entries with New and Delete through T's own operator new and delete, for a class
// that places its objects itself (in a pool of its kind): what the registry makes and frees goes
// where the class's new expressions put it. The other entries are T's defaults.
template <class T> struct OwnAllocationEntries {
    static void* New() { return new T(); }
    static void Delete(void* object) { delete static_cast<T*>(object); }
    static constexpr MetaTypedEntries kEntries = [] {
        MetaTypedEntries entries = MetaClassDescription_Typed<T>::kTypedEntries;
        entries.mpNew = &New;
        entries.mpDelete = &Delete;
        return entries;
    }();
};
