#include "services/SaveGame.h"

#include "containers/DCArray.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

namespace {

SaveGame::AgentInfo Placed() {
    SaveGame::AgentInfo info;
    info.mAgentName = "Wanderer";
    info.mPosition = Vector3(1.0f, 2.0f, 3.0f);
    info.mQuaternion = Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
    info.mbAttached = true;
    info.mAttachedToAgent = "raft";
    info.mAttachedToNode = Symbol("seat");
    info.mRuntimeWord = 77;
    return info;
}

void ExpectDefault(const SaveGame::AgentInfo& info) {
    EXPECT_TRUE(info.mAgentName.empty());
    EXPECT_EQ(info.mPosition, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(info.mQuaternion, Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(info.mbAttached);
    EXPECT_TRUE(info.mAttachedToAgent.empty());
    EXPECT_TRUE(info.mAttachedToNode.IsEmpty());
}

TEST(SaveGameAgentInfo, DescriptionListsTheStoredMembersInOrder) {
    const std::vector<std::string> expected = {"mAgentName", "mPosition",        "mQuaternion",
                                               "mbAttached", "mAttachedToAgent", "mAttachedToNode"};
    EXPECT_EQ(MemberNames(GetMetaClassDescription<SaveGame::AgentInfo>()), expected);
}

TEST(SaveGameAgentInfo, SetElementWithoutValueGivesTheDefaultRecord) {
    DCArray<SaveGame::AgentInfo> infos;
    const SaveGame::AgentInfo placed = Placed();
    infos.AddElement(0, nullptr, &placed, nullptr);
    ASSERT_EQ(infos.GetSize(), 1);
    EXPECT_EQ(infos[0].mAttachedToAgent, "raft");

    infos.SetElement(0, nullptr, nullptr, nullptr);
    ExpectDefault(infos[0]);

    // Added without a value, too.
    infos.AddElement(1, nullptr, nullptr, nullptr);
    ASSERT_EQ(infos.GetSize(), 2);
    ExpectDefault(infos[1]);
}

TEST(SaveGameAgentInfo, CopiesCarryEveryFieldAndStoresLeaveTheLastWordOut) {
    DCArray<SaveGame::AgentInfo> infos;
    infos.AppendElement(Placed());
    DCArray<SaveGame::AgentInfo> copy(infos);
    ASSERT_EQ(copy.GetSize(), 1);
    EXPECT_EQ(copy[0].mAgentName, "Wanderer");
    EXPECT_EQ(copy[0].mQuaternion, Quaternion(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(copy[0].mAttachedToNode, Symbol("seat"));
    EXPECT_EQ(copy[0].mRuntimeWord, 77);

    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(infos);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    DCArray<SaveGame::AgentInfo> read;
    const ObjectStreams::Read result = streams.ReadBack(read, written);
    ASSERT_EQ(result.mResult, eMetaOp_Succeed);
    ASSERT_EQ(read.GetSize(), 1);
    EXPECT_EQ(read[0].mAgentName, "Wanderer");
    EXPECT_EQ(read[0].mPosition, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(read[0].mQuaternion, Quaternion(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(read[0].mbAttached);
    EXPECT_EQ(read[0].mAttachedToAgent, "raft");
    EXPECT_EQ(read[0].mAttachedToNode, Symbol("seat"));
    EXPECT_EQ(read[0].mRuntimeWord, 0);
}

} // namespace
