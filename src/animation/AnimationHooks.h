#pragma once

class Agent;
class Animation;
class AnimatedValueTarget;
class PlaybackController;
template <class T> class Ptr;

// Makes the animation types the engine registers known to the registry: PhonemeKey,
// ScriptEnum, Transform, the
// compressed key streams (CompressedPhonemeKeys, CompressedQuaternionKeys2,
// CompressedTransformKeys, CompressedVector3Keys2, CompressedVertexNormalKeys,
// CompressedVertexPositionKeys), IdleSlotDefaults, SingleQuaternionValue, SingleVector3Value,
// Skeleton (found by its extension "skl"), Handle<Skeleton>, the keyed values KeyframedValue<T>
// of bool, Color, float, Handle<Z4Texture>, int, PhonemeKey, Quaternion, ScriptEnum, String,
// both vertex sample types, Transform and Vector3 (with T's description), the compressed keys
// CompressedKeys<T> of the same types, the constant values SingleValue<T> of the same types,
// SingleContributionValue<float>, Animation, whose handles find it by file extension, and
// SkeletonInstance. Calling it again changes nothing.
void RegisterAnimationTypes();
// Sets resources' ResourcesHooks::mpCreateComputedValue to
// ComputedValueDerived<HandleBase>::CreateForHandle and mpCreateMixer to CreateHandleMixer, so
// eMetaOpCreateComputedValue of every handle type makes a computed value and
// eMetaOpCreateAnimMixer a mixer; sets the scene's skeleton attach step
// (SkeletonInstance::SetupAgent) and mpFindSkeletonNode (the joint of the agent's instance).
void InstallAnimationHooks();

// What the animation manager asks of the libraries above it: the agent attachments that take
// animated values (animation/AnimatedValueTarget.h). Each hook is set by the Install<Lib>Hooks()
// of the library named beside it, through SetAnimationHooks.
//
// Set on the main thread while no job worker runs; read from the main thread.
struct AnimationHooks {
    // motion (not there yet): the agent's Mover, created when absent, pointed at the agent and
    // watching the controller (its own kill callback, once per controller) for the animation.
    // Null hook or answer: the agent has no mover, and mover values go nowhere.
    AnimatedValueTarget* (*mpGetMover)(Agent* agent, Ptr<PlaybackController>& controller,
                                       Animation* animation) = nullptr;
    // mesh: the agent's RenderObject_Mesh, never created. Null: none.
    AnimatedValueTarget* (*mpFindMesh)(Agent* agent) = nullptr;
    // chore (not there yet): the agent's Style, never created. Null: none.
    AnimatedValueTarget* (*mpFindStyle)(Agent* agent) = nullptr;

    // Each hook by name with whether it is set, for the start-up check.
    template <class Visit> void ForEach(Visit&& visit) const {
        visit("mpGetMover", mpGetMover != nullptr);
        visit("mpFindMesh", mpFindMesh != nullptr);
        visit("mpFindStyle", mpFindStyle != nullptr);
    }
};
static_assert(sizeof(AnimationHooks) == 3 * sizeof(void (*)()), "a new hook needs its line in ForEach");

const AnimationHooks& GetAnimationHooks();
// Replaces every hook at once: an installer copies GetAnimationHooks(), sets its own and passes
// it back. Install<Lib>Hooks() only (tests excepted).
void SetAnimationHooks(const AnimationHooks& hooks);
