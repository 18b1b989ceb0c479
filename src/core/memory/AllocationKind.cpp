#include "core/memory/AllocationKind.h"

const char* GetAllocationKindName(int kind) {
    static const char* const kNames[] = {
        "eErrorAlloc",     "eLuaAlloc",         "eGraphicsAlloc", "eTextureAlloc",   "eEffectAlloc",   "eMeshAlloc",
        "eContainerAlloc", "ePoolAlloc",        "eStringAlloc",   "eCachedResource", "eAnimation",     "eAudio",
        "eChore",          "eSceneAlloc",       "eDlgAlloc",      "ePropertySet",    "eSkeletonAlloc", "eFontAlloc",
        "eLanguageAlloc",  "eInputMapperAlloc", "eActingAlloc",   "eMiscAlloc",      "eOverhead",
    };
    static_assert(sizeof kNames / sizeof kNames[0] == eOverhead - eErrorAlloc + 1);
    if (kind < eErrorAlloc || kind > eOverhead)
        return "Unknown alloc type";
    return kNames[kind - eErrorAlloc];
}
