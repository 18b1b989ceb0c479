#pragma once

#include "containers/DCArray.h"
#include "containers/Deque.h"
#include "containers/ObjOwner.h"
#include "containers/Ptr.h"
#include "containers/WeakPtr.h"
#include "dlg/data/DlgObjIDAndDlg.h"
#include "dlg/runtime/DlgContext.h"
#include "playback/Callbacks.h"

#include <cstdint>

class DlgNode;
class DlgNodeInstance;

// One running dialog: a place in a document's node graph and what it needs to go on from there.
// A context derived from the run's root, and the parent of every node instance it makes. It holds
// one current node instance at a time, walks the chain's next links, continues at the points of
// its return queue when a chain ends, and carries out the run-control requests its executor lets
// it (Step). Executors call Update and Step and remove it once it reports eFinished.
//
// Update is bounded: node instances made or updated count against a cap per frame
// (kMaxNodeWorkPerFrame), reset by the executor's BeginFrame. A cycle of nodes that never yield
// (a start leading back to itself, a node kind that keeps asking to be run again, a chain of
// invisible nodes) stops there: the current node is stopped and Update answers eRunaway.
//
// Counted (Ptr<DlgInstance>); made with new. Main thread only.
class DlgInstance : public DlgContext, public ObjOwner {
public:
    enum State { eFinished = 1, eWaiting = 2, eCreated = 3, eStoppedAfterNode = 4, eRunaway = 5 };
    // Step mask bits: the request kinds Step may carry out.
    enum StepMask { eStepJump = 1, eStepStop = 2, eStepEnd = 4 };
    static constexpr int kMaxNodeWorkPerFrame = 1000;

    static constexpr const char* kJumpToNodeIdKey = "jump to node id";
    static constexpr const char* kJumpToNodeDlgKey = "jump to node dlg";
    static constexpr const char* kPendingNodesPostJumpKey = "pending nodes post jump";

    // Derived from parent; an empty dlg keeps the parent's document. The start node is looked up
    // now (none: the instance finishes in its first Update).
    DlgInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, const DlgObjID& startNode);
    ~DlgInstance() override;

    void Accept(const Ptr<DlgContextVisitor>& visitor) override;

    // Makes the start node's instance (the node budget allowing); without one, the return queue.
    void Start();
    // Runs node instances until one yields or none is left: eWaiting, eStoppedAfterNode (a stop
    // was asked after the node), eFinished (end callbacks fired, once per instance) or eRunaway.
    int Update();
    // Carries out the request at the head of the run's list when mask allows its kind, then
    // clears the list; false (list unchanged) otherwise.
    bool Step(int stepMask);
    void AdvanceToNextNode();
    void ResumeFromReturnQueue();
    // Stops the current node and continues at the node of dlg (the node budget allowing); the
    // return queue becomes pending (or empty).
    void JumpTo(const Handle<Dlg>& dlg, const DlgObjID& node, const DCArray<DlgObjIDAndDlg>* pending);
    // Stops and drops the current node instance.
    void Stop();
    Ptr<DlgInstance> GetInnermostInstance();
    void SetStopAfterNodeCompletes(bool stop);
    void PauseCurrentNode();
    void ResumeCurrentNode();

    // Calls the end callbacks with the instance id, the first time only: a waiting script wakes
    // once however often the instance is stopped or updated after its end.
    void FireEndCallbacks();
    bool HaveEndCallbacksFired() const { return mbEndCallbacksFired; }

    // Starts a new frame's count of node work.
    void BeginFrame() { mFrameNodeWork = 0; }

    int GetState() const { return mState; }
    DlgNodeInstance* GetCurrentNodeInstance() const { return mpCurNodeInstance.Get(); }
    int GetReturnQueueCount() const { return static_cast<int>(mReturnQueue.size()); }
    // Order of making, for the executors' sets: the same runs walk in the same order.
    std::uint64_t GetSerial() const { return mSerial; }

    // Script threads waiting for the dialog register here; called with the instance id (int).
    Callbacks mEndCallbacks;

private:
    // Makes node's instance as the current one when the node budget allows it; false when it
    // did not (budget spent, no instance kind, or the frame's cap reached).
    bool MakeCurrent(DlgNode* node, const Handle<Dlg>& dlg);
    // One unit of node work; false (and the instance marked runaway) past the frame's cap.
    bool SpendNodeWork();
    int Runaway();

    Ptr<DlgNodeInstance> mpCurNodeInstance;
    WeakPtr<DlgNode> mpPendingStartNode;
    Deque<DlgObjIDAndDlg> mReturnQueue;
    bool mbStopAfterNode = false;
    int mState = eCreated;
    bool mbEndCallbacksFired = false;
    bool mbRunaway = false;
    int mFrameNodeWork = 0;
    std::uint64_t mSerial;
};
