#pragma once

#include "containers/Set.h"
#include "meta/EnumBase.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaEnumWrapper.h"
#include "meta/MetaName.h"

class DlgNode;

// A filter of dialog nodes by kind (type ids) and class flags, combined under a test type,
// thresholds and a default result. The enumerations are described at start-up; 0 has no name in
// any of them, and the criteria's constructor sets their values.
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

    DlgNodeCriteria() {
        mTestType.mVal = 1;
        mFlagsThreshold.mVal = 1;
        mCriteriaThreshold.mVal = 1;
        mDefaultResult.mVal = 2;
    }

    enum { eRequired = 1, eForbidden = 2 };
    enum { eAny = 1, eAll = 2 };
    enum { eDefaultToPass = 1, eDefaultToNotPass = 2 };

    // Empties the class flags and ids; the four enumerated fields stay.
    void Reset();
    void AddClassID(int type) { mClassIDs.insert(type); }
    // Whether the node passes: the class-id and class-flags criteria in force (non-empty) are
    // combined under mCriteriaThreshold, mTestType says whether meeting them passes, and with no
    // criterion in force mDefaultResult decides. Unknown enumerated values fail; so does null.
    bool Test(const DlgNode* node) const;

    static void RegisterMetaClass(MetaClassDescription* description);

    EnumTestT mTestType;
    EnumThresholdT mFlagsThreshold;
    EnumThresholdT mCriteriaThreshold;
    EnumDefaultResultT mDefaultResult;
    Flags mClassFlags;
    Set<int> mClassIDs;
};
META_TYPE_NAME(DlgNodeCriteria, "class DlgNodeCriteria");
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
