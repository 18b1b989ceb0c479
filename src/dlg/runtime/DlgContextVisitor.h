#pragma once

#include "containers/Ptr.h"

#include <cstddef>
#include <cstdint>

class DlgChildInstance;
class DlgInstance;
class DlgNodeInstanceCancelChoices;
class DlgNodeInstanceChoices;
class DlgNodeInstanceChore;
class DlgNodeInstance;
class DlgNodeInstanceConditional;
class DlgNodeInstanceExchange;
class DlgNodeInstanceExit;
class DlgNodeInstanceIdle;
class DlgNodeInstanceJump;
class DlgNodeInstanceLogic;
class DlgNodeInstanceNotes;
class DlgNodeInstanceParallel;
class DlgNodeInstanceScript;
class DlgNodeInstanceSequence;
class DlgNodeInstanceStart;
class DlgNodeInstanceText;
class DlgNodeInstanceWait;

// An observer of a run. Each context of the run that runs is offered to the run's visitors once
// (DlgContext::ApplyVisitorsOnce) and calls the Visit operation of its own class (its Accept):
// the dialog instance VisitDlgInstance, child instances VisitChildInstance, node instances the
// operation of their kind. Every operation does nothing here, so a visitor overrides only the
// classes it cares about. A node kind adds its own operation here, whose default calls
// VisitNodeInstance with the same instance, so a visitor that treats every kind alike overrides
// VisitNodeInstance only.
//
// Counted: Ptr<DlgContextVisitor> holds it and it is deleted when the count reaches 0. Visitors
// live on the engine heap. Main thread only.
class DlgContextVisitor {
public:
    DlgContextVisitor();
    DlgContextVisitor(const DlgContextVisitor&) = delete;
    DlgContextVisitor& operator=(const DlgContextVisitor&) = delete;
    virtual ~DlgContextVisitor() = default;

    static void* operator new(std::size_t bytes);
    static void operator delete(void* block) noexcept;

    virtual void VisitDlgInstance(const Ptr<DlgInstance>& /*instance*/) {}
    virtual void VisitChildInstance(const Ptr<DlgChildInstance>& /*instance*/) {}
    virtual void VisitNodeInstance(const Ptr<DlgNodeInstance>& /*instance*/) {}
    // The node kinds' own operations; each passes the instance on to VisitNodeInstance.
    virtual void VisitStart(const Ptr<DlgNodeInstanceStart>& instance);
    virtual void VisitText(const Ptr<DlgNodeInstanceText>& instance);
    virtual void VisitNotes(const Ptr<DlgNodeInstanceNotes>& instance);
    virtual void VisitExit(const Ptr<DlgNodeInstanceExit>& instance);
    virtual void VisitLogic(const Ptr<DlgNodeInstanceLogic>& instance);
    virtual void VisitWait(const Ptr<DlgNodeInstanceWait>& instance);
    virtual void VisitIdle(const Ptr<DlgNodeInstanceIdle>& instance);
    virtual void VisitScript(const Ptr<DlgNodeInstanceScript>& instance);
    virtual void VisitJump(const Ptr<DlgNodeInstanceJump>& instance);
    virtual void VisitSequence(const Ptr<DlgNodeInstanceSequence>& instance);
    virtual void VisitParallel(const Ptr<DlgNodeInstanceParallel>& instance);
    virtual void VisitConditional(const Ptr<DlgNodeInstanceConditional>& instance);
    virtual void VisitChoices(const Ptr<DlgNodeInstanceChoices>& instance);
    virtual void VisitCancelChoices(const Ptr<DlgNodeInstanceCancelChoices>& instance);
    virtual void VisitChore(const Ptr<DlgNodeInstanceChore>& instance);
    virtual void VisitExchange(const Ptr<DlgNodeInstanceExchange>& instance);

    int GetRefCount() const { return mRefCount; }
    // Order of making: a run offers its contexts to its visitors in this order.
    std::uint64_t GetSerial() const { return mSerial; }
    static void ModifyRefCount(DlgContextVisitor* visitor, int delta) {
        visitor->mRefCount += delta;
        if (visitor->mRefCount == 0)
            delete visitor;
    }

    // What the concrete visitors count: the dialog instances they visited.
    int mVisitCount = 0;

private:
    int mRefCount = 0;
    std::uint64_t mSerial;
};

// Orders visitors by when they were made, so runs see them in the same order every time.
struct DlgContextVisitorOrder {
    bool operator()(const Ptr<DlgContextVisitor>& a, const Ptr<DlgContextVisitor>& b) const {
        return a->GetSerial() < b->GetSerial();
    }
};

inline void PtrModifyRefCount(DlgContextVisitor* visitor, int delta) {
    DlgContextVisitor::ModifyRefCount(visitor, delta);
}
