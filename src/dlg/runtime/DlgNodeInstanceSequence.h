#pragma once

#include "containers/DCArray.h"
#include "dlg/data/DlgObjID.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

// The run-time instance of a sequence node. So far only the per-element state it keeps in a
// DCArray<ElemInstanceData>, which is stored with a running dialog.
class DlgNodeInstanceSequence {
public:
    // One element's state: its id and the visits it still plays on.
    struct ElemInstanceData {
        static void RegisterMetaClass(MetaClassDescription* description) {
            MetaClassBuilder<ElemInstanceData> b(description);
            b.Member<&ElemInstanceData::mElemID>("mElemID");
            b.Member<&ElemInstanceData::miCurNumUsesRemaining>("miCurNumUsesRemaining");
            b.Operation<eMetaOpEquivalence>(&MetaOperation_Equivalence);
        }
        static MetaOpResult MetaOperation_Equivalence(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                      void* userData) {
            auto* equivalence = static_cast<Meta::Equivalence*>(userData);
            if (object == nullptr || equivalence == nullptr || equivalence->mpOther == nullptr)
                return eMetaOp_Fail;
            const auto* a = static_cast<const ElemInstanceData*>(object);
            const auto* b = static_cast<const ElemInstanceData*>(equivalence->mpOther);
            equivalence->mbEqual = a->mElemID == b->mElemID && a->miCurNumUsesRemaining == b->miCurNumUsesRemaining;
            return eMetaOp_Succeed;
        }

        DlgObjID mElemID;
        int miCurNumUsesRemaining = 0;
    };

    DCArray<ElemInstanceData> mElemInstanceData;
};
META_TYPE_NAME(DlgNodeInstanceSequence::ElemInstanceData, "struct DlgNodeInstanceSequence::ElemInstanceData");
