#pragma once

#include "containers/DCArray.h"
#include "core/String.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

class MetaStream;

// What DependencyLoader<N> does, whatever N: the list's stream form and the loading of the
// named resources. A list lives on the engine heap, made and freed through the description of
// DCArray<String>, and has exactly one owner.
namespace DependencyList {

// A list of its own with the names of source; null for null (or when the heap gives no room).
DCArray<String>* Clone(const DCArray<String>* source);
// Deletes the list and sets the pointer null.
void Delete(DCArray<String>*& list);

// Operation eMetaOpSerialize on the loader's list. Writing: '1', the type Symbol of DCArray<String> and the
// list, or '0' without a list. Reading: the held list is deleted first; after a '1' the stored
// type is made through the registry and read, kept when it is (or derives from) DCArray<String>,
// and its names loaded (LoadAll). A stored type the registry does not know, or cannot make,
// leaves no list (1). A type that is no list of names, or a list that cannot be read, is deleted
// again and answers 0, with a console line for the former. A marker or type cut short answers 0.
MetaOpResult Serialize(DCArray<String>*& list, MetaStream& stream);

// Loads each named resource through the object cache, in order, each at most once at a time:
// a name whose load is already under way (a nested load of the same name, ignoring case) is
// skipped. A name without a registered extension or a missing resource is the cache's case; the
// remaining names are still loaded. Nothing without a cache.
void LoadAll(const DCArray<String>* list);

} // namespace DependencyList

// The resources an object needs loaded before it is used, as a list of names. Copies take their
// own copy of the list; each loader frees only its own.
template <int N> class DependencyLoader {
public:
    DependencyLoader() = default;
    DependencyLoader(const DependencyLoader& other) : mpResNames(DependencyList::Clone(other.mpResNames)) {}
    DependencyLoader& operator=(const DependencyLoader& other) {
        if (this != &other) {
            DCArray<String>* names = DependencyList::Clone(other.mpResNames);
            DependencyList::Delete(mpResNames);
            mpResNames = names;
        }
        return *this;
    }
    ~DependencyLoader() { DependencyList::Delete(mpResNames); }

    // Replaces the list by a copy of names; an empty list of names leaves none.
    void SetNames(const DCArray<String>& names) {
        DependencyList::Delete(mpResNames);
        if (!names.IsEmpty())
            mpResNames = DependencyList::Clone(&names);
    }
    void Clear() { DependencyList::Delete(mpResNames); }
    const DCArray<String>* GetNames() const { return mpResNames; }

    void LoadDependencies() const { DependencyList::LoadAll(mpResNames); }

    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<DependencyLoader> b(description);
        b.Flags(kMetaClassSetOnly100000);
        b.template Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
        b.template Operation<eMetaOpReserved17>(&MetaOperation_Release);
    }
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                void* userData) {
        if (object == nullptr || userData == nullptr)
            return eMetaOp_Fail;
        return DependencyList::Serialize(static_cast<DependencyLoader*>(object)->mpResNames,
                                         *static_cast<MetaStream*>(userData));
    }
    static MetaOpResult MetaOperation_Release(void* object, MetaClassDescription*, MetaMemberDescription*, void*) {
        if (object == nullptr)
            return eMetaOp_Fail;
        static_cast<DependencyLoader*>(object)->Clear();
        return eMetaOp_Succeed;
    }

private:
    DCArray<String>* mpResNames = nullptr; // owned; null when there are no names
};

template <int N> struct MetaTypeName<DependencyLoader<N>> {
    static constexpr auto kName = MetaTemplateName("class DependencyLoader", MetaNumberName<N>());
};
