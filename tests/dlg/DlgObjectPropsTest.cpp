// Property sets of dialog objects and visibility conditions: what is stored and what copies own.
#include "dlg/data/DlgObjectProps.h"
#include "DlgTestSupport.h"
#include "dlg/data/DlgVisibilityConditions.h"
#include "meta/propertyset/PropertySet.h"
#include "resources/ConsoleRecorder.h"

#include <gtest/gtest.h>

#include <memory>

TEST(DlgObjectProps, ASetWithoutLocalKeysIsNotStoredButKept) {
    DlgStreams streams;
    DlgObjectProps props;
    PropertySet* user = props.GetProps(DlgObjectProps::eUserProps);
    props.GetProps(DlgObjectProps::eProductionProps)->SetKeyValue(Symbol("mood"), 3, true);
    ASSERT_EQ(streams.Write(props), eMetaOp_Succeed);
    // The stored flags name the production set only.
    EXPECT_EQ(streams.Written().mBody.substr(0, 4), LE32(DlgObjectProps::eProductionProps));
    EXPECT_EQ(props.GetProps(DlgObjectProps::eUserProps), user);
    EXPECT_EQ(props.mFlags, Flags(DlgObjectProps::eUserProps | DlgObjectProps::eProductionProps));

    DlgObjectProps read;
    read.GetProps(DlgObjectProps::eToolProps)->SetKeyValue(Symbol("stale"), 1, true);
    ASSERT_EQ(streams.ReadBack(read), eMetaOp_Succeed);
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

TEST(DlgVisibilityConditions, AStoredRuleFailsTheReadInsteadOfMisreadingIt) {
    DlgStreams streams;
    DlgVisibilityConditions conditions;
    conditions.mFlags = Flags(DlgVisibilityConditions::eHasRule | 0x100);
    ASSERT_EQ(streams.Write(conditions), eMetaOp_Succeed);
    EXPECT_EQ(conditions.mFlags, Flags(DlgVisibilityConditions::eHasRule | 0x100));
    DlgVisibilityConditions read;
    ASSERT_EQ(streams.ReadBack(read), eMetaOp_Succeed);
    EXPECT_EQ(read.mFlags, Flags(0x100)); // written without the rule bit

    // Data that does announce a rule.
    const std::vector<StreamClass> classes = streams.Written().mClasses;
    std::string body = streams.Written().mBody;
    const std::size_t flagsAt = body.find(LE32(0x100));
    ASSERT_NE(flagsAt, std::string::npos);
    body.replace(flagsAt, 4, LE32(0x101));
    ConsoleRecorder console;
    DlgVisibilityConditions withRule;
    EXPECT_EQ(streams.Read(withRule, classes, body), eMetaOp_Fail);
    EXPECT_NE(streams.ErrorFlags() & kMetaStreamErrorFailed, 0u);
    ASSERT_EQ(console.Lines().size(), 1u);
    EXPECT_EQ(console.Lines()[0].channel, "Dlg System");
}
