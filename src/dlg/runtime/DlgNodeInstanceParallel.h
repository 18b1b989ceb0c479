#pragma once

#include "containers/DCArray.h"
#include "containers/Ptr.h"
#include "dlg/data/DlgNodeParallel.h"
#include "dlg/data/DlgObjID.h"
#include "dlg/runtime/DlgChildInstance.h"
#include "dlg/runtime/DlgExecutor.h"
#include "dlg/runtime/DlgNodeInstance.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

#include <memory>
#include <vector>

// A parallel node in a run: the chains of all its elements start together on its first update,
// each as a nested dialog in an executor of its own, and advance one after the other once per
// update; the node is done in the update that finds every executor empty (never in the first,
// so it always yields once). Nothing of it outlives the visit.
class DlgNodeInstanceParallel : public DlgNodeInstance {
public:
    // One element's state: the id of the element it stands for. Stored with a running dialog.
    struct ElemInstanceData {
        static void RegisterMetaClass(MetaClassDescription* description) {
            MetaClassBuilder<ElemInstanceData> b(description);
            b.Member<&ElemInstanceData::mElemID>("mElemID");
        }

        DlgObjID mElemID;
    };

    // The instance of one element: the parent context of the element's nested dialog.
    class ElemInstance : public DlgChildInstance {
    public:
        ElemInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node, const DlgObjID& elemID);

        // The element, through the node; null when either is gone or the child is of another kind.
        DlgNodeParallel::PElement* GetElement() const;

        ElemInstanceData mData;
    };

    DlgNodeInstanceParallel(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node);

    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
    void Initialize() override;
    int Update() override;
    void CreateChildInstance(Ptr<DlgChildInstance>& out, const DlgObjID& childID) override;
    void Stop() override;
    // The running instance of the first element's executor, when it holds exactly one.
    void GetSubInstance(Ptr<DlgInstance>& out) override;
    // Visible downstream when any element's chain is, else when the way after the node is; all
    // tests share the node's one budget.
    bool EvaluateDownstream() override;

    int GetElemCount() const { return static_cast<int>(mElemInstances.size()); }
    DlgExecutor& GetElemExecutor(int index) { return *mElemExecutors[index]; }

private:
    void BuildElemInstances();

    // Executors are declared last so they go first: their runs are removed before the element
    // instances those runs derive from are released.
    std::vector<Ptr<ElemInstance>> mElemInstances;
    std::vector<std::unique_ptr<DlgExecutor>> mElemExecutors;
};
META_TYPE_NAME(DlgNodeInstanceParallel::ElemInstanceData, "struct DlgNodeInstanceParallel::ElemInstanceData");
