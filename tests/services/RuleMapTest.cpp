// The rule table of a rule set: rules by name, held as bare pointers the table does not own.
#include "containers/Map.h"
#include "meta/Meta.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "services/Rule.h"
#include "testsupport/MemoryFileSystem.h"
#include "testsupport/StreamTestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using RuleMap = Map<String, Rule*>;

std::string Name(const std::string& text) {
    return LE32(static_cast<std::uint32_t>(text.size())) + text;
}

} // namespace

TEST(RuleMap, StoresTheCountAndTheNamesOnlyAndReadsBackNullRules) {
    MemoryFileSystem files;
    Rule open;
    Rule close;
    RuleMap map;
    map["open door"] = &open;
    map["Close door"] = &close;
    {
        MetaStream stream;
        ASSERT_TRUE(stream.Open("mem/rules.bin", MetaStream::eModeWrite));
        EXPECT_EQ(Meta::PerformSerialize(&map, GetMetaClassDescription<RuleMap>(), nullptr, stream), eMetaOp_Succeed);
        ASSERT_TRUE(stream.Close());
    }
    const StreamContents written = ReadStreamFile("rules.bin");
    ASSERT_TRUE(written.mbRead);
    // The rule pointer is listed among the stream's types, though it stores nothing.
    MetaClassDescription* pointer = GetMetaClassDescription<Rule*>();
    bool listed = false;
    for (const StreamClass& c : written.mClasses)
        listed |= c.mHash == pointer->mHash;
    EXPECT_TRUE(listed);
    const std::string body = LE32(2) + Name("Close door") + Name("open door");
    EXPECT_EQ(written.mBody, body);

    auto readInto = [&](RuleMap& target) {
        files.mFiles["in.bin"] = StreamFile({CurrentClass(pointer)}, body);
        MetaStream stream;
        EXPECT_TRUE(stream.Open("in.bin", MetaStream::eModeRead));
        EXPECT_EQ(Meta::PerformSerialize(&target, GetMetaClassDescription<RuleMap>(), nullptr, stream),
                  eMetaOp_Succeed);
        EXPECT_EQ(stream.GetErrorFlags(), 0u);
    };
    RuleMap back;
    readInto(back);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back["Close door"], nullptr);
    EXPECT_EQ(back["open door"], nullptr);

    // A name already held keeps its rule.
    RuleMap held;
    held["open door"] = &open;
    readInto(held);
    EXPECT_EQ(held["open door"], &open);
    EXPECT_EQ(held["Close door"], nullptr);
}

TEST(RuleMap, TheRuleIsABarePointerComparedByAddress) {
    RuleMap map;
    MetaClassDescription* value = map.GetContainerDataClassDescription();
    EXPECT_EQ(value->GetTypeName(), "Rule*");
    EXPECT_EQ(value->mClassSize, sizeof(Rule*));
    EXPECT_EQ(value->mpFirstMember, nullptr);
    EXPECT_EQ(value->mMetaOperationsList, nullptr);

    Rule first;
    Rule second = first;
    RuleMap a;
    RuleMap b;
    a["rule"] = &first;
    b["rule"] = &first;
    MetaClassDescription* description = GetMetaClassDescription<RuleMap>();
    auto equal = [&] {
        Meta::Equivalence record{false, &b};
        Meta::PerformOperation(&a, description, nullptr, eMetaOpEquivalence, &record);
        return record.mbEqual;
    };
    EXPECT_TRUE(equal());
    b["rule"] = &second;
    EXPECT_FALSE(equal());

    // Removing an entry leaves its rule alone.
    static_cast<ContainerInterface&>(a).RemoveElement(0);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(first.mFlags.mFlags, Rule::kFlagsDefault);
    EXPECT_EQ(static_cast<ContainerInterface&>(b).GetElementName(0), "rule");
}
