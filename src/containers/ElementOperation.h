#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaOperation.h"

// How the containers run an operation on their elements.
namespace ContainerDetail {

// The element type's operation id, else fallback.
inline MetaOperation ElementOperation(MetaClassDescription* element, MetaOperationId id, MetaOperation fallback) {
    MetaOperation function = element != nullptr ? element->FindOperation(id) : nullptr;
    return function != nullptr ? function : fallback;
}

// Whether an element's operation counts as done: only 0 fails; 2 (not handled) does not.
inline bool Succeeded(MetaOpResult result) {
    return result != eMetaOp_Fail;
}

} // namespace ContainerDetail
