#pragma once

#include "meta/MetaOperation.h"

#include <cstdint>

class TypedObjectCollection;

// The operation dispatch, the default member walks and the shared trivial defaults. Every
// function here has the operation signature, so each can serve as a type's operation, as a
// requester's default, or as the fallback of a walk. Main thread only.
namespace Meta {

// User data of operation eMetaOpEquivalence. Requesters read mbEqual, not the result.
struct Equivalence {
    bool mbEqual = false;
    const void* mpOther = nullptr;
};

// User data of operation eMetaOpObjectState: the CRC-32 of the values met so far, continued by each number and
// text; with mbVerbose, the walk prints the running value after each compound value.
struct ObjectState {
    std::uint32_t mCRC = 0;
    bool mbVerbose = false;
};

// User data of operation eMetaOpCollectTyped.
inline constexpr std::uint8_t kCollectDerivedTypes = 2; // also collect types derived from the wanted one
struct CollectTyped {
    TypedObjectCollection* mpCollection = nullptr;
    MetaClassDescription* mpWanted = nullptr;
    std::uint8_t mFlags = 0;
};

// Calls operation id on each member of the description's chain, in order: the member type's
// own operation, else fallback, else counts as 2. Every member is visited; the result is 1 when
// no call returned 0 (2 counts as success), else 0. member is passed on and not read.
MetaOpResult WalkMembers(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                         MetaOperationId id, MetaOperation fallback, void* userData);

// Do nothing; 2 (defaults of operations eMetaOpAddToCache, eMetaOpLoadDependencies, eMetaOpScriptLock,
// eMetaOpScriptUnlock, eMetaOpSetObjectName, eMetaOpUnlock, eMetaOpLock) or 0 (3, 7, 10, 23).
MetaOpResult MetaOperation_NotHandled(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                      void* userData);
MetaOpResult MetaOperation_Failed(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                  void* userData);
// Do nothing; 1. Registered by types for operations they answer without doing anything.
MetaOpResult MetaOperation_Succeed(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                   void* userData);

// Operation eMetaOpEquivalence: compares the two values' bytes over the type's size and stores the outcome in
// the Equivalence record; returns 0.
MetaOpResult MetaOperation_Equivalence(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                       void* userData);
// Operation eMetaOpGetObjectName: assigns "Z4 Object" to the String userData points to; returns 0.
MetaOpResult MetaOperation_GetObjectNameDefault(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
// Operation eMetaOpObjectState: the object-state walk over the members (ObjectState record).
MetaOpResult MetaOperation_ObjectState(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                       void* userData);
// Operation eMetaOpCollectTyped: adds the object when it is of the wanted type (or derives from it, when asked),
// else searches its members (CollectTyped record).
MetaOpResult MetaOperation_CollectTyped(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                        void* userData);
// Operation eMetaOpVisit: walks the members with itself as the fallback.
MetaOpResult MetaOperation_VisitDefault(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                        void* userData);

// Operation eMetaOpSerializedVersionInfo (user data: the SerializedVersionInfo to fill): the type's layout from its
// member chain and its version CRC, the CRC-32 of FF FF FF FF (blocked type) or 00 00 00 00, then of each stored
// member's name and its type's version CRC (4 bytes, little-endian). Members and member types flagged
// kMetaMemberNotSerialized / kMetaClassNotSerialized are left out; a type flagged kMetaClassNotSerialized answers 2 and
// fills nothing.
MetaOpResult MetaOperation_BuildVersionInfo(void* object, MetaClassDescription* description,
                                            MetaMemberDescription* member, void* userData);

// The default a requester of id calls when the type registered nothing; null for ids without
// one.
MetaOperation GetDefaultOperation(MetaOperationId id);

// The requester's pattern: the description's operation id when it has one, else the id's
// default, else 2.
MetaOpResult PerformOperation(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                              MetaOperationId id, void* userData);

} // namespace Meta
