#pragma once

#include "meta/MetaOperation.h"

// Operation eMetaOpConvertFrom: converting a value of one type into another. The object passed to the operation
// is the target: its description is the one passed, and the value is written in place.
namespace Meta {

// User data of operation eMetaOpConvertFrom. The source is only read.
struct ConvertFrom {
    void* mpFromObject = nullptr;
    MetaClassDescription* mpFromObjDescription = nullptr;
};

// The default of eMetaOpConvertFrom, in this order: two containers element by element (through
// MetaHooks::mpConvertContainer, when it is installed); an enumeration wrapper (a type with an
// EnumBase base) to int; int to short (the low 16 bits). Anything else answers eMetaOp_Fail
// without a message; the requester decides what a failed conversion means.
MetaOpResult MetaOperation_ConvertFrom(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                       void* userData);

} // namespace Meta

// Operation eMetaOpConvertFrom of the intrinsic types, for T = ulong32 (from int), int (from Flags and unsigned
// int), Flags (from int), String (nothing: always 0), DebugString (from String) and Symbol (from
// String: the Symbol of the text). A source they do not take goes to the default above.
namespace Intrinsic {
template <class T>
MetaOpResult MetaOperation_ConvertFrom(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                       void* userData);
} // namespace Intrinsic
