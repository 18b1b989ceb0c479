#pragma once

#include "animation/SkeletonSolver.h"
#include "chore/ChoreResource.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

class Agent;
class PropertySet;
class SkeletonInstance;
struct ChorePlayContext;

// What the inverse-kinematics objects share: a solver on an agent's skeleton instance (the
// instance runs Solve between its two pose passes and EndSolve, which clears the chain weights,
// after the second), the controller it was applied under and the property set its key
// callbacks are on. Only the kinds (InverseKinematics, InverseKinematicsAttach) are created; the
// base is not, not even through the registry (its New gives null, Construct and CopyConstruct
// do nothing). Main thread only.
class InverseKinematicsBase : public SkeletonSolver {
public:
    ~InverseKinematicsBase() override;
    InverseKinematicsBase& operator=(const InverseKinematicsBase&) = delete;

    // The most-derived type's description and object.
    virtual MetaClassDescription* GetMetaClassDescription();
    virtual void* GetThis() { return this; }

    // Sets the weight of every chain value to 0, so the values count only in the solver pass.
    virtual void ClearChainWeights() = 0;
    // Drops the reference to the node above the chain.
    virtual void ReleaseTargetNode() = 0;
    // Binds the keys, builds the chain and applies the embedded animation with the context.
    virtual void Attach(ChorePlayContext& context) = 0;

    void EndSolve() override { ClearChainWeights(); }
    // The node, the key callbacks and the property set, then the instance and the controller.
    void Detach() override;

    static void RegisterMetaClass(MetaClassDescription* description);

    // 3 of both kinds (user data: the chore's apply context, ChorePlayContext). Binds the object
    // to the skeleton instance of the context's agent under the context's controller, with the
    // key callbacks on the context's resource's property set, and lists it with the instance.
    // Without context, agent, controller or skeleton instance the object stays unbound. Answers 1.
    static MetaOpResult MetaOperation_Apply(void* object, MetaClassDescription* description,
                                            MetaMemberDescription* member, void* userData);

    ChoreResourceProps mpProps; // where its key callbacks are; the resource is not kept

protected:
    InverseKinematicsBase() = default;
    // A copy is bound to nothing: no skeleton instance, controller or list; it names the same
    // property set (without callbacks on it).
    InverseKinematicsBase(const InverseKinematicsBase& other) : SkeletonSolver(), mpProps(other.mpProps) {}
};
META_TYPE_NAME(InverseKinematicsBase, "class InverseKinematicsBase");
