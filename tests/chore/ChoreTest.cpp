#include "chore/Chore.h"

#include "animation/KeyframedValue.h"

#include "ChoreTestSupport.h"
#include "core/Symbol.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/TypedObjectCollection.h"
#include "propertyset/PropertySet.h"
#include "resources/HandleBase.h"
#include "resources/HandleObjectInfo.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A chore with every member set, one resource and one agent, each with every field set.
void Fill(Chore& chore) {
    chore.mName = "sit.chore";
    chore.mFlags.mFlags = 5;
    chore.mLength = 2.5f;
    chore.mRenderDelay = 3;
    chore.mChoreSceneFile = "room.scene";
    chore.mSynchronizedToLocalization = Symbol("greeting");
    ChoreResource* resource = chore.AddResource();
    resource->mResName = "walk.tdep";
    resource->mResLength = 1.75f;
    resource->mPriority = -4;
    resource->mFlags.mFlags = ChoreResource::kNoMoverValues | ChoreResource::kEndsSequence;
    resource->mhObject.SetObject(String("walk.tdep"), GetMetaClassDescription<TestDependent>());
    resource->mBlocks.AppendElement({0.5f, 1.25f, true, 2.0f});
    resource->mBlocks.AppendElement({1.5f, 2.5f, false, 1.0f});
    resource->mbEnabled = false;
    // An animation stored without a name takes the stream's file name: named, it reads back as it is.
    resource->mControlAnimation.mName = Symbol("walk values");
    ChoreAgent* agent = chore.AddAgent();
    agent->mAgentName = "Bob";
    agent->mFlags.mFlags = 9;
    agent->mResources.AppendElement(0);
    agent->mResources.AppendElement(7);
    agent->mAttachment.mbDoAttach = true;
    agent->mAttachment.mAttachTo = "Horse";
    agent->mAttachment.mAttachToNode = "saddle";
    agent->mAttachment.mAttachPos = Vector3(1.0f, 2.0f, 3.0f);
    agent->mAttachment.mAttachQuat = Quaternion(0.0f, 0.6f, 0.0f, 0.8f);
    agent->mAttachment.mbAttachPreserveWorldPos = true;
    agent->mAttachment.mbLeaveAttachedWhenComplete = true;
}

using ChoreStreamTest = ChoreCacheTest;

TEST(Chore, IsFoundByItsExtensionAndListsItsMembersInStoredOrder) {
    MetaClassDescription* description = GetMetaClassDescription<Chore>();
    EXPECT_EQ(MetaClassDescription::FindByExtension("chore"), description);
    EXPECT_EQ(MetaClassDescription::FindByExtension("CHORE"), description);
    EXPECT_EQ(
        MemberNames(description),
        (std::vector<std::string>{"mName", "mFlags", "mLength", "mNumResources", "mNumAgents", "mEditorProps",
                                  "mChoreSceneFile", "mRenderDelay", "mSynchronizedToLocalization", "mDependencies"}));
    EXPECT_EQ(MemberNames(GetMetaClassDescription<ChoreResource>()),
              (std::vector<std::string>{"mResName", "mResLength", "mPriority", "mFlags", "mhObject",
                                        "mControlAnimation", "mBlocks", "mbEnabled", "mResourceProperties"}));
    EXPECT_EQ(MemberNames(GetMetaClassDescription<ChoreResource::Block>()),
              (std::vector<std::string>{"mStartTime", "mEndTime", "mbLoopingBlock", "mScale"}));
    EXPECT_EQ(MemberNames(GetMetaClassDescription<ChoreAgent>()),
              (std::vector<std::string>{"mAgentName", "mFlags", "mResources", "mAttachment"}));
    EXPECT_EQ(MemberNames(GetMetaClassDescription<ChoreAgent::Attachment>()),
              (std::vector<std::string>{"mbDoAttach", "mAttachTo", "mAttachToNode", "mAttachPos", "mAttachQuat",
                                        "mbAttachPreserveWorldPos", "mbLeaveAttachedWhenComplete"}));
    EXPECT_TRUE(Chore().mFlags.Test(Chore::kLooping));
}

TEST_F(ChoreStreamTest, IsStoredAsItsMembersThenItsResourcesAndAgents) {
    Chore chore;
    Fill(chore);
    chore.mNumResources = 7; // the counts come from the arrays

    PropertySet emptySet;
    const std::string setBody = mStreams.Write(emptySet, "set.bin").mFile.mBody;
    const ObjectStreams::Written written = mStreams.Write(chore);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    // The chore's own members come first, then the elements by their own walks.
    const std::string members = Block(Text("sit.chore")) + LE32(5) + F32(2.5f) + LE32(1) + LE32(1) + Block(setBody) +
                                Block(Text("room.scene")) + LE32(3) + LE64(Symbol("greeting").GetCRC()) + LE32(0) +
                                Block("0"); // no dependency list
    EXPECT_EQ(written.mFile.mBody.substr(0, members.size()), members);
    EXPECT_EQ(chore.mNumResources, 1);

    Chore back;
    back.AddAgent()->mAgentName = "Stale"; // reading replaces the elements
    const ObjectStreams::Read read = mStreams.ReadBack(back, written);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mErrorFlags, 0u);
    EXPECT_EQ(read.mConsumed, written.mFile.mBody.size());
    EXPECT_EQ(back.mName, "sit.chore");
    EXPECT_EQ(back.mFlags.mFlags, 5u);
    EXPECT_EQ(back.mLength, 2.5f);
    EXPECT_EQ(back.mRenderDelay, 3);
    EXPECT_EQ(back.mChoreSceneFile, "room.scene");
    EXPECT_EQ(back.mSynchronizedToLocalization, Symbol("greeting"));
    EXPECT_EQ(back.mDependencies.GetNames(), nullptr);
    ASSERT_EQ(back.mResources.GetSize(), 1);
    const ChoreResource& resource = *back.mResources[0];
    const ChoreResource& original = *chore.mResources[0];
    EXPECT_EQ(resource.mResName, "walk.tdep");
    EXPECT_EQ(resource.mResLength, 1.75f);
    EXPECT_EQ(resource.mPriority, -4);
    EXPECT_EQ(resource.mFlags, original.mFlags);
    EXPECT_EQ(resource.mhObject.GetObjectName(), "walk.tdep");
    ASSERT_EQ(resource.mBlocks.GetSize(), 2);
    EXPECT_EQ(resource.mBlocks[0], original.mBlocks[0]);
    EXPECT_EQ(resource.mBlocks[1], original.mBlocks[1]);
    EXPECT_FALSE(resource.mbEnabled);
    EXPECT_EQ(resource.mControlAnimation.mName, Symbol("walk values"));
    ASSERT_EQ(back.mAgents.GetSize(), 1);
    const ChoreAgent& agent = *back.mAgents[0];
    EXPECT_EQ(agent.mAgentName, "Bob");
    EXPECT_EQ(agent.mFlags.mFlags, 9u);
    ASSERT_EQ(agent.mResources.GetSize(), 2);
    EXPECT_EQ(agent.mResources[0], 0);
    EXPECT_EQ(agent.mResources[1], 7);
    EXPECT_EQ(agent.mAttachment, chore.mAgents[0]->mAttachment);
    EXPECT_EQ(back.mNumAgents, 1);

    // Written again, the chore read back gives the same bytes.
    EXPECT_EQ(mStreams.Write(back).mFile.mBody, written.mFile.mBody);
}

TEST_F(ChoreStreamTest, ReadingLoadsTheNamedDependencies) {
    AddDependentFile("needed.tdep", {});
    Chore chore;
    chore.mDependencies.SetNames(Names({"needed.tdep"}));
    const ObjectStreams::Written written = mStreams.Write(chore);
    Chore back;
    EXPECT_EQ(mStreams.ReadBack(back, written).mResult, eMetaOp_Succeed);
    ASSERT_NE(back.mDependencies.GetNames(), nullptr);
    EXPECT_TRUE(IsLoaded("needed.tdep"));
}

TEST_F(ChoreStreamTest, CountsThatCannotFitTheDataFailTheRead) {
    struct Case {
        const char* label;
        std::int32_t resources;
        std::int32_t agents;
    };
    for (const Case& c : {Case{"too many resources", 1000000, 0}, Case{"negative agents", 0, -1},
                          Case{"a sum past the data", 0x7FFFFFFF, 0x7FFFFFFF}}) {
        SCOPED_TRACE(c.label);
        mConsole.Clear();
        Chore chore;
        const ObjectStreams::Written written = mStreams.Write(chore);
        // The counts sit after the name (a size block), the flags and the length.
        std::string body = written.mFile.mBody;
        const std::size_t at = Block(Text("")).size() + 8;
        body.replace(at, 8, LE32(static_cast<std::uint32_t>(c.resources)) + LE32(static_cast<std::uint32_t>(c.agents)));
        Chore back;
        const ObjectStreams::Read read = mStreams.ReadInto(back, body, written.mFile.mClasses);
        EXPECT_EQ(read.mResult, eMetaOp_Fail);
        EXPECT_NE(read.mErrorFlags & kMetaStreamErrorFailed, 0u);
        EXPECT_EQ(back.mResources.GetSize(), 0);
        EXPECT_EQ(back.mNumResources, 0);
        EXPECT_EQ(back.mNumAgents, 0);
        EXPECT_EQ(mConsole.LinesOn("FileSystem").size(), 1u) << testing::PrintToString(mConsole.Lines());
    }
}

TEST_F(ChoreStreamTest, ElementCountsThatCannotFitTheDataFailTheRead) {
    Chore chore;
    Fill(chore);
    const ObjectStreams::Written written = mStreams.Write(chore);
    // The resource's block count sits before its first block; the agent's resource count
    // before its two indices.
    const std::size_t blocks = written.mFile.mBody.find(F32(0.5f) + F32(1.25f));
    const std::size_t indices = written.mFile.mBody.find(LE32(2) + LE32(0) + LE32(7));
    ASSERT_NE(blocks, std::string::npos);
    ASSERT_NE(indices, std::string::npos);
    for (const std::size_t at : {blocks - 4, indices}) {
        SCOPED_TRACE(at);
        mConsole.Clear();
        std::string body = written.mFile.mBody;
        body.replace(at, 4, LE32(0x40000000u));
        Chore back;
        const ObjectStreams::Read read = mStreams.ReadInto(back, body, written.mFile.mClasses);
        EXPECT_EQ(read.mResult, eMetaOp_Fail);
        EXPECT_NE(read.mErrorFlags & kMetaStreamErrorFailed, 0u);
        EXPECT_EQ(mConsole.LinesOn("FileSystem").size(), 1u) << testing::PrintToString(mConsole.Lines());
    }
}

TEST_F(ChoreStreamTest, ACopySharesTheElementsButOwnsItsDependencyListAndNoRecord) {
    Chore chore;
    Fill(chore);
    chore.mDependencies.SetNames(Names({"a.tdep"}));
    const HandleBase held(HandleObjectInfo::Create(String("sit.chore"), GetMetaClassDescription<Chore>(), nullptr));
    HandleObjectInfo* record = held.GetObjectInfo();
    EXPECT_EQ(Meta::PerformOperation(&chore, GetMetaClassDescription<Chore>(), nullptr, eMetaOpAddToCache, record),
              eMetaOp_Succeed);
    EXPECT_EQ(chore.GetObjectInfo(), record);

    MetaClassDescription* description = GetMetaClassDescription<Chore>();
    auto* copy = static_cast<Chore*>(description->New());
    ASSERT_NE(copy, nullptr);
    description->Destroy(copy);
    description->CopyConstruct(copy, &chore);
    EXPECT_EQ(copy->mName, "sit.chore");
    EXPECT_EQ(copy->mLength, 2.5f);
    EXPECT_EQ(copy->mNumResources, 1);
    ASSERT_EQ(copy->mResources.GetSize(), 1);
    EXPECT_EQ(copy->mResources[0].Get(), chore.mResources[0].Get());
    EXPECT_EQ(chore.mResources[0]->mRefCount, 2);
    EXPECT_EQ(copy->mAgents[0].Get(), chore.mAgents[0].Get());
    ASSERT_NE(copy->mDependencies.GetNames(), nullptr);
    EXPECT_NE(copy->mDependencies.GetNames(), chore.mDependencies.GetNames());
    EXPECT_EQ(copy->GetObjectInfo(), nullptr);
    description->Delete(copy);
    EXPECT_EQ(chore.mResources[0]->mRefCount, 1);
}

TEST_F(ChoreStreamTest, LoadedThroughTheCacheItKeepsItsRecordAndAnswersItsOperations) {
    Chore stored;
    stored.mLength = 4.0f;
    const ObjectStreams::Written written = mStreams.Write(stored);
    mStreams.mFiles.mFiles["wave.chore"] = StreamFile(written.mFile.mClasses, written.mFile.mBody);

    Handle<Chore> handle(String("wave.chore"));
    Chore* chore = handle.GetObject();
    ASSERT_NE(chore, nullptr);
    EXPECT_EQ(chore->GetObjectInfo(), handle.GetObjectInfo());

    MetaClassDescription* description = GetMetaClassDescription<Chore>();
    float length = 0.0f;
    EXPECT_EQ(Meta::PerformOperation(chore, description, nullptr, eMetaOpGetLength, &length), eMetaOp_Succeed);
    EXPECT_EQ(length, 4.0f);
    String name("renamed.chore");
    EXPECT_EQ(Meta::PerformOperation(chore, description, nullptr, eMetaOpSetObjectName, &name), eMetaOp_Succeed);
    EXPECT_EQ(chore->mName, "renamed.chore");
    // Without a play context nothing plays.
    EXPECT_EQ(Meta::PerformOperation(chore, description, nullptr, eMetaOpPlay, nullptr), eMetaOp_Fail);
}

TEST_F(ChoreStreamTest, LoadingDependenciesLoadsEveryResourceAndTheList) {
    AddDependentFile("listed.tdep", {});
    AddDependentFile("played.tdep", {});
    Chore chore;
    chore.mDependencies.SetNames(Names({"listed.tdep"}));
    chore.AddResource()->mhObject.SetObject(String("played.tdep"), GetMetaClassDescription<TestDependent>());
    chore.AddResource(); // an empty handle is nothing to load
    EXPECT_EQ(
        Meta::PerformOperation(&chore, GetMetaClassDescription<Chore>(), nullptr, eMetaOpLoadDependencies, nullptr),
        eMetaOp_Succeed);
    EXPECT_TRUE(IsLoaded("listed.tdep"));
    EXPECT_TRUE(IsLoaded("played.tdep"));

    chore.AddResource()->mhObject.SetObject(String("missing.tdep"), GetMetaClassDescription<TestDependent>());
    EXPECT_EQ(
        Meta::PerformOperation(&chore, GetMetaClassDescription<Chore>(), nullptr, eMetaOpLoadDependencies, nullptr),
        eMetaOp_Fail);
}

TEST_F(ChoreStreamTest, ObjectStateAndCollectionReachTheElements) {
    MetaClassDescription* description = GetMetaClassDescription<Chore>();
    Chore chore;
    Fill(chore);
    Meta::ObjectState before;
    Meta::PerformOperation(&chore, description, nullptr, eMetaOpObjectState, &before);
    chore.mAgents[0]->mAgentName = "Ann";
    Meta::ObjectState after;
    Meta::PerformOperation(&chore, description, nullptr, eMetaOpObjectState, &after);
    EXPECT_NE(before.mCRC, after.mCRC);

    chore.AddAgent()->mAgentName = "Cy";
    TypedObjectCollection agents(GetMetaClassDescription<ChoreAgent>());
    Meta::CollectTyped collect;
    collect.mpCollection = &agents;
    collect.mpWanted = GetMetaClassDescription<ChoreAgent>();
    EXPECT_EQ(Meta::PerformOperation(&chore, description, nullptr, eMetaOpCollectTyped, &collect), eMetaOp_Succeed);
    ASSERT_EQ(agents.GetCount(), 2);
    EXPECT_EQ(agents.GetItem(0), chore.mAgents[0].Get());
    EXPECT_EQ(agents.GetItem(1), chore.mAgents[1].Get());
}

} // namespace

namespace {

TEST(ChoreOperations, AgentsAndResourcesAreFoundByNameIgnoringCaseAndByIndexInRange) {
    Chore chore;
    for (const char* name : {"Bob", "Ann", "bob"})
        chore.AddAgent()->mAgentName = name;
    for (const char* name : {"Wave.anm", "talk.vox", "wave.ANM"})
        chore.AddResource()->mResName = name;
    EXPECT_EQ(chore.FindAgent("BOB"), 0);
    EXPECT_EQ(chore.FindAgent("ann"), 1);
    EXPECT_EQ(chore.FindAgent("Cy"), -1);
    EXPECT_EQ(chore.FindAgent(""), -1);
    EXPECT_EQ(chore.FindResource("WAVE.anm"), 0);
    EXPECT_EQ(chore.FindResource("none"), -1);
    DCArray<int> indices;
    chore.FindResources("wave.anm", indices);
    ASSERT_EQ(indices.GetSize(), 2);
    EXPECT_EQ(indices[0], 0);
    EXPECT_EQ(indices[1], 2);

    for (const int index : {-1, 3, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(chore.GetAgent(index));
        EXPECT_FALSE(chore.GetResource(index));
        EXPECT_FALSE(chore.RemoveAgent(index));
    }
    EXPECT_EQ(chore.GetAgent(1)->mAgentName, "Ann");
    EXPECT_EQ(chore.GetResource(1)->mResName, "talk.vox");

    DCArray<String> names;
    names.AppendElement(String("kept"));
    chore.GetAgentNames(names);
    ASSERT_EQ(names.GetSize(), 4);
    EXPECT_EQ(names[1], "Bob");
    EXPECT_EQ(names[3], "bob");

    EXPECT_TRUE(chore.RemoveAgent(0));
    EXPECT_EQ(chore.mNumAgents, 2);
    EXPECT_EQ(chore.FindAgent("bob"), 1);
}

TEST(ChoreOperations, SettingNoLengthRecomputesItFromTheLastBlocksAndTheValues) {
    Chore empty;
    empty.mLength = 9.0f;
    empty.SetLength(0.0f);
    EXPECT_EQ(empty.mLength, 0.0f);

    Chore chore;
    ChoreResource* early = chore.AddResource();
    early->mBlocks.AppendElement({0.0f, 4.0f, false, 1.0f});
    early->mBlocks.AppendElement({1.0f, 2.0f, false, 1.0f}); // the last block counts, not the latest
    ChoreResource* keyed = chore.AddResource();
    auto* values = Animation::NewValue<KeyframedValue<float>>();
    KeyframedValue<float>::Sample sample;
    sample.mTime = 3.5f;
    values->mSamples.AppendElement(sample);
    keyed->mControlAnimation.AddValue(values);
    chore.AddResource(); // nothing: ends at 0
    struct Case {
        float given;
        float length;
    };
    for (const Case& c : {Case{2.0f, 2.0f}, Case{0.0f, 3.5f}, Case{-1.0f, 3.5f}, Case{NAN, 3.5f}, Case{8.0f, 8.0f}}) {
        SCOPED_TRACE(c.given);
        chore.SetLength(c.given);
        EXPECT_EQ(chore.mLength, c.length);
    }
    keyed->mControlAnimation.ClearValues();
    chore.SetLength(0.0f);
    EXPECT_EQ(chore.mLength, 2.0f);
}

TEST(ChoreOperations, AResourceAnswersTheValueOfTheNameOnlyWhenItIsAKeyedBool) {
    ChoreResource resource;
    // Both named "Chore Crossfade": a keyed float first, then the keyed bool.
    auto* keyedFloat = Animation::NewValue<KeyframedValue<float>>();
    keyedFloat->mName = Symbol("Chore Crossfade");
    auto* keyedBool = Animation::NewValue<KeyframedValue<bool>>();
    keyedBool->mName = Symbol("Chore Crossfade");
    KeyframedValue<bool>::Sample on;
    on.mTime = 0.5f;
    on.mValue = true;
    keyedBool->mSamples.AppendElement(on);
    auto* other = Animation::NewValue<KeyframedValue<bool>>();
    other->mName = Symbol("Other");
    EXPECT_EQ(resource.FindKeyframedValue<bool>(Symbol("Other")), nullptr);
    resource.mControlAnimation.AddValue(keyedFloat);
    resource.mControlAnimation.AddValue(keyedBool);
    resource.mControlAnimation.AddValue(other);

    // The first value of the name is the float: the lookup does not go on past it.
    EXPECT_EQ(resource.FindKeyframedValue<bool>(Symbol("Chore Crossfade")), nullptr);
    Ptr<AnimationValueInterfaceBase> first(keyedFloat);
    ASSERT_TRUE(resource.mControlAnimation.RemoveValue(first));
    KeyframedValue<bool>* found = resource.FindKeyframedValue<bool>(Symbol("chore crossfade"));
    EXPECT_EQ(found, keyedBool);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->GetNumSamples(), 1);
    const auto* sample = static_cast<const KeyframedValue<bool>::Sample*>(found->GetSample(0));
    EXPECT_EQ(sample->mTime, 0.5f);
    EXPECT_TRUE(sample->mValue);
    EXPECT_EQ(resource.FindKeyframedValue<bool>(Symbol("Other")), other);
    EXPECT_EQ(resource.FindKeyframedValue<bool>(Symbol("None")), nullptr);
}

TEST(ChoreOperations, TheDefaultAgentRemapIsReplacedByACopy) {
    Map<String, String> table;
    table[String("default")] = String("Hero");
    Chore::SetDefaultAgentRemap(table);
    table[String("other")] = String("Nobody");
    ASSERT_EQ(Chore::GetDefaultAgentRemap().size(), 1u);
    Chore::SetDefaultAgentRemap(Chore::GetDefaultAgentRemap());
    ASSERT_NE(Chore::GetDefaultAgentRemap().Find(String("default")), nullptr);
    EXPECT_EQ(*Chore::GetDefaultAgentRemap().Find(String("default")), "Hero");
    Chore::SetDefaultAgentRemap(Map<String, String>());
    EXPECT_TRUE(Chore::GetDefaultAgentRemap().empty());
}

} // namespace
