#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaOperation.h"
#include "testsupport/DescriptionInfo.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// What the tests compare of a description, under the names these suites use.
inline std::vector<MemberInfo> Members(MetaClassDescription* description) {
    return MembersOf(description);
}
inline std::vector<int> Operations(MetaClassDescription* description) {
    return OperationsOf(description);
}
