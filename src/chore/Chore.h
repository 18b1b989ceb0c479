#pragma once

#include "chore/ChoreAgent.h"
#include "chore/ChoreResource.h"
#include "chore/DependencyLoader.h"
#include "containers/DCArray.h"
#include "containers/Ptr.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "propertyset/PropertySet.h"
#include "resources/HandleObjectInfo.h"

#include <cstdint>

// A chore: a timed set of resources played on named agents, the resource of "chore" files. So
// far this holds its registered layout, its stored form and its bookkeeping; playing comes with
// the playback layer.
//
// Stored form (operation 20): the members by the default walk (chain order below), then each
// resource and then each agent by its default walk, mNumResources and mNumAgents of them with no
// further count. Writing sets the two counts from the arrays first.
//
//
// Copies share the resource and agent elements by reference, take their own dependency list and
// are attached to no cache record. Main thread only.
class Chore {
public:
    Chore() = default;
    Chore(const Chore& other);
    Chore& operator=(const Chore&) = delete;
    ~Chore();

    // A new element appended to its array (the counts follow); null when there is no room.
    ChoreResource* AddResource();
    ChoreAgent* AddAgent();

    // The cache record the chore was attached to (operation 0), or null.
    HandleObjectInfo* GetObjectInfo() const { return mpObjInfo.Get(); }

    static void RegisterMetaClass(MetaClassDescription* description);

    // 11 (user data: float out): mLength.
    static MetaOpResult MetaOperation_GetLength(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    // 3: playing needs the playback layer; until it exists nothing plays and the answer is 0.
    static MetaOpResult MetaOperation_Play(void* object, MetaClassDescription* description,
                                           MetaMemberDescription* member, void* userData);
    // 13: loads the dependency list's resources, then each resource (and its own dependencies)
    // through its handle. 0 when a resource could not be loaded; the rest are still loaded.
    static MetaOpResult MetaOperation_LoadDependencies(void* object, MetaClassDescription* description,
                                                       MetaMemberDescription* member, void* userData);
    // 22 (user data: the resource name, String): mName becomes it. 1.
    static MetaOpResult MetaOperation_SetObjectName(void* object, MetaClassDescription* description,
                                                    MetaMemberDescription* member, void* userData);
    // 15 (Meta::ObjectState): the members' walk, then each resource and agent.
    static MetaOpResult MetaOperation_ObjectState(void* object, MetaClassDescription* description,
                                                  MetaMemberDescription* member, void* userData);
    // 20 (user data: the MetaStream); see above. Reading replaces the elements; counts that
    // cannot fit the bytes left fail the stream. 1 when everything was written or read.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    // 0 (user data: the HandleObjectInfo): the chore keeps a reference on the record, replacing
    // the one it held. 1.
    static MetaOpResult MetaOperation_AddToCache(void* object, MetaClassDescription* description,
                                                 MetaMemberDescription* member, void* userData);
    // 28 (Meta::CollectTyped): the chore or its members, then each resource and agent.
    static MetaOpResult MetaOperation_CollectTyped(void* object, MetaClassDescription* description,
                                                   MetaMemberDescription* member, void* userData);

    String mName;
    Flags mFlags;
    float mLength = 0.0f;
    std::int32_t mNumResources = 0;
    std::int32_t mNumAgents = 0;
    PropertySet mEditorProps;
    std::int32_t mRenderDelay = 0;
    String mChoreSceneFile;
    Symbol mSynchronizedToLocalization;
    DependencyLoader<1> mDependencies;

    // Not members: they travel through the chore's own serialise.
    DCArray<Ptr<ChoreResource>> mResources;
    DCArray<Ptr<ChoreAgent>> mAgents;

private:
    // Applies id to each element of both arrays; false when one answered 0.
    bool ForEachElement(MetaOperationId id, void* userData);

    Ptr<HandleObjectInfo> mpObjInfo;
};
META_TYPE_NAME(Chore, "class Chore");
