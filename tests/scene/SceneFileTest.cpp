#include "SceneTestSupport.h"
#include "meta/ColorType.h"
#include "render/ShadowLightMap.h"
#include "testsupport/DescriptionInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::uint32_t ReadLE32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t{static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)])} << (8 * i);
    return value;
}

std::string ColorBytes(const Color& c) {
    return F32(c.r) + F32(c.g) + F32(c.b) + F32(c.a);
}

class SceneFileTest : public SceneTest {
protected:
    // A scene whose stored members all hold values found nowhere else in its file.
    Scene* FilledScene() {
        Scene* hall = CacheScene("hall");
        Scene* scene = CacheScene("room");
        scene->mbHidden = true;
        scene->mReferencedScenes.AppendElement(HandleLock<Scene>(HandleOf(hall)));
        scene->mbAfterEffectEnabled = true;
        scene->mGlowClearColor = Color(0.125f, 0.25f, 0.375f, 0.5f);
        scene->mb2DShadowEnabled = true;
        scene->m2DShadowSize = 11.0f;
        scene->m2DShadowCIntensity = 12.0f;
        scene->m2DShadowBIntensity = 13.0f;
        scene->m2DShadowZMin = 14.0f;
        scene->m2DShadowZMax = 15.0f;
        scene->mFXColorActive = true;
        scene->mFXColor = Color(0.625f, 0.75f, 0.875f, 0.0625f);
        scene->mFXColorOpacity = 16.0f;
        scene->mFXLevelsActive = true;
        scene->mFXLevelsBlack = 17.0f;
        scene->mFXLevelsWhite = 18.0f;
        scene->mFXLevelsIntensity = 19.0f;
        // Not stored.
        scene->mTimeScale = 3.0f;
        scene->mFogNear = 99.0f;
        return scene;
    }
};

} // namespace

TEST_F(SceneFileTest, TheDescriptionListsTheStoredMembersInOrderAndLeavesTheAgentListToTheScene) {
    MetaClassDescription* d = GetMetaClassDescription<Scene>();
    EXPECT_STREQ(d->mpExt, "scene");
    std::vector<std::string> names;
    for (const MemberInfo& member : MembersOf(d))
        names.push_back(member.mName);
    EXPECT_EQ(names, (std::vector<std::string>{"mTimeScale",
                                               "mbActive",
                                               "mbHidden",
                                               "mName",
                                               "mAgentList",
                                               "mReferencedScenes",
                                               "mbAfterEffectEnabled",
                                               "mGlowClearColor",
                                               "mb2DShadowEnabled",
                                               "m2DShadowSize",
                                               "m2DShadowCIntensity",
                                               "m2DShadowBIntensity",
                                               "m2DShadowZMin",
                                               "m2DShadowZMax",
                                               "mFXColorActive",
                                               "mFXColor",
                                               "mFXColorOpacity",
                                               "mFXLevelsActive",
                                               "mFXLevelsBlack",
                                               "mFXLevelsWhite",
                                               "mFXLevelsIntensity"}));
    EXPECT_EQ(MembersOf(d)[0].mFlags, kMetaMemberNotSerialized);
    EXPECT_EQ(MembersOf(d)[1].mFlags, kMetaMemberNotSerialized);

    MetaClassDescription* list = GetMetaClassDescription<Scene::AgentList>();
    EXPECT_EQ(MembersOf(d)[4].mType, "LinkedList<Scene::AgentInfo,0>");
    EXPECT_NE(list->mFlags & kMetaClassNotSerialized, 0u);
    EXPECT_EQ(OperationsOf(list), (std::vector<int>{eMetaOpObjectState}));
}

// The member walk in the order of the list, then the agent block: its size word counts
// itself, then the count and the records in list order.
TEST_F(SceneFileTest, AWrittenSceneKeepsTheMemberOrderThenOneAgentBlockWhoseSizeCountsItself) {
    Scene* scene = FilledScene();
    scene->AddAgent("Guard", Handle<PropertySet>());
    scene->AddAgent("Lamp", Handle<PropertySet>());
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(*scene, "room.scene");
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    const std::string& body = written.mFile.mBody;

    const std::vector<std::string> inOrder{
        Text("room"), Text("hall.scene"), ColorBytes(scene->mGlowClearColor), F32(11.0f), F32(12.0f), F32(13.0f),
        F32(14.0f),   F32(15.0f),         ColorBytes(scene->mFXColor),        F32(16.0f), F32(17.0f), F32(18.0f),
        F32(19.0f)};
    std::size_t at = 0;
    for (const std::string& value : inOrder) {
        const std::size_t found = body.find(value, at);
        ASSERT_NE(found, std::string::npos) << "a stored value is missing or out of order";
        at = found + value.size();
    }
    EXPECT_EQ(body.find(F32(3.0f)), std::string::npos);
    EXPECT_EQ(body.find(F32(99.0f)), std::string::npos);

    // The agent block follows the last member.
    ASSERT_LT(at + 8, body.size());
    EXPECT_EQ(ReadLE32(body, at), body.size() - at);
    EXPECT_EQ(ReadLE32(body, at + 4), 2u);
    const std::size_t guard = body.find(Text("Guard"), at);
    const std::size_t lamp = body.find(Text("Lamp"), at);
    ASSERT_NE(guard, std::string::npos);
    ASSERT_NE(lamp, std::string::npos);
    EXPECT_LT(guard, lamp);
}

TEST_F(SceneFileTest, ASceneReadsBackWithItsMembersAndRecordsFiledByName) {
    Scene* scene = FilledScene();
    Handle<PropertySet> guardClass = MakeSet("guard.prop");
    scene->FindOrCreateAgentInfo("Guard", guardClass, Vector3(1.0f, 2.0f, 3.0f), NoTurn(), false);
    scene->AddAgent("Lamp", Handle<PropertySet>());
    mData.AddFile("copy.scene", WriteSceneFile(*scene));

    Scene* back = LoadScene("copy.scene");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->mbHidden);
    EXPECT_EQ(back->GetName(), "room");
    ASSERT_EQ(back->mReferencedScenes.GetSize(), 1);
    EXPECT_EQ(back->mReferencedScenes[0].GetObject(), mSceneHandles[0].GetObject());
    EXPECT_EQ(back->mGlowClearColor, scene->mGlowClearColor);
    EXPECT_EQ(back->mFXColor, scene->mFXColor);
    EXPECT_EQ(back->m2DShadowZMax, 15.0f);
    EXPECT_EQ(back->mFXLevelsIntensity, 19.0f);
    EXPECT_EQ(back->mTimeScale, 1.0f);
    EXPECT_FALSE(back->IsActive());

    EXPECT_EQ(RecordNames(back), (std::vector<std::string>{"Guard", "Lamp"}));
    Scene::AgentInfo* guard = back->FindAgentInfo(Symbol("Guard"));
    ASSERT_NE(guard, nullptr);
    Vector3 position;
    EXPECT_TRUE(guard->mAgentSceneProps.GetKeyValue(Symbol(Agent::kStartPositionKey), position, false));
    EXPECT_EQ(position, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(guard->mAgentSceneProps.IsParent(guardClass, false));
    EXPECT_TRUE(guard->mAgentSceneProps.mPropertyFlags.Test(PropertySet::kFlagLoadedFromFile));
    EXPECT_FALSE(guard->mpAgent);
    // The records' sets linked to their class parents once the whole list was read: the class
    // set has the written record and the read one as children.
    EXPECT_EQ(Of(guardClass).GetChildCount(), 2);
    EXPECT_EQ(PropertySet::GetPostLoadQueueLength(), 0);
}

// A record whose scene set says it is transient, itself or through a class parent, is not
// part of the loaded scene.
TEST_F(SceneFileTest, TransientRecordsDirectOrThroughAClassParentAreAbsentAfterLoading) {
    Scene* scene = CacheScene("room");
    Handle<PropertySet> ghostClass = MakeSet("ghost.prop");
    Of(ghostClass).SetKeyValue(Symbol(Agent::kTransientKey), true, true);
    ListRecord(scene, "Keep");
    ListRecord(scene, "Direct")->mAgentSceneProps.SetKeyValue(Symbol(Agent::kTransientKey), true, true);
    ListRecord(scene, "ByClass", ghostClass);
    ListRecord(scene, "Last")->mAgentSceneProps.SetKeyValue(Symbol(Agent::kTransientKey), false, true);
    mData.AddFile("transient.scene", WriteSceneFile(*scene));

    Scene* back = LoadScene("transient.scene");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(RecordNames(back), (std::vector<std::string>{"Keep", "Last"}));
    EXPECT_EQ(back->FindAgentInfo(Symbol("Direct")), nullptr);
    EXPECT_EQ(back->FindAgentInfo(Symbol("ByClass")), nullptr);
    EXPECT_EQ(std::distance(back->mAgentInfoSet.begin(), back->mAgentInfoSet.end()), 2);
}

TEST_F(SceneFileTest, ASecondRecordOfOneNameStaysInTheListButNoLookupFindsIt) {
    Scene* scene = CacheScene("room");
    ListRecord(scene, "Twin")->mAgentSceneProps.SetKeyValue(Symbol("order"), 1, true);
    // The set refuses a second record of the name; the list takes it.
    auto* second = new Scene::AgentInfo();
    second->mAgentName = "Twin";
    second->mAgentSceneProps.SetKeyValue(Symbol("order"), 2, true);
    scene->mAgentList.AddTail(second);
    mData.AddFile("twins.scene", WriteSceneFile(*scene));

    Scene* back = LoadScene("twins.scene");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(RecordNames(back), (std::vector<std::string>{"Twin", "Twin"}));
    Scene::AgentInfo* found = back->FindAgentInfo(Symbol("Twin"));
    ASSERT_EQ(found, back->mAgentList.GetHead());
    EXPECT_EQ(*found->mAgentSceneProps.GetKeyValuePtr<int>(Symbol("order"), false), 1);
    EXPECT_FALSE(back->mAgentList.GetTail()->is_linked());
}

// Reading appends to what the list holds; a count of 0 adds nothing.
TEST_F(SceneFileTest, ReadingAppendsAfterTheRecordsHeldAndACountOfZeroAddsNothing) {
    Scene source;
    source.mName = "room";
    ListRecord(&source, "Read");
    ObjectStreams streams;
    const ObjectStreams::Written one = streams.Write(source);
    ASSERT_EQ(one.mResult, eMetaOp_Succeed);
    Scene empty;
    const ObjectStreams::Written none = streams.Write(empty);
    ASSERT_EQ(none.mResult, eMetaOp_Succeed);

    Scene target;
    ListRecord(&target, "Held");
    EXPECT_EQ(streams.ReadBack(target, one).mResult, eMetaOp_Succeed);
    EXPECT_EQ(RecordNames(&target), (std::vector<std::string>{"Held", "Read"}));
    EXPECT_NE(target.FindAgentInfo(Symbol("Read")), nullptr);
    const ObjectStreams::Read read = streams.ReadBack(target, none);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mErrorFlags, 0u);
    EXPECT_EQ(RecordNames(&target), (std::vector<std::string>{"Held", "Read"}));
}

// Outside input: a file cut anywhere, an agent count its bytes cannot hold or a damaged record
// gives a console line and a failed read, and the scene keeps none of the records it read.
TEST_F(SceneFileTest, ADamagedFileFailsWithAMessageAndLeavesNoRecordBehind) {
    Scene source;
    source.mName = "room";
    ListRecord(&source, "First")->mAgentSceneProps.SetKeyValue(Symbol("n"), 1, true);
    ListRecord(&source, "Second")->mAgentSceneProps.SetKeyValue(Symbol("n"), 2, true);
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(source);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    const std::string& body = written.mFile.mBody;
    const std::size_t block = body.find(LE32(2), body.size() - ReadLE32(body, body.find(Text("room")) + 8) - 4);

    struct Case {
        const char* mWhat;
        std::string mBody;
        std::string mLine; // a part of the console line
    };
    std::vector<Case> cases;
    for (std::size_t length : {std::size_t{3}, std::size_t{10}, body.size() / 2, body.size() - 1})
        cases.push_back({"cut short", body.substr(0, length), "in.bin"});
    std::string hugeCount = body;
    hugeCount.replace(hugeCount.find(LE32(2), 12), 4, LE32(0x40000000));
    cases.push_back(
        {"count beyond the bytes", hugeCount, "Scene file \"in.bin\": 1073741824 agent records do not fit the"});
    std::string badBlock = body;
    badBlock.replace(badBlock.find(Text("Second")) - 4, 4, LE32(0xFFFFFF));
    cases.push_back({"damaged record", badBlock, "a section of 16777215 bytes does not fit"});
    (void)block;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        mConsole.Clear();
        Scene target;
        ListRecord(&target, "Held");
        const ObjectStreams::Read read = streams.ReadInto(target, c.mBody, written.mFile.mClasses);
        EXPECT_EQ(read.mResult, eMetaOp_Fail);
        EXPECT_NE(read.mErrorFlags & kMetaStreamErrorFailed, 0u);
        EXPECT_TRUE(mConsole.HasLineContaining(c.mLine));
        EXPECT_EQ(RecordNames(&target), (std::vector<std::string>{"Held"}));
        EXPECT_EQ(PropertySet::GetPostLoadQueueLength(), 0);
    }

    // Through the cache: no scene at all.
    mData.AddFile("cut.scene", StreamFile(written.mFile.mClasses, body.substr(0, body.size() - 5)));
    Handle<Scene> cut{String("cut.scene")};
    EXPECT_EQ(cut.GetObject(), nullptr);
    EXPECT_TRUE(mConsole.HasLineContaining("Failed to load: cut.scene"));
}

TEST_F(SceneFileTest, ANewOrCopiedSceneHasTheDefaultsAndItsOperationsAnswer) {
    Scene* scene = CacheScene("bar");
    scene->AddAgent("Guard", Handle<PropertySet>());
    MetaClassDescription* d = GetMetaClassDescription<Scene>();
    auto* copy = static_cast<Scene*>(d->New());
    ASSERT_NE(copy, nullptr);
    d->Destroy(copy);
    d->CopyConstruct(copy, scene);
    EXPECT_TRUE(copy->GetName().empty());
    EXPECT_TRUE(copy->mAgentList.IsEmpty());
    EXPECT_EQ(copy->mTimeScale, 1.0f);
    EXPECT_TRUE(copy->mbInputEnabled);
    EXPECT_TRUE(copy->mbPreloadable);
    EXPECT_FALSE(copy->IsActive());
    EXPECT_FALSE(copy->IsHidden());
    EXPECT_EQ(copy->mAmbientColor, Color(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(copy->mShadowColor, Color(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(copy->mRenderPriority, 0);
    ASSERT_NE(copy->GetShadowLightMap(), nullptr);
    EXPECT_NE(copy->GetShadowLightMap(), scene->GetShadowLightMap());
    EXPECT_EQ(copy->GetShadowLightMap()->GetSize(), 1024);
    d->Delete(copy);

    String text;
    EXPECT_EQ(Meta::PerformOperation(scene, d, nullptr, eMetaOpGetObjectName, &text), eMetaOp_Succeed);
    EXPECT_EQ(text, "Scene: bar");
    float length = 0.0f;
    EXPECT_EQ(Meta::PerformOperation(scene, d, nullptr, eMetaOpGetLength, &length), eMetaOp_Succeed);
    EXPECT_EQ(length, 1.0f);
    String name("renamed");
    EXPECT_EQ(Meta::PerformOperation(scene, d, nullptr, eMetaOpSetObjectName, &name), eMetaOp_Succeed);
    EXPECT_EQ(scene->GetName(), "renamed");
    // The cache gave the scene its record when it took it.
    EXPECT_EQ(scene->GetHandle().GetObjectInfo(), mCache.FindCachedObject("bar.scene"));
}
