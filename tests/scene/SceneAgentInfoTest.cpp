#include "scene/Scene.h"

#include "resources/ObjCacheMgr.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class SceneAgentInfoTest : public testing::Test {
protected:
    std::unique_ptr<ObjCacheMgr> mpCache = std::make_unique<ObjCacheMgr>();
    ObjectStreams mStreams;
};

} // namespace

TEST_F(SceneAgentInfoTest, DescriptionListsAgentNameAndPropertiesWithItsOwnSerialise) {
    MetaClassDescription* d = GetMetaClassDescription<Scene::AgentInfo>();
    EXPECT_STREQ(d->mpTypeInfoName, "class Scene::AgentInfo");
    EXPECT_EQ(d->mHash, Symbol("Scene::AgentInfo").GetCRC());
    EXPECT_EQ(d->mFlags & ~kMetaClassInitialized, 0u);
    EXPECT_EQ(MembersOf(d), (std::vector<MemberInfo>{{"mpAgent", "Ptr<PtrBase>", 0},
                                                     {"mAgentName", "String", 0},
                                                     {"mAgentSceneProps", "PropertySet", 0}}));
    EXPECT_EQ(OperationsOf(d), (std::vector<int>{20}));
}

// The agent pointer is not stored: the record is its name (in a size block) and then its
// properties; reading gives the name's Symbol back as well.
TEST_F(SceneAgentInfoTest, StoresNameAndPropertiesAndRecomputesTheNameSymbolOnRead) {
    Scene::AgentInfo info;
    info.mAgentName = "Guard";
    info.mAgentSceneProps.SetKeyValue(Symbol("Visible"), true, true);
    const ObjectStreams::Written written = mStreams.Write(info);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    const std::string nameBlock("\x0D\x00\x00\x00"
                                "\x05\x00\x00\x00"
                                "Guard",
                                13);
    EXPECT_EQ(written.mFile.mBody.substr(0, nameBlock.size()), nameBlock);

    Scene::AgentInfo back;
    const ObjectStreams::Read read = mStreams.ReadBack(back, written);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mErrorFlags, 0u);
    EXPECT_EQ(read.mConsumed, written.mFile.mBody.size());
    EXPECT_EQ(back.mAgentName, "Guard");
    EXPECT_EQ(back.mAgentNameSymbol, Symbol("Guard"));
    bool visible = false;
    EXPECT_TRUE(back.mAgentSceneProps.GetKeyValue(Symbol("Visible"), visible, false));
    EXPECT_TRUE(visible);
}

TEST_F(SceneAgentInfoTest, AReadCutShortFailsInsteadOfPassingForAWholeRecord) {
    Scene::AgentInfo info;
    info.mAgentName = "Guard";
    info.mAgentSceneProps.SetKeyValue(Symbol("Visible"), true, true);
    const ObjectStreams::Written written = mStreams.Write(info);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    for (std::size_t length : {std::size_t{0}, std::size_t{6}, written.mFile.mBody.size() - 1}) {
        SCOPED_TRACE(length);
        Scene::AgentInfo back;
        const ObjectStreams::Read read =
            mStreams.ReadInto(back, written.mFile.mBody.substr(0, length), written.mFile.mClasses);
        EXPECT_EQ(read.mResult, eMetaOp_Fail);
        EXPECT_NE(read.mErrorFlags, 0u);
    }
}

TEST_F(SceneAgentInfoTest, ACopyKeepsNameLinksAndFlagsButStartsWithEmptyProperties) {
    Scene::AgentInfo neighbour;
    Scene::AgentInfo info;
    info.mpNext = &neighbour;
    info.mAgentName = "Guard";
    info.mAgentNameSymbol = Symbol("Guard");
    info.mFlags = 3;
    info.mAgentSceneProps.SetKeyValue(Symbol("Visible"), true, true);

    MetaClassDescription* d = GetMetaClassDescription<Scene::AgentInfo>();
    auto* copy = static_cast<Scene::AgentInfo*>(d->New());
    ASSERT_NE(copy, nullptr);
    d->Destroy(copy);
    d->CopyConstruct(copy, &info);
    EXPECT_EQ(copy->mpNext, &neighbour);
    EXPECT_EQ(copy->mAgentName, "Guard");
    EXPECT_EQ(copy->mAgentNameSymbol, Symbol("Guard"));
    EXPECT_EQ(copy->mFlags, 3);
    EXPECT_FALSE(copy->mAgentSceneProps.ExistKey(Symbol("Visible"), false));
    d->Delete(copy);
}
