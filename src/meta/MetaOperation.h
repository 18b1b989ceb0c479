#pragma once

#include <cstdint>

class MetaClassDescription;
class MetaMemberDescription;

// Per-type behaviour is a meta operation: a plain function registered on the type's description
// under an id. A requester looks the id up (MetaClassDescription::FindOperation) and, when the
// type registered nothing, calls a default of its own choosing (usually the one Meta names,
// see meta/Meta.h). Ids are stored in no file, but every type registers under these numbers.
enum MetaOperationId : std::int32_t {
    eMetaOpAddToCache = 0,             // user data: the HandleObjectInfo
    eMetaOpReserved2 = 2,              // registered by some types; nothing requests it
    eMetaOpPlay = 3,                   // user data: the requester's record (controller and agent)
    eMetaOpReserved4 = 4,              // registered by some types; nothing requests it
    eMetaOpConvertFrom = 6,            // user data: {source object; source description}
    eMetaOpCreateAnimMixer = 7,        // user data: {no-mixer flag; out AnimationMixer<T>*}
    eMetaOpEquivalence = 9,            // user data: Meta::Equivalence
    eMetaOpFromString = 10,            // user data: the source String
    eMetaOpGetLength = 11,             // user data: float out
    eMetaOpInterpolate = 12,           // user data: {float fraction; target value}
    eMetaOpLoadDependencies = 13,      // no user data
    eMetaOpReserved14 = 14,            // registered by int, float and bool; nothing requests it
    eMetaOpObjectState = 15,           // user data: Meta::ObjectState
    eMetaOpReserved16 = 16,            // registered by some types; nothing requests it
    eMetaOpReserved17 = 17,            // registered by some types; nothing requests it
    eMetaOpScriptLock = 18,            // a script object starts referring to the object
    eMetaOpScriptUnlock = 19,          // a script object stops referring to the object
    eMetaOpSerialize = 20,             // user data: the MetaStream
    eMetaOpSerializedVersionInfo = 21, // user data: the SerializedVersionInfo to fill
    eMetaOpSetObjectName = 22,         // user data: the resource name (String)
    eMetaOpToString = 23,              // user data: String out
    eMetaOpGetObjectName = 24,         // user data: String out
    eMetaOpLoad = 25,                  // user data: the object cache's load request
    eMetaOpUnlock = 26,                // the cache's lock count fell to 0
    eMetaOpLock = 27,                  // the cache's lock count left 0
    eMetaOpCollectTyped = 28,          // user data: Meta::CollectTyped
    eMetaOpReserved29 = 29,
    eMetaOpReserved30 = 30,
    eMetaOpVisit = 31, // user data: the visitor's record
    eMetaOpReserved32 = 32,
    eMetaOpReserved34 = 34,
    eMetaOpReserved36 = 36,
    eMetaOpReserved37 = 37,
    eMetaOpReserved39 = 39,
    eMetaOpComparison = 41, // user data: {bool equal, greater, less (out); other value}
    eMetaOpArithmetic = 42, // user data: {i32 operation; other value; result}
    eMetaOpLocate = 44,     // user data: the requester's record
    eMetaOpReserved46 = 46,
    eMetaOpCreateComputedValue = 48, // user data: pointer to the out pointer
};

// Result of an operation. Walks count "not handled" as success.
enum MetaOpResult : std::int32_t {
    eMetaOp_Fail = 0,
    eMetaOp_Succeed = 1,
    eMetaOp_NotHandled = 2,
};

// (object or null where the id says so, its description, the member through which it was
// reached or null for a whole object, user data whose meaning the id fixes).
using MetaOperation = MetaOpResult (*)(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                       void* userData);

// One entry of a type's operation list. Records are static storage of the registering code,
// except those MetaClassDescription::InstallRunTimeOperation puts on the engine heap.
struct MetaOperationDescription {
    MetaOperationId id = eMetaOpAddToCache;
    MetaOperation mpOpFn = nullptr;
    MetaOperationDescription* mpNext = nullptr;
    bool mbRunTime = false; // heap-built; FreeAll frees it
};
