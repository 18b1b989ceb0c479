#pragma once

#include "containers/DCArray.h"
#include "containers/Ptr.h"
#include "dlg/data/DlgNodeSequence.h"
#include "dlg/data/DlgObjID.h"
#include "dlg/runtime/DlgChildInstance.h"
#include "dlg/runtime/DlgNodeInstance.h"
#include "dlg/runtime/DlgNodeInstanceOrganizer.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

#include <vector>

// A sequence node in a run: each visit plays one element's chain as a nested dialog in the
// node's own executor. Which one comes from the node's progress: the current cycle of element
// instances (eFirst elements, then the unplaced ones in order or shuffled, then eLast ones), the
// position in it, each element's remaining uses, the cycles completed and whether the sequence
// ended for good. That progress lives in the run's instance properties under keys made from the
// node's id, so a fresh instance on every visit, later runs and saves all continue it. Saved
// progress that no longer fits the node's elements starts a new cycle.
class DlgNodeInstanceSequence : public DlgNodeInstance, public DlgNodeInstanceOrganizer {
public:
    // One element's state: its id and the visits it still plays on (-1 without limit, 0 or less
    // used up). Stored with a running dialog as a DCArray in "elem data".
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

    // The instance of one element in the current cycle: the parent context of its chain's run.
    class ElemInstance : public DlgChildInstance {
    public:
        ElemInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node, const DlgObjID& elemID,
                     int usesRemaining);

        // The element, through the node; null when either is gone or the child is of another kind.
        DlgNodeSequence::Element* GetElement() const;

        ElemInstanceData mData;
    };

    // The state keys, by id: the node's id continued over the suffix.
    enum StateKey {
        eKeyCompleteCycles = 1,
        eKeyCurElemIndex = 2,
        eKeyFinished = 4,
        eKeyFinalShuffle = 5,
        eKeyElemData = 6,
        eKeyElemUsesInCycle = 7
    };
    static constexpr const char* kCompleteCyclesSuffix = "complete cycles";
    static constexpr const char* kCurElemIndexSuffix = "cur elem index";
    static constexpr const char* kFinishedSuffix = "finished";
    static constexpr const char* kFinalShuffleSuffix = "final shuffle";
    static constexpr const char* kElemDataSuffix = "elem data";
    static constexpr const char* kElemUsesInCycleSuffix = "elem uses in cycle";

    // The uses an element starts a cycle with: -1 for eIndefinitely, 1 to 6 for eOne to eSix,
    // 1 for anything else (it plays once).
    static int UsesFor(int repeat);

    DlgNodeInstanceSequence(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node);

    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
    // Registers the keys and restores the saved progress (or starts a cycle), moving past a
    // current element that cannot play.
    void Initialize() override;
    int Update() override;
    void CreateChildInstance(Ptr<DlgChildInstance>& out, const DlgObjID& childID) override;
    void Stop() override;
    void GetSubInstance(Ptr<DlgInstance>& out) override;
    bool IsOrganized(DlgObjID& childID) override;
    void RestoreState() override;
    void SaveState() override;
    bool HasSavedState() override;
    void RegisterStateKeys() override;
    // A finished sequence is never visible.
    bool EvaluateVisibility(DlgStatePropKeyOwner* keys, const Ptr<DlgContext>& context) override;

    // Looks at the current element (moving past it when it cannot play); in modes 1 and 3 also
    // uses it up by one visit and moves on when it is spent. Saves the position it leaves.
    DlgObjID SelectNextChain(int mode, DlgObjID& chosenChild, int visit, bool markUsed, Handle<Dlg>* dlg) override;

    // Moves to the next usable element, through the rest of the cycle and at most two fresh
    // ones; whether there is one.
    bool AdvanceCurrentElem();
    void BuildCycle();
    void StartNewCycle();
    Ptr<ElemInstance> GetCurrentElem() const;
    bool IsElemUsable(const Ptr<ElemInstance>& element);
    bool IsCurrentElemUsable();
    bool UseCurrentElem(bool markUsed);
    void ClearElemInstances() { mElemInstances.clear(); }
    // Saved element states naming an element the node no longer has, or claiming unlimited uses
    // the element's settings do not give.
    bool IsStateStale() const;
    // The saved element states are exactly the node's elements.
    bool ElemsMatchChildren() const;
    void LoadOrInitState();

    int GetElemCount() const { return static_cast<int>(mElemInstances.size()); }
    const Ptr<ElemInstance>& GetElem(int index) const { return mElemInstances[index]; }

    int mCurElemIndex = 0;
    int mCompleteCycles = 0;
    bool mbFinished = false;
    int mElemUsesInCycle = 0;
    DlgObjID mFinalShuffleElemID;

private:
    DlgNodeSequence* GetSequence() const;
    Ptr<ElemInstance> MakeElemInstance(DlgNode* node, const DlgObjID& elemID, int uses);
    void ShuffleIn(std::vector<Ptr<ElemInstance>>& unplaced);

    std::vector<Ptr<ElemInstance>> mElemInstances;
};
META_TYPE_NAME(DlgNodeInstanceSequence::ElemInstanceData, "struct DlgNodeInstanceSequence::ElemInstanceData");
