#pragma once

#include <cstdint>

// Categories of engine memory, as reported in memory figures.
enum AllocationKind : std::int32_t {
    eErrorAlloc = -1,
    eLuaAlloc = 0,
    eGraphicsAlloc = 1,
    eTextureAlloc = 2,
    eEffectAlloc = 3,
    eMeshAlloc = 4,
    eContainerAlloc = 5,
    ePoolAlloc = 6,
    eStringAlloc = 7,
    eCachedResource = 8,
    eAnimation = 9,
    eAudio = 10,
    eChore = 11,
    eSceneAlloc = 12,
    eDlgAlloc = 13,
    ePropertySet = 14,
    eSkeletonAlloc = 15,
    eFontAlloc = 16,
    eLanguageAlloc = 17,
    eInputMapperAlloc = 18,
    eActingAlloc = 19,
    eMiscAlloc = 20,
    eOverhead = 21,
};

// The enumerator's name ("eLuaAlloc"); "Unknown alloc type" for any other value.
const char* GetAllocationKindName(int kind);
