#pragma once

// Makes the animation types the engine registers known to the registry: PhonemeKey,
// ScriptEnum, Transform, the
// compressed key streams (CompressedPhonemeKeys, CompressedQuaternionKeys2,
// CompressedTransformKeys, CompressedVector3Keys2, CompressedVertexNormalKeys,
// CompressedVertexPositionKeys), IdleSlotDefaults, SingleQuaternionValue, SingleVector3Value,
// Skeleton (found by its extension "skl"), Handle<Skeleton>, the keyed values KeyframedValue<T>
// of bool, Color, float, Handle<Z4Texture>, int, PhonemeKey, Quaternion, ScriptEnum, String,
// both vertex sample types, Transform and Vector3 (with T's description), the compressed keys
// CompressedKeys<T> of the same types, Animation, whose handles find it by file extension, and
// SkeletonInstance. Calling it again changes nothing.
void RegisterAnimationTypes();
// Sets resources' ResourcesHooks::mpCreateComputedValue to
// ComputedValueDerived<HandleBase>::CreateForHandle and mpCreateMixer to CreateHandleMixer, so
// eMetaOpCreateComputedValue of every handle type makes a computed value and
// eMetaOpCreateAnimMixer a mixer; sets the scene's skeleton attach step
// (SkeletonInstance::SetupAgent) and mpFindSkeletonNode (the joint of the agent's instance).
void InstallAnimationHooks();
