// Condition sets: stored form with kinds by type hash, reading replaces, ownership and copies.
#include "dlg/data/DlgConditionSet.h"
#include "DlgTestSupport.h"
#include "dlg/data/DlgConditionInput.h"
#include "dlg/data/DlgConditionRule.h"
#include "dlg/data/DlgConditionTime.h"
#include "dlg/data/DlgNodeWait.h"
#include "meta/Meta.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
DlgConditionTime* NewTime(std::uint64_t id, int durationClass, float seconds) {
    auto* condition = new DlgConditionTime();
    condition->mDlgObjID = Id(id);
    condition->mDurationClass = durationClass;
    condition->mSeconds = seconds;
    return condition;
}
DlgConditionInput* NewInput(std::uint64_t id) {
    auto* condition = new DlgConditionInput();
    condition->mDlgObjID = Id(id);
    return condition;
}
} // namespace

TEST(DlgConditionTime, StartsTimedForOneSecond) {
    DlgConditionTime condition;
    EXPECT_EQ(condition.mDurationClass, DlgConditionTime::eTimed);
    EXPECT_EQ(condition.mSeconds, 1.0f);
    EXPECT_EQ(condition.mDlgObjID, DlgObjID::kNullID);
}

TEST(DlgConditionSet, ReadingReplacesTheConditionsWithTheStoredKindsInOrder) {
    ObjectStreams streams;
    DlgConditionSet set;
    set.AddCondition(NewTime(1, DlgConditionTime::eIndefinitely, 2.5f));
    set.AddCondition(NewInput(2));
    auto* rule = new DlgConditionRule();
    rule->mDlgObjID = Id(3);
    rule->mRule.mName = "Ready";
    set.AddCondition(rule);
    const ObjectStreams::Written written = streams.Write(set);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    const std::string& body = written.mFile.mBody;
    EXPECT_EQ(body.substr(0, 12), LE32(3) + LE64(GetMetaClassDescription<DlgConditionTime>()->mHash));

    DlgConditionSet read;
    read.AddCondition(NewInput(99));
    const ObjectStreams::Read reading = streams.ReadBack(read, written);
    ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(reading.mErrorFlags, 0u);
    ASSERT_EQ(read.GetNumberOfConditions(), 3);
    auto* first = dynamic_cast<DlgConditionTime*>(read.GetCondition(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mDlgObjID, Id(1));
    EXPECT_EQ(first->mDurationClass, DlgConditionTime::eIndefinitely);
    EXPECT_EQ(first->mSeconds, 2.5f);
    ASSERT_NE(dynamic_cast<DlgConditionInput*>(read.GetCondition(1)), nullptr);
    EXPECT_EQ(read.GetCondition(1)->mDlgObjID, Id(2));
    auto* third = dynamic_cast<DlgConditionRule*>(read.GetCondition(2));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->mDlgObjID, Id(3));
    EXPECT_EQ(std::string(third->mRule.mName), "Ready");
}

TEST(DlgConditionSet, AWriteTheStreamDoesNotTakeAnswersFailure) {
    ConsoleRecorder console;
    ObjectStreams streams;
    DlgConditionSet set;
    EXPECT_EQ(streams.WriteRefused(set), eMetaOp_Fail);
    set.AddCondition(NewInput(1));
    EXPECT_EQ(streams.WriteRefused(set), eMetaOp_Fail);
}

TEST(DlgConditionSet, AStoredPlainConditionOrUnknownTypeFailsTheRead) {
    struct Case {
        const char* mWhat;
        std::uint64_t mHash;
        std::string mMessage;
    };
    const Case cases[] = {
        {"abstract", GetMetaClassDescription<DlgCondition>()->mHash,
         "mem/in.bin: condition 0 of a condition set cannot be created"},
        {"unknown", 0xFEDCBA9876543210ull,
         "mem/in.bin: condition 0 of a condition set has the unknown type fedcba9876543210"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        ObjectStreams streams;
        ConsoleRecorder console;
        DlgConditionSet set;
        set.AddCondition(NewInput(5));
        const ObjectStreams::Read reading = streams.ReadInto(set, LE32(1) + LE64(c.mHash) + std::string(32, '\0'));
        EXPECT_EQ(reading.mResult, eMetaOp_Fail);
        EXPECT_NE(reading.mErrorFlags & kMetaStreamErrorFailed, 0u);
        EXPECT_EQ(set.GetNumberOfConditions(), 0);
        ASSERT_FALSE(console.Lines().empty());
        EXPECT_EQ(console.Lines()[0], (ConsoleLine{0, "Dlg System", c.mMessage}));
    }
}

TEST(DlgConditionSet, AWaitNodeCopyOwnsCopiesOfItsConditions) {
    auto source = std::make_unique<DlgNodeWait>();
    source->AddCondition(NewTime(1, DlgConditionTime::eTimed, 3.0f));
    source->AddCondition(NewInput(2));
    auto* rule = new DlgConditionRule();
    rule->mRule.mName = "Ready";
    source->AddCondition(rule);
    DlgNodeWait copy(*source);
    ASSERT_EQ(copy.GetNumberOfConditions(), 3);
    EXPECT_NE(copy.GetCondition(0), source->GetCondition(0));
    source.reset();
    EXPECT_EQ(static_cast<DlgConditionTime*>(copy.GetCondition(0))->mSeconds, 3.0f);
    EXPECT_EQ(copy.GetCondition(1)->mDlgObjID, Id(2));
    EXPECT_EQ(copy.GetCondition(1)->GetMetaClassDescription(), GetMetaClassDescription<DlgConditionInput>());
    EXPECT_EQ(std::string(static_cast<DlgConditionRule*>(copy.GetCondition(2))->mRule.mName), "Ready");
}

TEST(DlgConditionSet, RenewingIdsRenewsEveryCondition) {
    DlgNodeWait wait;
    wait.AddCondition(NewTime(1, DlgConditionTime::eTimed, 1.0f));
    wait.AddCondition(NewInput(2));
    EXPECT_EQ(Meta::PerformOperation(&wait, GetMetaClassDescription<DlgNodeWait>(), nullptr, eMetaOpVisit, nullptr),
              eMetaOp_Succeed);
    EXPECT_EQ(wait.GetCondition(0)->mDlgObjID.mID.GetCRC(), 0u);
    EXPECT_EQ(wait.GetCondition(1)->mDlgObjID.mID.GetCRC(), 0u);
}
