#include "motion/MotionHooks.h"

#include "animation/AnimationHooks.h"
#include "chore/ChoreHooks.h"
#include "containers/DCArray.h"
#include "meta/RegisterTypes.h"
#include "motion/Footsteps.h"
#include "motion/InverseKinematics.h"
#include "motion/InverseKinematicsAttach.h"
#include "motion/Mover.h"
#include "motion/NavCam.h"
#include "motion/PathMover.h"
#include "motion/PathTo.h"
#include "motion/PhysicsMover.h"
#include "motion/ProceduralEyes.h"
#include "motion/Procedural_LookAt.h"
#include "motion/Procedural_LookAt_Value.h"
#include "motion/WalkAnimator.h"
#include "motion/WalkBoxes.h"
#include "scene/SceneHooks.h"

void RegisterMotionTypes() {
    RegisterTypes<InverseKinematics, InverseKinematicsAttach, NavCam::EnumMode, NavCam, Procedural_LookAt>();
    RegisterTypes<Procedural_LookAt::Constraint, DCArray<Procedural_LookAt::Constraint>, Procedural_LookAt_Value,
                  ProceduralEyes, WalkAnimator, Mover>();
    RegisterTypes<FootSteps, PathTo, PathMover, Physics::State>();
    RegisterTypes<WalkBoxes, DCArray<WalkBoxes::Tri>, DCArray<WalkBoxes::Vert>, DCArray<WalkBoxes::Quad>>();
}

void InstallMotionHooks() {
    AnimationHooks hooks = GetAnimationHooks();
    hooks.mpGetMover = &Mover::ForAnimation;
    SetAnimationHooks(hooks);
    SceneHooks scene = GetSceneHooks();
    scene.mpAttachFootsteps = &FootSteps::AttachToAgent;
    scene.mpAttachWalkAnimator = &WalkAnimator::AttachToAgent;
    scene.mpSetWalkAnimatorHidden = &WalkAnimator::OnAgentHidden;
    scene.mpAttachNavCam = &NavCam::AttachToAgent;
    scene.mpAttachPathTo = &PathTo::AttachToAgent;
    scene.mpStopAllPhysicsMotion = &Physics::StopAllMotion;
    SetSceneHooks(scene);
    ChoreHooks chore = GetChoreHooks();
    chore.mpResetAllNavCams = &NavCam::ResetAll;
    SetChoreHooks(chore);
}
