#include "services/Rule.h"

#include "resources/HandleObjectInfo.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A handle on a record of its own, outside any cache.
Handle<PropertySet> SetHandle(const char* name) {
    return Handle<PropertySet>(HandleObjectInfo::Create(String(name), GetMetaClassDescription<PropertySet>(), nullptr));
}

// A group as stored: operator, item map, child array, group operator, type, name.
std::string StoredGroup(std::uint32_t groupOperator, std::uint32_t type, const std::string& items = LE32(0)) {
    return LE32(groupOperator) + Block(items) + Block(LE32(0)) + LE32(groupOperator) + LE32(type) + Block(Text("0"));
}

// A rule with something in every member and a bound set.
Rule MakeRule() {
    Rule rule;
    rule.mName = "OpenDoor";
    rule.mFlags.Set(Rule::kFlagDeactivateOnExecute);
    rule.mConditions.mItems[String("Game Logic")].SetKeyValue<bool>(Symbol("HasKey"), true, true);
    rule.mActions.mItems[String("Game Logic")].SetKeyValue<bool>(Symbol("DoorOpen"), true, true);
    rule.mElse.mLogicGroups.AddNewElement()->mName = "else child";
    rule.mAgentCategory = "Doors";
    rule.mhLogicProps = SetHandle("logic.prop");
    return rule;
}

class RuleTest : public testing::Test {
protected:
    ~RuleTest() override {
        PropertySet::UpdateModifiedSets();
        HandleObjectInfo::DeleteDeadRecords();
    }

    ObjectStreams mStreams;
};

} // namespace

TEST(RuleDescription, NameFlagsMembersAndOperations) {
    MetaClassDescription* d = GetMetaClassDescription<Rule>();
    EXPECT_STREQ(d->mpTypeInfoName, "class Rule");
    EXPECT_EQ(d->mHash, Symbol("Rule").GetCRC());
    EXPECT_EQ(d->mFlags & ~kMetaClassInitialized, 0x804u);
    EXPECT_EQ(d->mpExt, nullptr);
    EXPECT_EQ(MembersOf(d), (std::vector<MemberInfo>{{"mName", "String", 0},
                                                     {"mFlags", "Flags", 0},
                                                     {"mConditions", "LogicGroup", 0},
                                                     {"mActions", "LogicGroup", 0},
                                                     {"mElse", "LogicGroup", 0},
                                                     {"mAgentCategory", "String", 0}}));
    EXPECT_EQ(OperationsOf(d), (std::vector<int>{20, 18, 19}));
}

TEST_F(RuleTest, ADefaultRuleIsStoredWithFlagsThreeAndConditionActionAndElseGroups) {
    Rule rule;
    EXPECT_EQ(mStreams.StoredBody(rule), Block(Text("")) + LE32(3) + Block(StoredGroup(1, 1)) +
                                             Block(StoredGroup(1, 2)) + Block(StoredGroup(1, 2)) + Block(Text("")));
}

TEST_F(RuleTest, ARuleReadsBackItsSixMembersAndNothingOfItsRunTimeState) {
    Rule rule = MakeRule();
    const ObjectStreams::Written written = mStreams.Write(rule);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);

    Rule back;
    const ObjectStreams::Read read = mStreams.ReadBack(back, written);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mErrorFlags, 0u);
    EXPECT_EQ(read.mConsumed, written.mFile.mBody.size());
    EXPECT_EQ(mStreams.StoredBody(back), written.mFile.mBody);
    EXPECT_EQ(back.mName, "OpenDoor");
    EXPECT_EQ(back.mFlags.mFlags, 0x23u);
    EXPECT_EQ(back.mAgentCategory, "Doors");
    EXPECT_EQ(back.mElse.mLogicGroups.GetSize(), 1);
    EXPECT_TRUE(back.mhLogicProps.IsEmpty());
}

TEST_F(RuleTest, ACopyTakesTheStoredMembersAndTheBoundSetButNoRunTimeState) {
    auto source = std::make_unique<Rule>(MakeRule());
    source->mhRuntimeProps = SetHandle("state.prop");
    source->mScriptRefCount = 2;
    const std::string stored = mStreams.StoredBody(*source);

    Rule copy(*source);
    EXPECT_EQ(mStreams.StoredBody(copy), stored);
    EXPECT_EQ(copy.mhLogicProps.GetObjectInfo(), source->mhLogicProps.GetObjectInfo());
    EXPECT_TRUE(copy.mhRuntimeProps.IsEmpty());
    EXPECT_EQ(copy.mScriptRefCount, 0);

    source.reset(); // frees only its own groups
    EXPECT_EQ(mStreams.StoredBody(copy), stored);
}

TEST_F(RuleTest, AnAssignedRuleKeepsItsOwnRunTimeState) {
    const Rule source = MakeRule();
    Rule target;
    const Handle<PropertySet> runtime = SetHandle("state.prop");
    target.mhRuntimeProps = runtime;
    target.mScriptRefCount = 1;
    target.mConditions.mLogicGroups.AddNewElement();

    target = source;
    EXPECT_EQ(mStreams.StoredBody(target), mStreams.StoredBody(const_cast<Rule&>(source)));
    EXPECT_EQ(target.mhLogicProps.GetObjectInfo(), source.mhLogicProps.GetObjectInfo());
    EXPECT_EQ(target.mhRuntimeProps.GetObjectInfo(), runtime.GetObjectInfo());
    EXPECT_EQ(target.mScriptRefCount, 1);
}

TEST_F(RuleTest, TheTypesCopyConstructAndNewMakeWorkingRules) {
    MetaClassDescription* d = GetMetaClassDescription<Rule>();
    Rule source = MakeRule();
    alignas(Rule) unsigned char memory[sizeof(Rule)];
    d->CopyConstruct(memory, &source);
    auto* copy = reinterpret_cast<Rule*>(memory);
    EXPECT_EQ(mStreams.StoredBody(*copy), mStreams.StoredBody(source));
    d->Destroy(copy);

    auto* made = static_cast<Rule*>(d->New());
    ASSERT_NE(made, nullptr);
    Rule fresh;
    EXPECT_EQ(mStreams.StoredBody(*made), mStreams.StoredBody(fresh));
    d->Delete(made);
}

TEST(RuleScriptReferences, OperationsEighteenAndNineteenCountScriptObjectsAndSucceed) {
    Rule rule;
    MetaClassDescription* d = GetMetaClassDescription<Rule>();
    EXPECT_EQ(Meta::PerformOperation(&rule, d, nullptr, eMetaOpScriptLock, nullptr), eMetaOp_Succeed);
    EXPECT_EQ(Meta::PerformOperation(&rule, d, nullptr, eMetaOpScriptLock, nullptr), eMetaOp_Succeed);
    EXPECT_EQ(rule.mScriptRefCount, 2);
    EXPECT_EQ(Meta::PerformOperation(&rule, d, nullptr, eMetaOpScriptUnlock, nullptr), eMetaOp_Succeed);
    EXPECT_EQ(rule.mScriptRefCount, 1);
}
