#pragma once

// Agents with skeletons (the animation tests' fixture) and what a chore hands a resource it
// applies: a resource with its property set, a controller, and a context whose values go
// straight into the agent's skeleton instance.
#include "../animation/SkeletonTestSupport.h"

#include "chore/ChoreInst.h"
#include "chore/ChoreResource.h"
#include "motion/MotionHooks.h"

#include <memory>

class MotionSolveTest : public SkeletonTest {
protected:
    MotionSolveTest() { RegisterMotionTypes(); }

    // An arm standing up from the agent's node: shoulder at the node, elbow and hand one unit
    // above each other.
    Ptr<Agent> Arm(const char* name, Scene* scene = nullptr) {
        return AgentWithSkeleton(name,
                                 CacheSkeleton(std::string(name) + ".skl",
                                               {Joint("shoulder", -1), Joint("elbow", 0, Vector3(0.0f, 1.0f, 0.0f)),
                                                Joint("hand", 1, Vector3(0.0f, 1.0f, 0.0f))}),
                                 scene);
    }

    static void TakeIntoSkeleton(void* instance, AnimationValueInterfaceBase* value, PlaybackController* controller,
                                 float, float) {
        Ptr<PlaybackController> held(controller);
        static_cast<SkeletonInstance*>(instance)->AddAnimatedValue(held, value);
    }

    // The context of applying mResource to agent under a new controller.
    ChorePlayContext Context(Agent* agent) {
        mpController = Controller();
        ChorePlayContext context;
        context.mpController = mpController.Get();
        context.mpAgent = agent;
        context.mpWorldAgent = agent;
        context.mpResource = &mResource;
        context.mpInstance = SkeletonInstance::FindOnAgent(agent);
        context.mpAddAnimatedValue = &TakeIntoSkeleton;
        return context;
    }

    // Takes every controller's values out of the agent's skeleton, as the end of a chore does,
    // before the objects that own them go.
    void Unplay(Agent* agent) {
        if (SkeletonInstance* instance = SkeletonInstance::FindOnAgent(agent)) {
            for (const Ptr<PlaybackController>& controller : mControllers)
                instance->RemoveValues(controller.Get());
        }
    }

    // Poses the agent's skeleton for a new frame.
    static void Pose(Agent* agent) {
        NextFrame();
        SkeletonInstance::FindOnAgent(agent)->Update();
    }

    static Vector3 WorldPosition(Agent* agent, const char* joint) {
        return SkeletonInstance::FindOnAgent(agent)->FindNode(Symbol(joint))->mpNode->GetGlobalTransform().mTrans;
    }
    static Quaternion WorldRotation(Agent* agent, const char* joint) {
        return SkeletonInstance::FindOnAgent(agent)->FindNode(Symbol(joint))->mpNode->GetGlobalTransform().mRot;
    }

    ChoreResource mResource;
    Ptr<PlaybackController> mpController;
};
