// Arrays of effect records: what their elements are without a value and how passes move.
#include "containers/DCArray.h"
#include "render/Z4EffectBinaryDataCg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using Pass = Z4EffectBinaryDataCg::Pass;
using Technique = Z4EffectBinaryDataCg::Technique;
using ParameterLocation = Z4EffectBinaryDataCg::ParameterLocation;
using ConstAssignment = Z4EffectBinaryDataCg::ConstAssignment;

std::string Program(const Pass& pass) {
    const BinaryBuffer& buffer = pass.mVertexProgram;
    return buffer.mpData != nullptr
               ? std::string(reinterpret_cast<const char*>(buffer.mpData), static_cast<std::size_t>(buffer.mDataSize))
               : std::string();
}

Technique TechniqueOf(int passes) {
    Technique technique;
    technique.mTechnique = passes;
    for (int i = 0; i < passes; ++i) {
        Pass* pass = technique.mPasses.AddNewElement();
        const std::string text = "pass" + std::to_string(i);
        pass->mVertexProgram.SetData(static_cast<std::int32_t>(text.size()), text.data());
    }
    return technique;
}

TEST(EffectArrays, RecordsSetWithoutAValueAreZero) {
    DCArray<ParameterLocation> locations;
    const ParameterLocation location{3, 4};
    locations.AddElement(0, nullptr, &location, nullptr);
    locations.SetElement(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(locations[0].mParameter, 0);
    EXPECT_EQ(locations[0].mLocation, 0);

    DCArray<ConstAssignment> constants;
    ConstAssignment constant;
    constant.mLocation = 9;
    constant.mValue[2] = 1.5f;
    constants.AddElement(0, nullptr, &constant, nullptr);
    constants.AddElement(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(constants[0].mLocation, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(constants[0].mValue[i], 0.0f);
    EXPECT_EQ(constants[1].mValue[2], 1.5f);
}

TEST(EffectArrays, AssigningATechniqueOfThreePassesToOneOfFiveKeepsTheLargerStorage) {
    Technique target = TechniqueOf(5);
    const Technique source = TechniqueOf(3);
    ASSERT_EQ(target.mPasses.GetCapacity(), 8);
    target = source;
    EXPECT_EQ(target.mTechnique, 3);
    ASSERT_EQ(target.mPasses.GetSize(), 3);
    EXPECT_EQ(target.mPasses.GetCapacity(), 8);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Program(target.mPasses[i]), "pass" + std::to_string(i));
        EXPECT_NE(target.mPasses[i].mVertexProgram.mpData, source.mPasses[i].mVertexProgram.mpData);
    }
}

TEST(EffectArrays, InsertingAPassGrowsAndMovesPassesThatKeepTheirOwnPrograms) {
    Technique technique = TechniqueOf(4); // full: the insert grows the storage
    technique.mPasses.AddElement(1, nullptr, nullptr, nullptr);
    ASSERT_EQ(technique.mPasses.GetSize(), 5);
    EXPECT_EQ(technique.mPasses.GetCapacity(), 8);
    EXPECT_EQ(Program(technique.mPasses[0]), "pass0");
    EXPECT_EQ(Program(technique.mPasses[1]), "");
    EXPECT_EQ(technique.mPasses[1].mStateBlock, Z4RenderStateBlock::GetDefault());
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(Program(technique.mPasses[i]), "pass" + std::to_string(i - 1));

    technique.mPasses.RemoveElement(0);
    EXPECT_EQ(Program(technique.mPasses[0]), "");
    EXPECT_EQ(Program(technique.mPasses[3]), "pass3");
}

} // namespace
