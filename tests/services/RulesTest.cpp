#include "services/Rules.h"

#include "containers/Set.h"
#include "resources/HandleObjectInfo.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/HandleArrayChecks.h"
#include "testsupport/ObjectCacheTest.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A rule under its name, with an action that tells it apart.
void AddRule(Rules& rules, const char* name, int value) {
    auto* rule = new Rule();
    rule->mName = name;
    rule->mActions.mItems[String("Game Logic")].SetKeyValue<int>(Symbol("Value"), value, true);
    rules.mRuleMap[String(name)] = rule;
}

int ValueOf(const Rule* rule) {
    int value = -1;
    auto& item = const_cast<Rule*>(rule)->mActions.mItems[String("Game Logic")];
    item.GetKeyValue<int>(Symbol("Value"), value, false);
    return value;
}

class RulesTest : public testing::Test {
protected:
    ~RulesTest() override {
        PropertySet::UpdateModifiedSets();
        HandleObjectInfo::DeleteDeadRecords();
    }

    ObjectStreams mStreams;
};

} // namespace

TEST(RulesDescription, NameExtensionMembersAndOperations) {
    MetaClassDescription* d = GetMetaClassDescription<Rules>();
    EXPECT_STREQ(d->mpTypeInfoName, "class Rules");
    EXPECT_EQ(d->mHash, Symbol("Rules").GetCRC());
    EXPECT_EQ(d->mFlags & ~kMetaClassInitialized, 0u);
    EXPECT_STREQ(d->mpExt, "rules");
    EXPECT_EQ(MetaClassDescription::FindByExtension("RULES"), d);
    EXPECT_EQ(MembersOf(d), (std::vector<MemberInfo>{{"mFlags", "Flags", 0},
                                                     {"mhLogicProps", "Handle<PropertySet>", 0},
                                                     {"mRuleMap", "Map<String,Rule*,less<String>>", 0x1}}));
    EXPECT_EQ(OperationsOf(d), (std::vector<int>{20, 22}));

    // The rule pointer is a bare pointer type: no members, no operations, a pointer's size.
    MetaClassDescription* pointer = GetMetaClassDescription<Rule*>();
    EXPECT_STREQ(pointer->mpTypeInfoName, "class Rule *");
    EXPECT_EQ(pointer->mClassSize, sizeof(Rule*));
    EXPECT_EQ(pointer->mpFirstMember, nullptr);
    EXPECT_EQ(pointer->mMetaOperationsList, nullptr);
}

TEST(RulesDescription, NamingTheSetSucceedsAndChangesNothing) {
    Rules rules;
    AddRule(rules, "a", 1);
    String name("other.rules");
    EXPECT_EQ(Meta::PerformOperation(&rules, GetMetaClassDescription<Rules>(), nullptr, eMetaOpSetObjectName, &name),
              eMetaOp_Succeed);
    EXPECT_EQ(rules.mRuleMap.size(), 1u);
    EXPECT_EQ(rules.mFlags.mFlags, Rules::kFlagLoaded);
}

TEST_F(RulesTest, TheDefaultWalkSkipsTheRuleMap) {
    Rules rules;
    AddRule(rules, "a", 1);
    MetaStream stream;
    ASSERT_TRUE(stream.Open(String("mem/walk.bin"), MetaStream::eModeWrite));
    EXPECT_EQ(Meta::MetaOperation_Serialize(&rules, GetMetaClassDescription<Rules>(), nullptr, &stream),
              eMetaOp_Succeed);
    ASSERT_TRUE(stream.Close());
    // The flags and an empty handle's name; nothing of the rule.
    EXPECT_EQ(ReadStreamFile("walk.bin").mBody, LE32(1) + Block(Text("")));
}

TEST_F(RulesTest, IsStoredAsFlagsHandleThenABlockOfNamesAndRulesInNameOrder) {
    Rules rules;
    AddRule(rules, "beta", 2);
    AddRule(rules, "Alpha", 1);
    Rule alpha = *rules.mRuleMap[String("Alpha")];
    Rule beta = *rules.mRuleMap[String("beta")];
    const std::string ruleBodies = mStreams.StoredBody(alpha) + mStreams.StoredBody(beta);
    const std::string names = LE32(2) + Text("Alpha") + Text("beta");
    EXPECT_EQ(mStreams.StoredBody(rules), LE32(1) + Block(Text("")) + Block(names + ruleBodies));
}

TEST_F(RulesTest, ReadingMakesARuleOfItsOwnPerNameAndSetsTheLoadedFlag) {
    Rules rules;
    AddRule(rules, "Alpha", 1);
    AddRule(rules, "beta", 2);
    const ObjectStreams::Written written = mStreams.Write(rules);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);

    Rules back;
    back.mFlags.mFlags = 0;
    AddRule(back, "beta", 99); // replaced (and deleted) by the stored rule of that name
    AddRule(back, "gamma", 3); // not in the file: kept
    const ObjectStreams::Read read = mStreams.ReadBack(back, written);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mConsumed, written.mFile.mBody.size());
    EXPECT_EQ(back.mFlags.mFlags, Rules::kFlagLoaded);
    ASSERT_EQ(back.mRuleMap.size(), 3u);
    EXPECT_EQ(back.mRuleMap[String("Alpha")]->mName, "Alpha");
    EXPECT_EQ(ValueOf(back.mRuleMap[String("Alpha")]), 1);
    EXPECT_EQ(ValueOf(back.mRuleMap[String("beta")]), 2);
    EXPECT_EQ(ValueOf(back.mRuleMap[String("gamma")]), 3);
}

TEST_F(RulesTest, ANullRuleIsLeftOutOfTheStoredSet) {
    Rules rules;
    AddRule(rules, "kept", 1);
    rules.mRuleMap[String("empty")] = nullptr;
    const ObjectStreams::Written written = mStreams.Write(rules);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    Rules back;
    EXPECT_EQ(mStreams.ReadBack(back, written).mResult, eMetaOp_Succeed);
    ASSERT_EQ(back.mRuleMap.size(), 1u);
    EXPECT_EQ(ValueOf(back.mRuleMap[String("kept")]), 1);
}

TEST_F(RulesTest, ARuleCutShortFailsTheReadAndIsNotKept) {
    Rules rules;
    AddRule(rules, "Alpha", 1);
    AddRule(rules, "beta", 2);
    const ObjectStreams::Written written = mStreams.Write(rules);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    // Flags (4 bytes) and the empty handle's block (8), then the rules' block.
    constexpr std::size_t kBlockAt = 12;
    const std::string cut = written.mFile.mBody.substr(0, written.mFile.mBody.size() - 10);
    const std::uint32_t blockSize = static_cast<std::uint32_t>(cut.size() - kBlockAt);

    struct Case {
        const char* mName;
        std::string mBody;
        bool mbAlphaKept;
    };
    const Case cases[] = {
        // The block ends where the data does: the second rule runs out inside its last member.
        {"cut inside the second rule", cut.substr(0, kBlockAt) + LE32(blockSize) + cut.substr(kBlockAt + 4), true},
        // The block still claims the whole: nothing in it is read.
        {"block longer than the data", cut, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ConsoleRecorder console;
        Rules back;
        AddRule(back, "beta", 99);
        const ObjectStreams::Read read = mStreams.ReadInto(back, c.mBody, written.mFile.mClasses);
        EXPECT_EQ(read.mResult, eMetaOp_Fail);
        EXPECT_NE(read.mErrorFlags & kMetaStreamErrorFailed, 0u);
        EXPECT_EQ(console.Lines().size(), 1u);
        EXPECT_EQ(back.mRuleMap.size(), c.mbAlphaKept ? 2u : 1u);
        if (c.mbAlphaKept) {
            EXPECT_EQ(ValueOf(back.mRuleMap[String("Alpha")]), 1);
        }
        EXPECT_EQ(ValueOf(back.mRuleMap[String("beta")]), 99);
    }
}

TEST(RulesCopy, CopiesHoldRulesOfTheirOwnAndEachOwnerFreesOnlyItsOwn) {
    auto original = std::make_unique<Rules>();
    AddRule(*original, "a", 1);
    AddRule(*original, "b", 2);
    original->mFlags.mFlags = 0;

    Rules copy(*original);
    Rules assigned;
    AddRule(assigned, "old", 7);
    assigned = *original;
    for (Rules* rules : {&copy, &assigned}) {
        ASSERT_EQ(rules->mRuleMap.size(), 2u);
        EXPECT_EQ(rules->mFlags.mFlags, 0u);
        for (const char* name : {"a", "b"})
            EXPECT_NE(rules->mRuleMap[String(name)], original->mRuleMap[String(name)]);
    }
    original.reset(); // deletes its rules only: the copies' are read below
    EXPECT_EQ(ValueOf(copy.mRuleMap[String("a")]), 1);
    EXPECT_EQ(ValueOf(assigned.mRuleMap[String("b")]), 2);
    EXPECT_EQ(assigned.mRuleMap.count(String("old")), 0u);

    Rules& alias = assigned;
    assigned = alias;
    EXPECT_EQ(ValueOf(assigned.mRuleMap[String("a")]), 1);
}

TEST(RulesCopy, TheTypesEntriesMakeCopyAndFreeSets) {
    MetaClassDescription* d = GetMetaClassDescription<Rules>();
    auto* made = static_cast<Rules*>(d->New());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mFlags.mFlags, Rules::kFlagLoaded);
    AddRule(*made, "a", 1);
    alignas(Rules) unsigned char memory[sizeof(Rules)];
    d->CopyConstruct(memory, made);
    auto* copy = reinterpret_cast<Rules*>(memory);
    d->Delete(made);
    EXPECT_EQ(ValueOf(copy->mRuleMap[String("a")]), 1);
    d->Destroy(copy);
}

namespace {

using RulesHandleTest = ObjectCacheTest;

} // namespace

TEST_F(RulesHandleTest, ArraysOfRulesHandlesStoreEachResourceName) {
    ExpectHandleArrayOf<Rules>("Rules", "town.rules", "castle.rules");
}
