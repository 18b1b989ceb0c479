// Property sets of dialog objects and visibility conditions: what is stored and what copies own.
#include "dlg/data/DlgObjectProps.h"
#include "DlgTestSupport.h"
#include "dlg/data/DlgStatePropKeyOwner.h"
#include "dlg/data/DlgVisibilityConditions.h"
#include "propertyset/PropertySet.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"
#include "services/Rule.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <memory>

TEST(DlgObjectProps, ASetWithoutLocalKeysIsNotStoredButKept) {
    ObjectStreams streams;
    DlgObjectProps props;
    PropertySet* user = props.GetProps(DlgObjectProps::eUserProps);
    props.GetProps(DlgObjectProps::eProductionProps)->SetKeyValue(Symbol("mood"), 3, true);
    const ObjectStreams::Written written = streams.Write(props);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    // The stored flags name the production set only.
    EXPECT_EQ(written.mFile.mBody.substr(0, 4), LE32(DlgObjectProps::eProductionProps));
    EXPECT_EQ(props.GetProps(DlgObjectProps::eUserProps), user);
    EXPECT_EQ(props.mFlags, Flags(DlgObjectProps::eUserProps | DlgObjectProps::eProductionProps));

    DlgObjectProps read;
    read.GetProps(DlgObjectProps::eToolProps)->SetKeyValue(Symbol("stale"), 1, true);
    const ObjectStreams::Read reading = streams.ReadBack(read, written);
    ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_FALSE(read.HasProps(DlgObjectProps::eUserProps));
    EXPECT_FALSE(read.HasProps(DlgObjectProps::eToolProps));
    ASSERT_TRUE(read.HasProps(DlgObjectProps::eProductionProps));
    int mood = 0;
    EXPECT_TRUE(read.GetProps(DlgObjectProps::eProductionProps)->GetKeyValue(Symbol("mood"), mood, false));
    EXPECT_EQ(mood, 3);
}

TEST(DlgObjectProps, OnlyKindsOneTwoAndFourExist) {
    DlgObjectProps props;
    for (int kind : {0, 3, 8, -1}) {
        EXPECT_EQ(props.GetProps(kind), nullptr) << kind;
        EXPECT_FALSE(props.HasProps(kind)) << kind;
    }
    EXPECT_EQ(props.mFlags, Flags());
}

TEST(DlgObjectProps, ACopyHasItsOwnSetsWithTheSameKeys) {
    auto source = std::make_unique<DlgObjectProps>();
    source->GetProps(DlgObjectProps::eUserProps)->SetKeyValue(Symbol("a"), 7, true);
    DlgObjectProps copy(*source);
    DlgObjectProps assigned;
    assigned.GetProps(DlgObjectProps::eToolProps);
    assigned = *source;
    EXPECT_NE(copy.GetProps(DlgObjectProps::eUserProps), source->GetProps(DlgObjectProps::eUserProps));
    source.reset();
    for (DlgObjectProps* props : {&copy, &assigned}) {
        int a = 0;
        EXPECT_TRUE(props->GetProps(DlgObjectProps::eUserProps)->GetKeyValue(Symbol("a"), a, false));
        EXPECT_EQ(a, 7);
        EXPECT_FALSE(props->HasProps(DlgObjectProps::eToolProps));
    }
}

TEST(DlgVisibilityConditions, StartsWithoutRuleAndWithTheEvaluationBudget) {
    DlgVisibilityConditions conditions;
    EXPECT_EQ(conditions.mFlags, Flags());
    EXPECT_EQ(conditions.mDownstreamVisCond.mMaxNumNodeEvals, -999);
    EXPECT_FALSE(conditions.mbDiesOff);
}

TEST(DlgVisibilityConditions, AnEmptyRuleIsNotStoredButKept) {
    ObjectStreams streams;
    DlgVisibilityConditions conditions;
    conditions.mFlags = Flags(0x100);
    Rule* rule = conditions.GetRule();
    const ObjectStreams::Written written = streams.Write(conditions);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(conditions.GetRule(), rule);
    EXPECT_EQ(conditions.mFlags, Flags(0x101));
    DlgVisibilityConditions read;
    read.GetRule()->mName = "before";
    const ObjectStreams::Read reading = streams.ReadBack(read, written);
    ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mFlags, Flags(0x100));
    EXPECT_FALSE(read.HasRule(false));
    EXPECT_EQ(std::string(read.GetRule()->mName), ""); // made anew, not the one from before
}

TEST(DlgVisibilityConditions, AStoredRuleIsReadIntoARuleBoundToTheGameLogic) {
    ObjCacheMgr cache;
    ObjectStreams streams;
    {
        DlgVisibilityConditions conditions;
        conditions.mbDiesOff = true;
        Rule* rule = conditions.GetRule();
        EXPECT_EQ(rule->mFlags, Flags(0x1 | Rule::kFlagEmbedded)); // 0x2 cleared, 0x4 set
        EXPECT_EQ(std::string(rule->mhLogicProps.GetObjectName()), "runtime_game_logic.prop");
        rule->mName = "Visible";
        rule->mConditions.mLogicGroups.AddNewElement()->mName = "check";
        EXPECT_TRUE(conditions.HasRule(true));
        const ObjectStreams::Written written = streams.Write(conditions);
        ASSERT_EQ(written.mResult, eMetaOp_Succeed);

        DlgVisibilityConditions read;
        const ObjectStreams::Read reading = streams.ReadBack(read, written);
        ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
        EXPECT_EQ(reading.mErrorFlags, 0u);
        EXPECT_TRUE(read.mbDiesOff);
        ASSERT_TRUE(read.HasRule(true));
        Rule* readRule = read.GetRule();
        EXPECT_EQ(std::string(readRule->mName), "Visible");
        EXPECT_EQ(std::string(readRule->mhLogicProps.GetObjectName()), "runtime_game_logic.prop");
        ASSERT_EQ(readRule->mConditions.mLogicGroups.GetSize(), 1);
    }
    HandleObjectInfo::DeleteDeadRecords();
}

TEST(DlgVisibilityConditions, ARecordCutShortAnywhereAnswersFailure) {
    ObjCacheMgr cache;
    {
        ObjectStreams streams;
        DlgVisibilityConditions conditions;
        Rule* rule = conditions.GetRule();
        rule->mName = "Visible";
        rule->mConditions.mLogicGroups.AddNewElement()->mName = "check";
        const ObjectStreams::Written written = streams.Write(conditions);
        ASSERT_EQ(written.mResult, eMetaOp_Succeed);
        // Every cut, in the members and in the rule after them.
        for (std::size_t cut = 0; cut < written.mFile.mBody.size(); ++cut) {
            SCOPED_TRACE(cut);
            DlgVisibilityConditions read;
            const ObjectStreams::Read reading =
                streams.ReadInto(read, written.mFile.mBody.substr(0, cut), written.mFile.mClasses);
            EXPECT_EQ(reading.mResult, eMetaOp_Fail);
            EXPECT_EQ(reading.mErrorFlags, kMetaStreamErrorFailed);
        }
    }
    HandleObjectInfo::DeleteDeadRecords();
}

TEST(DlgVisibilityConditions, ACopyOwnsACopyOfTheRule) {
    auto source = std::make_unique<DlgVisibilityConditions>();
    source->GetRule()->mName = "mine";
    DlgVisibilityConditions copy(*source);
    DlgVisibilityConditions assigned;
    assigned.GetRule()->mName = "replaced";
    assigned = *source;
    EXPECT_NE(copy.GetRule(), source->GetRule());
    source.reset();
    EXPECT_EQ(std::string(copy.GetRule()->mName), "mine");
    EXPECT_EQ(std::string(assigned.GetRule()->mName), "mine");
}

TEST(DlgStatePropKeyOwner, TheFirstKeyOfAnIdWinsAndUnknownIdsGiveTheEmptyKey) {
    DlgStatePropKeyOwner owner;
    owner.AddStatePropKey(Symbol("node"), 256, String("vis died off"));
    owner.AddStatePropKey(Symbol("node"), 256, String("other"));
    EXPECT_EQ(owner.GetStatePropKey(256), Symbol("nodevis died off"));
    EXPECT_EQ(owner.GetStatePropKey(1), Symbol());
}
