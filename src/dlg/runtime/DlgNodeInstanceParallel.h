#pragma once

#include "containers/DCArray.h"
#include "dlg/data/DlgObjID.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

// The run-time instance of a parallel node. So far only the per-element state it keeps in a
// DCArray<ElemInstanceData>, which is stored with a running dialog.
class DlgNodeInstanceParallel {
public:
    struct ElemInstanceData {
        static void RegisterMetaClass(MetaClassDescription* description) {
            MetaClassBuilder<ElemInstanceData> b(description);
            b.Member<&ElemInstanceData::mElemID>("mElemID");
        }

        DlgObjID mElemID;
    };

    DCArray<ElemInstanceData> mElemInstanceData;
};
META_TYPE_NAME(DlgNodeInstanceParallel::ElemInstanceData, "struct DlgNodeInstanceParallel::ElemInstanceData");
