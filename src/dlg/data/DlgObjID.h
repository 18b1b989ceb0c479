#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Symbol.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

// The identity of a dialog object: a Symbol. A default id is the null id kNullID, which is not
// 0; GenerateNewID gives 0, the value of every id made at run time.
class DlgObjID {
public:
    DlgObjID();
    explicit DlgObjID(Symbol id) : mID(id) {}
    DlgObjID(const DlgObjID&) = default;
    DlgObjID& operator=(const DlgObjID&) = default;

    void GenerateNewID() { mID = Symbol(""); }
    bool IsNull() const { return mID == kNullID.mID; }
    bool operator==(const DlgObjID&) const = default;

    static void RegisterMetaClass(MetaClassDescription* description);
    static MetaOpResult MetaOperation_ToString(void* object, MetaClassDescription* description,
                                               MetaMemberDescription* member, void* userData);

    // The Symbol of "_*_**_TheEnd_**_*_".
    static const DlgObjID kNullID;

    Symbol mID;
};
META_TYPE_NAME(DlgObjID, "class DlgObjID");

// The order of ids: their 64-bit values as unsigned integers, the order of Symbol keys.
struct DlgObjIDLess {
    bool operator()(const DlgObjID& a, const DlgObjID& b) const { return a.mID.GetCRC() < b.mID.GetCRC(); }
};
META_TYPE_NAME(DlgObjIDLess, "struct DlgObjIDLess");

// The hash of ids in lookup tables: the low 32 bits, so ids that differ only above them share a
// bucket and are told apart by equality.
struct DlgObjIDHash {
    std::size_t operator()(const DlgObjID& id) const { return static_cast<std::uint32_t>(id.mID.GetCRC()); }
};
