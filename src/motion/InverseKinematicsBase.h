#pragma once

#include "containers/WeakPtr.h"
#include "core/LinkedList.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

class PropertySet;
class SkeletonInstance;

// What the inverse-kinematics objects share: the links of the skeleton instance's list of them,
// the skeleton instance they are bound to and the property set their key callbacks are on. Only
// the kinds (InverseKinematics, InverseKinematicsAttach) are created; the base is not, not even
// through the registry (its New gives null, Construct and CopyConstruct do nothing).
//
// Here: the fields, the description and the copy. Binding, the chain and the solver come with
// the scene, animation and chore layers, and with them the reference to the playback controller
// the object is applied under (counted, taken anew by a copy).
class InverseKinematicsBase : public ListNode<InverseKinematicsBase, 0> {
public:
    virtual ~InverseKinematicsBase() = default;
    InverseKinematicsBase& operator=(const InverseKinematicsBase&) = delete;

    // The most-derived type's description and object.
    virtual MetaClassDescription* GetMetaClassDescription();
    virtual void* GetThis() { return this; }

    static void RegisterMetaClass(MetaClassDescription* description);

    // 3 of both kinds (user data: the chore's apply context). Binding needs the context's
    // agent and its skeleton instance, which the scene layer brings; without them the object
    // stays unbound. Answers 1.
    static MetaOpResult MetaOperation_Apply(void* object, MetaClassDescription* description,
                                            MetaMemberDescription* member, void* userData);

    WeakPtr<SkeletonInstance> mpSkeletonInstance;
    PropertySet* mpProps = nullptr; // where its key callbacks are; not counted

protected:
    InverseKinematicsBase() = default;
    // A copy is not in any skeleton's list (the links start empty); it takes another weak
    // reference to the skeleton instance and names the same property set.
    InverseKinematicsBase(const InverseKinematicsBase& other) = default;
};
META_TYPE_NAME(InverseKinematicsBase, "class InverseKinematicsBase");
