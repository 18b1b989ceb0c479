#pragma once

#include "containers/DCArray.h"
#include "dlg/data/DlgNodeCriteria.h"
#include "dlg/data/DlgObjIDAndDlg.h"
#include "dlg/runtime/DlgContextVisitor.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"

// Makes visitors of one class; one factory object of each class serves the whole program.
class DlgContextVisitorFactory {
public:
    virtual ~DlgContextVisitorFactory() = default;
    // A new visitor; the pointer holds its first reference.
    virtual Ptr<DlgContextVisitor> CreateVisitor() = 0;
};

// Collects the nodes a run reaches that pass mCriteria, in the order met, each with the dialog it
// ran in. With mbStopAtMatch a match also sets the instance's stop marker and posts a halt request
// (kHaltPriority), so the run ends there. Main thread only.
class DlgVisitorNodeFinderCrit : public DlgContextVisitor {
public:
    static constexpr int kHaltPriority = 2000;

    void VisitDlgInstance(const Ptr<DlgInstance>& instance) override;
    void VisitNodeInstance(const Ptr<DlgNodeInstance>& instance) override;

    DlgNodeCriteria mCriteria;
    DCArray<DlgObjIDAndDlg> mResults;
    bool mbStopAtMatch = true;
};

// Merges into mProps the property sets of kind mPropsKind of every node and child a run reaches:
// own keys only, a later object winning on a key. With keys in mKeyFilter only those keys are
// taken and no parents; without, each set's parents join mProps's parents. Main thread only.
class DlgVisitorPropCollector : public DlgContextVisitor {
public:
    DlgVisitorPropCollector();

    void VisitDlgInstance(const Ptr<DlgInstance>& instance) override;
    void VisitNodeInstance(const Ptr<DlgNodeInstance>& instance) override;
    void VisitChildInstance(const Ptr<DlgChildInstance>& instance) override;

    PropertySet mProps;
    PropertySet mKeyFilter;
    Handle<PropertySet> mhKeyFilter;
    int mPropsKind = 1;

private:
    void Merge(PropertySet* source);
};

class DlgVisitorNodeFinderCritFactory : public DlgContextVisitorFactory {
public:
    Ptr<DlgContextVisitor> CreateVisitor() override;
    static DlgVisitorNodeFinderCritFactory& Get();
};

class DlgVisitorPropCollectorFactory : public DlgContextVisitorFactory {
public:
    Ptr<DlgContextVisitor> CreateVisitor() override;
    static DlgVisitorPropCollectorFactory& Get();
};
