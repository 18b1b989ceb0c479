#pragma once

#include "containers/Ptr.h"
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgNodeCriteria.h"
#include "dlg/data/DlgObjID.h"
#include "resources/Handle.h"

// The rules of one chain-context type: which nodes may stand in a chain of that type, whether a
// whole chain obeys them, and criteria describing acceptable nodes. A handle that names no
// loadable Dlg makes every query false. Main thread only.
class DlgNodeChainContext {
public:
    virtual ~DlgNodeChainContext() = default;

    virtual int GetTypeID() const = 0;
    virtual bool ValidateChain(const Handle<Dlg>& dlg, const DlgObjID& id) = 0;
    virtual void SetupCriteria(DlgNodeCriteria& criteria, const Handle<Dlg>& dlg, const DlgObjID& id) = 0;
    virtual void SetupCriteriaForLink(const Handle<Dlg>& dlg, const DlgObjID& id, DlgNodeCriteria& criteria) = 0;
    virtual void SetupCriteriaForLinkAlt(const Handle<Dlg>& dlg, const DlgObjID& id, DlgNodeCriteria& criteria) = 0;
    virtual bool IsNodeAllowed(const Handle<Dlg>& dlg, const DlgObjID& id) = 0;
    virtual bool CanLinkNode(const Handle<Dlg>& dlg, const DlgObjID& chainID, const DlgObjID& otherID) = 0;
    virtual bool CanLinkNodeAlt(const Handle<Dlg>& dlg, const DlgObjID& chainID, const DlgObjID& otherID) = 0;

    // The first node of the chain holding the node, walking back along mPrev; false when the
    // handle or the node does not resolve, or the chain breaks off or loops (an error line).
    static bool GetFirstInChain(const Handle<Dlg>& dlg, const DlgObjID& id, DlgNode*& first);
};

// Finds the actual type of a chain and hands each question to that type's context.
class DlgNodeChainContextUnspecified : public DlgNodeChainContext {
public:
    int GetTypeID() const override { return Dlg::eChainUnspecified; }
    bool ValidateChain(const Handle<Dlg>& dlg, const DlgObjID& id) override;
    void SetupCriteria(DlgNodeCriteria& criteria, const Handle<Dlg>& dlg, const DlgObjID& id) override;
    void SetupCriteriaForLink(const Handle<Dlg>& dlg, const DlgObjID& id, DlgNodeCriteria& criteria) override;
    void SetupCriteriaForLinkAlt(const Handle<Dlg>& dlg, const DlgObjID& id, DlgNodeCriteria& criteria) override;
    bool IsNodeAllowed(const Handle<Dlg>& dlg, const DlgObjID& id) override;
    bool CanLinkNode(const Handle<Dlg>& dlg, const DlgObjID& chainID, const DlgObjID& otherID) override;
    bool CanLinkNodeAlt(const Handle<Dlg>& dlg, const DlgObjID& chainID, const DlgObjID& otherID) override;

private:
    // The context of the chain's type; null for an unspecified chain.
    static DlgNodeChainContext* GetDelegate(const Handle<Dlg>& dlg, const DlgObjID& id);
};

// The contexts of a category: nodes whose class flags carry kCategory, and links or jumps
// (0x02, 0x08) set to this chain type.
template <std::uint32_t kCategory, int kTypeID> class DlgNodeChainContextCatTyped : public DlgNodeChainContext {
public:
    int GetTypeID() const override { return kTypeID; }
    bool ValidateChain(const Handle<Dlg>& dlg, const DlgObjID& id) override;
    void SetupCriteria(DlgNodeCriteria& criteria, const Handle<Dlg>& dlg, const DlgObjID& id) override;
    void SetupCriteriaForLink(const Handle<Dlg>&, const DlgObjID&, DlgNodeCriteria& criteria) override {
        SetupCriteria(criteria, Handle<Dlg>(), DlgObjID::kNullID);
    }
    void SetupCriteriaForLinkAlt(const Handle<Dlg>&, const DlgObjID&, DlgNodeCriteria& criteria) override {
        SetupCriteria(criteria, Handle<Dlg>(), DlgObjID::kNullID);
    }
    bool IsNodeAllowed(const Handle<Dlg>& dlg, const DlgObjID& id) override;
    bool CanLinkNode(const Handle<Dlg>& dlg, const DlgObjID&, const DlgObjID& otherID) override {
        return IsNodeAllowed(dlg, otherID);
    }
    bool CanLinkNodeAlt(const Handle<Dlg>& dlg, const DlgObjID&, const DlgObjID& otherID) override {
        return IsNodeAllowed(dlg, otherID);
    }

private:
    static bool IsAcceptable(const DlgNode& node);
};

class DlgNodeChainContextAction : public DlgNodeChainContextCatTyped<DlgNode::eClassAction, Dlg::eChainAction> {};
class DlgNodeChainContextData : public DlgNodeChainContextCatTyped<DlgNode::eClassData, Dlg::eChainData> {};

// The registry from chain type to context, filled when the dialog manager starts (before the
// kinds). It points at one object of each context for the whole program.
void FillDlgChainContextRegistry();
void EmptyDlgChainContextRegistry();
// The registered context of the type, else null.
DlgNodeChainContext* GetChainContext(int typeID);
