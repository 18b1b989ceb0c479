#include "dlg/data/DlgNodeCriteria.h"

#include "meta/MetaClassBuilder.h"

void DlgNodeCriteria::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgNodeCriteria> b(description);
    b.Member<&DlgNodeCriteria::mTestType>("mTestType");
    b.Member<&DlgNodeCriteria::mFlagsThreshold>("mFlagsThreshold");
    b.Member<&DlgNodeCriteria::mCriteriaThreshold>("mCriteriaThreshold");
    b.Member<&DlgNodeCriteria::mDefaultResult>("mDefaultResult");
    b.Member<&DlgNodeCriteria::mClassFlags>("mClassFlags");
    b.Member<&DlgNodeCriteria::mClassIDs>("mClassIDs");
}
