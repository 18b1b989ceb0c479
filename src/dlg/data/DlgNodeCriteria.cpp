#include "dlg/data/DlgNodeCriteria.h"

#include "dlg/data/DlgNode.h"
#include "meta/MetaClassBuilder.h"

void DlgNodeCriteria::Reset() {
    mClassFlags = Flags();
    mClassIDs.clear();
}

bool DlgNodeCriteria::Test(const DlgNode* node) const {
    if (node == nullptr)
        return false;
    const int testType = mTestType.mVal;
    const int defaultResult = mDefaultResult.mVal;
    if ((testType != eRequired && testType != eForbidden) ||
        (defaultResult != eDefaultToPass && defaultResult != eDefaultToNotPass))
        return false;
    int count = 0;
    int passed = 0;
    if (!mClassIDs.empty()) {
        ++count;
        if (mClassIDs.find(node->GetType()) != mClassIDs.end())
            ++passed;
    }
    const std::uint32_t wanted = mClassFlags.mFlags;
    if (wanted != 0) {
        ++count;
        const std::uint32_t flags = node->GetClassFlags().mFlags;
        if (mFlagsThreshold.mVal == eAny && (flags & wanted) != 0)
            ++passed;
        else if (mFlagsThreshold.mVal == eAll && (flags & wanted) == wanted)
            ++passed;
    }
    const bool defaultPass = defaultResult == eDefaultToPass;
    if (count == 0)
        return defaultPass;
    bool met = false;
    if (mCriteriaThreshold.mVal == eAny)
        met = passed > 0;
    else if (mCriteriaThreshold.mVal == eAll)
        met = passed == count;
    else
        return defaultPass;
    return testType == eRequired ? met : !met;
}

void DlgNodeCriteria::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgNodeCriteria> b(description);
    b.Member<&DlgNodeCriteria::mTestType>("mTestType");
    b.Member<&DlgNodeCriteria::mFlagsThreshold>("mFlagsThreshold");
    b.Member<&DlgNodeCriteria::mCriteriaThreshold>("mCriteriaThreshold");
    b.Member<&DlgNodeCriteria::mDefaultResult>("mDefaultResult");
    b.Member<&DlgNodeCriteria::mClassFlags>("mClassFlags");
    b.Member<&DlgNodeCriteria::mClassIDs>("mClassIDs");
}
