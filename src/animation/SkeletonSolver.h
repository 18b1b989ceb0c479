#pragma once

#include "containers/Ptr.h"
#include "containers/WeakPtr.h"
#include "core/LinkedList.h"
#include "playback/PlaybackController.h"

class SkeletonInstance;

// What a skeleton instance asks of a solver that drives some of its joints (inverse
// kinematics): it sits on the instance's list of solvers (these links; the instance does not
// own it) and plays under a controller, whose kill removes it again.
//
// Update calls Solve on every attached solver between the two pose passes and EndSolve after
// the second. MarkJointsDirty sets SklNodeData::eSolverDriven on the records of the joints the
// solver drives; it is called when the solver is attached and again whenever another solver
// leaves. Main thread only.
class SkeletonSolver : public ListNode<SkeletonSolver, 0> {
public:
    SkeletonSolver() = default;
    SkeletonSolver(const SkeletonSolver&) = delete;
    SkeletonSolver& operator=(const SkeletonSolver&) = delete;
    // Leaves the instance it is attached to (taking its kill callback off the controller).
    virtual ~SkeletonSolver();

    virtual void Solve() = 0;
    virtual void EndSolve() = 0;
    virtual void MarkJointsDirty() = 0;
    // Called when the instance lets the solver go: it releases what binds it (the base: the
    // instance and the controller).
    virtual void Detach();
    // Leaves the instance it is attached to, as the destructor does (its controller's kill
    // callback goes too, the others mark their joints anew); nothing when it is attached nowhere.
    void Leave();

    // Set by SkeletonInstance::AddSolver; reads null once the instance is gone.
    WeakPtr<SkeletonInstance> mpSkeletonInstance;
    Ptr<PlaybackController> mpController;
};
