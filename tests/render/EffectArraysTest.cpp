// The arrays of constant assignments and passes of effect data.
#include "containers/DCArray.h"
#include "meta/Meta.h"
#include "render/Z4EffectBinaryDataCg.h"
#include "testsupport/DescriptionInfo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ConstAssignment = Z4EffectBinaryDataCg::ConstAssignment;
using Pass = Z4EffectBinaryDataCg::Pass;

} // namespace

TEST(EffectArrays, AreArraysWithTheFullOperationSet) {
    struct Case {
        MetaClassDescription* description;
        const char* name;
    };
    const Case cases[] = {
        {GetMetaClassDescription<DCArray<ConstAssignment>>(), "DCArray<Z4EffectBinaryDataCg::ConstAssignment>"},
        {GetMetaClassDescription<DCArray<Pass>>(), "DCArray<Z4EffectBinaryDataCg::Pass>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.description->GetTypeName(), c.name);
        EXPECT_EQ(OperationsOf(c.description), (std::vector<int>{20, 15, 9, 10, 23}));
    }
}

TEST(EffectArrays, ANewOrResetConstantIsAllZero) {
    DCArray<ConstAssignment> constants;
    ContainerInterface& container = constants;
    container.AddElement(0, nullptr, nullptr, nullptr);
    constants[0].mLocation = 7;
    constants[0].mValue[2] = 3.0f;
    const ConstAssignment copy = constants[0];
    container.AddElement(1, nullptr, &copy, nullptr);
    container.SetElement(0, nullptr, nullptr, nullptr);
    ASSERT_EQ(constants.GetSize(), 2);
    EXPECT_EQ(constants[0].mLocation, 0);
    for (float value : constants[0].mValue)
        EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(constants[1].mLocation, 7);
    EXPECT_EQ(constants[1].mValue[2], 3.0f);
}

TEST(EffectArrays, PassesCopyTheirTablesWhenTheArrayGrows) {
    DCArray<Pass> passes;
    for (int i = 0; i < 4; ++i)
        passes.AddNewElement()->mVertexConstants.AddNewElement()->mLocation = i;
    passes.AddNewElement();
    ASSERT_EQ(passes.GetCapacity(), 8);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(passes[i].mVertexConstants.GetSize(), 1);
        EXPECT_EQ(passes[i].mVertexConstants[0].mLocation, i);
    }
    EXPECT_EQ(passes[4].mVertexConstants.GetSize(), 0);
}
