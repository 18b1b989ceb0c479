// The look-at and both inverse-kinematics kinds put their key callbacks on the property set of
// the chore resource that applies them; the chore may let go of that resource before or after
// them. Under AddressSanitizer the resource going first is the order that would reach a freed set.
#include "MotionSolveTestSupport.h"

#include "motion/InverseKinematics.h"
#include "motion/InverseKinematicsAttach.h"
#include "motion/Procedural_LookAt.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ProceduralKind {
    const char* mName;
    MetaClassDescription* (*mpDescription)();
    // A key the kind watches.
    const char* mKey;
};

} // namespace

TEST_F(MotionSolveTest, TheChoreResourceMayGoBeforeOrAfterWhatItApplied) {
    const ProceduralKind kinds[] = {
        {"look-at", &GetMetaClassDescription<Procedural_LookAt>, "Host Agent Node"},
        {"inverse kinematics", &GetMetaClassDescription<InverseKinematics>, "Target Node"},
        {"inverse kinematics to a node", &GetMetaClassDescription<InverseKinematicsAttach>, "Attach Agent"},
    };
    int round = 0;
    for (const ProceduralKind& kind : kinds) {
        for (const bool resourceFirst : {true, false}) {
            SCOPED_TRACE(std::string(kind.mName) + (resourceFirst ? ", resource first" : ", resource last"));
            Ptr<Agent> arm = Arm(("arm" + std::to_string(++round)).c_str());
            Ptr<ChoreResource> resource(new ChoreResource());
            MetaClassDescription* description = kind.mpDescription();
            void* object = description->New();
            ASSERT_NE(object, nullptr);
            ChorePlayContext context = Context(arm.Get());
            context.mpResource = resource.Get();
            ASSERT_EQ(Meta::PerformOperation(object, description, nullptr, eMetaOpPlay, &context), eMetaOp_Succeed);
            PropertySet& keys = resource->mResourceProperties;
            ASSERT_NE(keys.FindKeyCallbacks(Symbol(kind.mKey)), nullptr);

            if (resourceFirst)
                resource.Reset();
            // The controller's end, then the object itself.
            SkeletonInstance::FindOnAgent(arm.Get())->RemoveSolvers(mpController.Get());
            Unplay(arm.Get());
            description->Delete(object);
            if (!resourceFirst) {
                EXPECT_EQ(keys.FindKeyCallbacks(Symbol(kind.mKey)), nullptr);
                resource.Reset();
            }
            Agent::DeleteAgent(arm);
        }
    }
}
