#pragma once

// Makes the animation types the engine registers known to the registry: PhonemeKey, the
// compressed key streams (CompressedPhonemeKeys, CompressedQuaternionKeys2,
// CompressedTransformKeys, CompressedVector3Keys2, CompressedVertexNormalKeys,
// CompressedVertexPositionKeys), IdleSlotDefaults,
// KeyframedValue<Z4VertexBufferSample<Z4NormalSampleData,Z4HeapAllocator>>,
// SingleQuaternionValue, SingleVector3Value, Skeleton (found by its extension "skl"),
// Handle<Skeleton>, and Animation, whose handles find it by file extension. Calling it again
// changes nothing.
void RegisterAnimationTypes();
// Sets resources' ResourcesHooks::mpCreateComputedValue to
// ComputedValueDerived<HandleBase>::CreateForHandle, so eMetaOpCreateComputedValue of every
// handle type makes a computed value.
void InstallAnimationHooks();
