#pragma once

#include "containers/Ptr.h"
#include "containers/WeakPtr.h"
#include "core/Symbol.h"
#include "dlg/data/DlgObjID.h"
#include "dlg/data/DlgVisibilityConditions.h"

class DlgContext;
class DlgStatePropKeyOwner;

// Whether a running node or child is visible, from the visibility record of its data (weakly
// held: an owner whose record is gone is visible). The die-off flag is kept in the context's
// instance properties under the owner's state key kDiedOffKeyID, so it lasts as long as they do
// and travels with saves. Main thread only.
class DlgVisibilityConditionsOwnerInstance {
public:
    static constexpr int kDiedOffKeyID = 256;
    static constexpr const char* kDiedOffSuffix = "vis died off";

    DlgVisibilityConditionsOwnerInstance() = default;
    explicit DlgVisibilityConditionsOwnerInstance(DlgVisibilityConditions* record) : mpVisCond(record) {}
    DlgVisibilityConditionsOwnerInstance(const DlgVisibilityConditionsOwnerInstance&) = delete;
    DlgVisibilityConditionsOwnerInstance& operator=(const DlgVisibilityConditionsOwnerInstance&) = delete;
    virtual ~DlgVisibilityConditionsOwnerInstance() = default;

    // The record's rule, die-off flag, downstream test and script, all evaluated on every call
    // (the script's side effects happen each time); true without a record. A script text
    // without "return " runs as "return <text>\n"; any value it gives that reads "false" or
    // "nil" (any case) hides the owner.
    virtual bool EvaluateVisibility(DlgStatePropKeyOwner* keys, const Ptr<DlgContext>& context);
    // The downstream test, made when the record's node-type flags are not 0; true here.
    virtual bool EvaluateDownstream() { return true; }

    // Registers the die-off key: the owner's id continued over kDiedOffSuffix.
    static void RegisterDiedOffKey(DlgStatePropKeyOwner& keys, const DlgObjID& ownerID);
    // After the owner was played or chosen: with the record's mbDiesOff, stores died off.
    void MarkUsed(DlgStatePropKeyOwner* keys, const Ptr<DlgContext>& context);

    bool HasDiedOffState(DlgStatePropKeyOwner* keys, const Ptr<DlgContext>& context) const;
    void LoadDiedOff(DlgStatePropKeyOwner* keys, const Ptr<DlgContext>& context);
    void StoreDiedOff(DlgStatePropKeyOwner* keys, const Ptr<DlgContext>& context);

    DlgVisibilityConditions* GetVisibilityConditions() const { return mpVisCond.Get(); }
    void SetVisibilityConditions(DlgVisibilityConditions* record) { mpVisCond = record; }
    bool HasDiedOff() const { return mbDiedOff; }

    // The text a visibility script runs as.
    static String MakeVisibilityScript(const String& text);

private:
    bool mbDiedOff = false;
    WeakPtr<DlgVisibilityConditions> mpVisCond;
};
