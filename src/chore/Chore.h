#pragma once

#include "chore/ChoreAgent.h"
#include "chore/ChoreResource.h"
#include "chore/DependencyLoader.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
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

class ChoreInst;
class PlaybackController;

// A chore: a timed set of resources played on named agents, the resource of "chore" files: its
// registered layout, its stored form, its lookups and the building of its instances
// (chore/ChoreInst.h), which play it on a controller.
//
// Stored form (operation eMetaOpSerialize): the members by the default walk (chain order below), then each
// resource and then each agent by its default walk, mNumResources and mNumAgents of them with no
// further count. Writing sets the two counts from the arrays first. The elements' own layouts are
// in chore/ChoreResource.h and chore/ChoreAgent.h.
//
// Copies share the resource and agent elements by reference, take their own dependency list and
// are attached to no cache record. Main thread only.
class Chore {
public:
    // Bits of mFlags.
    static constexpr std::uint32_t kFadeInAndOut = 0x2; // played with the default chore fade time
    static constexpr std::uint32_t kLooping = 0x4;      // set on new chores
    static constexpr std::uint32_t kPauseAtEnd = 0x8;   // the controller pauses at its end
    // Ending the chore resets the navigation cameras.
    static constexpr std::uint32_t kResetNavCamsWhenDone = 0x10;

    // The agent name that leaves a chore agent unbound when a remap table gives it.
    static constexpr const char* kSkipAgentName = "__skip";

    // An empty chore: no resources or agents, length 0, kLooping set.
    Chore() : mFlags(kLooping) {}
    Chore(const Chore& other);
    Chore& operator=(const Chore&) = delete;
    ~Chore();

    // A new element appended to its array (the counts follow); null when there is no room.
    ChoreResource* AddResource();
    ChoreAgent* AddAgent();

    // The index of the first agent whose name equals name, ignoring case; -1 when none.
    int FindAgent(const String& name) const;
    // The index of the first resource whose mResName equals name, ignoring case; -1 when none.
    int FindResource(const String& name) const;
    // Appends the indices of every resource whose mResName equals name, ignoring case.
    void FindResources(const String& name, DCArray<int>& indices) const;
    // The element at index; null when index is out of range.
    Ptr<ChoreAgent> GetAgent(int index) const;
    Ptr<ChoreResource> GetResource(int index) const;
    int GetNumAgents() const { return mAgents.GetSize(); }
    int GetNumResources() const { return mResources.GetSize(); }
    // Appends every agent's name in the chore's order.
    void GetAgentNames(DCArray<String>& names) const;
    // Takes the agent at index out of the array (the count follows); false when out of range.
    bool RemoveAgent(int index);
    // A length above 0 is stored; any other (NaN included) makes the length the latest end over
    // the resources' last blocks and their animated values, 0 for a chore without resources.
    void SetLength(float length);
    // The first resource begins a subtitle sequence and the last ends it
    // (ChoreResource::kBeginsSequence, kEndsSequence): the lines of a chore made of lines, played
    // in turn, are one sequence. Nothing for a chore without resources.
    void MarkSubtitleSequence();

    // The table of chore agent names to world agent names that instances use when they are given
    // none (or an empty one). Process-wide, empty at start, main thread only.
    static const Map<String, String>& GetDefaultAgentRemap();
    // The default table becomes a copy of table (nothing when given the default table itself).
    static void SetDefaultAgentRemap(const Map<String, String>& table);

    // Builds a chore instance on controller (chore/ChoreInst.h has the steps) and attaches it
    // as the controller's object data under the empty Symbol, which owns it. remap: the chore
    // agent names to world agent names; null or empty takes the default table. Null, with nothing
    // attached, without a controller or when no instance can be had.
    ChoreInst* CreateInstance(int priority, const Map<String, String>* remap, PlaybackController* controller);

    // The cache record the chore was attached to (operation eMetaOpAddToCache), or null.
    HandleObjectInfo* GetObjectInfo() const { return mpObjInfo.Get(); }

    static void RegisterMetaClass(MetaClassDescription* description);

    // 11 (user data: float out): mLength.
    static MetaOpResult MetaOperation_GetLength(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    // 3 (user data: a ChorePlayContext): a chore inside a chore plays, on the context's agent,
    // the resources of its agent of the same name (else of its first agent) through their own
    // operation eMetaOpPlay, each with its blocks and flags. 0 without a context.
    static MetaOpResult MetaOperation_Play(void* object, MetaClassDescription* description,
                                           MetaMemberDescription* member, void* userData);
    // 13: loads the dependency list's resources, then each resource (and its own dependencies)
    // through its handle. 0 when a resource could not be loaded; the rest are still loaded. A
    // chore reached again while its own operation eMetaOpLoadDependencies runs (one that lists itself) answers 1.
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
    bool mbLoadingDependencies = false; // operation eMetaOpLoadDependencies is under way
};
META_TYPE_NAME(Chore, "class Chore");
