#pragma once

// Makes the motion types the engine registers known to the registry: InverseKinematics,
// InverseKinematicsAttach, NavCam::EnumMode, NavCam, Procedural_LookAt, Procedural_LookAt::Constraint,
// DCArray<Procedural_LookAt::Constraint>, Procedural_LookAt_Value, ProceduralEyes and
// WalkAnimator, FootSteps, Mover, PathTo, PathMover, Physics::State; WalkBoxes (found by its extension "wbox") with its
// record arrays. Calling it again changes nothing.
void RegisterMotionTypes();
// Sets AnimationHooks::mpGetMover to Mover::ForAnimation, so applied animations hand their
// "absoluteNode" and "relativeNode" values to the agent's mover; sets the scene's attach steps of
// the footsteps and walk-animator modules and the walk animator's hidden-state hook; the navigation
// camera's and path-to attach steps (SceneHooks::mpAttachNavCam, mpAttachPathTo), the physics
// mover's stop of all motion (SceneHooks::mpStopAllPhysicsMotion) and the navigation camera's reset at a chore's end
// (ChoreHooks::mpResetAllNavCams).
void InstallMotionHooks();
