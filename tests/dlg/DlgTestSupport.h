#pragma once

#include "core/Symbol.h"
#include "dlg/data/DlgObjID.h"

#include <cstdint>

// An id from a plain number, and a child with its id, name and link id (id + 100).
inline DlgObjID Id(std::uint64_t value) {
    return DlgObjID(Symbol::FromCRC(value));
}

template <class Child> Child* NewChild(std::uint64_t id, const char* name) {
    auto* child = new Child();
    child->mDlgObjID = Id(id);
    child->mName = Symbol(name);
    child->mLink.mDlgObjID = Id(id + 100);
    return child;
}
