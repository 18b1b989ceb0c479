#pragma once

#include "meta/EnumBase.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaEnumWrapper.h"
#include "meta/MetaName.h"

// The criteria a dialog node's children are tested by. Only its enumerations are here so far:
// the registry describes them at start-up. 0 has no name in any of them: the owner's
// constructor sets the values.
class DlgNodeCriteria {
public:
    struct EnumTestT : EnumBase {
        static void RegisterMetaClass(MetaClassDescription* description);
        int mVal = 0;
    };
    struct EnumThresholdT : EnumBase {
        static void RegisterMetaClass(MetaClassDescription* description);
        int mVal = 0;
    };
    struct EnumDefaultResultT : EnumBase {
        static void RegisterMetaClass(MetaClassDescription* description);
        int mVal = 0;
    };
};
META_TYPE_NAME(DlgNodeCriteria::EnumTestT, "struct DlgNodeCriteria::EnumTestT");
META_TYPE_NAME(DlgNodeCriteria::EnumThresholdT, "struct DlgNodeCriteria::EnumThresholdT");
META_TYPE_NAME(DlgNodeCriteria::EnumDefaultResultT, "struct DlgNodeCriteria::EnumDefaultResultT");

inline void DlgNodeCriteria::EnumTestT::RegisterMetaClass(MetaClassDescription* description) {
    MetaEnumWrapper<EnumTestT>::Register(description, {{"eRequired", 1}, {"eForbidden", 2}});
}
inline void DlgNodeCriteria::EnumThresholdT::RegisterMetaClass(MetaClassDescription* description) {
    MetaEnumWrapper<EnumThresholdT>::Register(description, {{"eAny", 1}, {"eAll", 2}});
}
inline void DlgNodeCriteria::EnumDefaultResultT::RegisterMetaClass(MetaClassDescription* description) {
    MetaEnumWrapper<EnumDefaultResultT>::Register(description, {{"eDefaultToPass", 1}, {"eDefaultToNotPass", 2}});
}
