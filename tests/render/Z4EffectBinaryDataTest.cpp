#include "render/Z4EffectBinaryData.h"

#include "meta/MetaClassDescription_Typed.h"
#include "render/Z4EffectBinaryDataCg.h"
#include "render/Z4EffectBinaryDataHlsl_D3D.h"
#include "render/Z4RenderStateBlock.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using Pass = Z4EffectBinaryDataCg::Pass;
using Technique = Z4EffectBinaryDataCg::Technique;
using ParameterLocation = Z4EffectBinaryDataCg::ParameterLocation;
using ConstAssignment = Z4EffectBinaryDataCg::ConstAssignment;

// A pass with something in every member.
Pass FilledPass() {
    Pass pass;
    pass.mVertexProgram.SetData(2, "vp");
    pass.mVertexDecl.mStreamFlags = 3;
    *pass.mVertexParameters.AddNewElement() = ParameterLocation{1, 2};
    ConstAssignment* constant = pass.mVertexConstants.AddNewElement();
    constant->mLocation = 4;
    constant->mValue[0] = 1.0f;
    constant->mValue[3] = 0.5f;
    pass.mStateMask.mData[0] = 0;
    pass.mStateMask.mData[2] = 0x80u;
    return pass;
}

std::string Bytes(const BinaryBuffer& buffer) {
    return buffer.mpData != nullptr
               ? std::string(reinterpret_cast<const char*>(buffer.mpData), static_cast<std::size_t>(buffer.mDataSize))
               : std::string();
}

TEST(Z4EffectBinaryData, TheRegistryMakesOnlyTheDirect3DKind) {
    EXPECT_EQ(GetMetaClassDescription<Z4EffectBinaryData>()->New(), nullptr);
    EXPECT_EQ(GetMetaClassDescription<Z4EffectBinaryDataCg>()->New(), nullptr);

    MetaClassDescription* d3d = GetMetaClassDescription<Z4EffectBinaryDataHlsl_D3D>();
    auto* made = static_cast<Z4EffectBinaryDataHlsl_D3D*>(d3d->New());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mPlatform, 2);
    EXPECT_EQ(made->mTechniques.GetSize(), 0);
    EXPECT_EQ(made->GetMetaClassDescription(), d3d);
    d3d->Delete(made);
}

TEST(Z4EffectBinaryData, ConstructingAnAbstractKindInPlaceDoesNothing) {
    // Construct and CopyConstruct leave the memory as it was.
    unsigned char memory[sizeof(Z4EffectBinaryDataCg)];
    for (unsigned char& byte : memory)
        byte = 0xA5;
    Z4EffectBinaryDataHlsl_D3D source;
    GetMetaClassDescription<Z4EffectBinaryDataCg>()->Construct(memory);
    GetMetaClassDescription<Z4EffectBinaryDataCg>()->CopyConstruct(memory, &source);
    GetMetaClassDescription<Z4EffectBinaryData>()->CopyConstruct(memory, &source);
    for (unsigned char byte : memory)
        EXPECT_EQ(byte, 0xA5);
}

TEST(Z4EffectBinaryData, ABaseViewLeadsToTheWholeObjectAndDeletesIt) {
    MetaClassDescription* base = GetMetaClassDescription<Z4EffectBinaryData>();
    auto* made = static_cast<Z4EffectBinaryDataHlsl_D3D*>(GetMetaClassDescription<Z4EffectBinaryDataHlsl_D3D>()->New());
    ASSERT_NE(made, nullptr);
    made->mTechniques.AddNewElement()->mPasses.AddNewElement()->mVertexProgram.SetData(3, "abc");

    void* object = static_cast<Z4EffectBinaryData*>(made);
    MetaClassDescription* description = base;
    base->CastToConcreteObject(&object, &description);
    EXPECT_EQ(object, made);
    EXPECT_EQ(description, GetMetaClassDescription<Z4EffectBinaryDataHlsl_D3D>());

    // The whole record goes, technique arrays and program bytes with it (the leak checker sees
    // anything left).
    base->Delete(static_cast<Z4EffectBinaryData*>(made));
}

TEST(Z4EffectBinaryData, ARegistryCopyOwnsEveryBufferAndArray) {
    Z4EffectBinaryDataHlsl_D3D source;
    source.mReserved[0] = 9;
    Technique* technique = source.mTechniques.AddNewElement();
    technique->mTechnique = 7;
    technique->mPasses.AppendElement(FilledPass());

    MetaClassDescription* d3d = GetMetaClassDescription<Z4EffectBinaryDataHlsl_D3D>();
    alignas(Z4EffectBinaryDataHlsl_D3D) unsigned char memory[sizeof(Z4EffectBinaryDataHlsl_D3D)];
    d3d->CopyConstruct(memory, &source);
    auto* copy = reinterpret_cast<Z4EffectBinaryDataHlsl_D3D*>(memory);

    EXPECT_EQ(copy->GetMetaClassDescription(), d3d);
    EXPECT_EQ(copy->mPlatform, 2);
    EXPECT_EQ(copy->mReserved[0], 9u);
    ASSERT_EQ(copy->mTechniques.GetSize(), 1);
    EXPECT_EQ(copy->mTechniques.GetCapacity(), source.mTechniques.GetCapacity());
    EXPECT_EQ(copy->mTechniques[0].mTechnique, 7);
    ASSERT_EQ(copy->mTechniques[0].mPasses.GetSize(), 1);
    const Pass& copied = copy->mTechniques[0].mPasses[0];
    const Pass& original = source.mTechniques[0].mPasses[0];
    EXPECT_NE(copied.mVertexProgram.mpData, original.mVertexProgram.mpData);
    EXPECT_EQ(Bytes(copied.mVertexProgram), "vp");
    EXPECT_NE(copied.mVertexParameters.begin(), original.mVertexParameters.begin());
    EXPECT_EQ(copied.mVertexParameters[0].mLocation, 2);
    EXPECT_EQ(copied.mStateMask, original.mStateMask);
    d3d->Destroy(copy);
}

TEST(Z4EffectBinaryDataCgPass, ANewPassIsEmptyWithTheDefaultStateAsBlockAndMask) {
    MetaClassDescription* description = GetMetaClassDescription<Pass>();
    auto* pass = static_cast<Pass*>(description->New());
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->mVertexProgram.mpData, nullptr);
    EXPECT_EQ(pass->mFragmentProgram.mDataSize, 0);
    EXPECT_EQ(pass->mVertexDecl.mStreamFlags, 0u);
    EXPECT_EQ(pass->mVertexParameters.GetCapacity() + pass->mFragmentParameters.GetCapacity() +
                  pass->mVertexConstants.GetCapacity() + pass->mFragmentConstants.GetCapacity(),
              0);
    EXPECT_EQ(pass->mStateBlock, Z4RenderStateBlock::GetDefault());
    EXPECT_EQ(pass->mStateMask, Z4RenderStateBlock::GetDefault());
    description->Delete(pass);
}

TEST(Z4EffectBinaryDataCgPass, AssigningReplacesProgramsAndGrowsArraysOnlyToTheSourcesCapacity) {
    Pass source = FilledPass(); // one-element arrays of capacity 4
    source.mFragmentParameters.Reallocate(8);
    *source.mFragmentParameters.AddNewElement() = ParameterLocation{5, 6};

    Pass target;
    target.mFragmentProgram.SetData(3, "old");
    target.mVertexParameters.Reallocate(16);
    for (int i = 0; i < 10; ++i)
        target.mVertexParameters.AddNewElement();
    target.mFragmentParameters.AddNewElement();

    target = source;
    EXPECT_EQ(Bytes(target.mVertexProgram), "vp");
    EXPECT_NE(target.mVertexProgram.mpData, source.mVertexProgram.mpData);
    EXPECT_EQ(target.mFragmentProgram.mpData, nullptr);
    EXPECT_EQ(target.mVertexDecl.mStreamFlags, 3u);
    EXPECT_EQ(target.mVertexParameters.GetSize(), 1);
    EXPECT_EQ(target.mVertexParameters.GetCapacity(), 16); // kept: larger than the source's
    EXPECT_EQ(target.mFragmentParameters.GetSize(), 1);
    EXPECT_EQ(target.mFragmentParameters.GetCapacity(), 8); // grown to the source's
    EXPECT_EQ(target.mFragmentParameters[0].mParameter, 5);
    EXPECT_EQ(target.mVertexConstants[0].mValue[3], 0.5f);
    EXPECT_EQ(target.mStateMask, source.mStateMask);

    Pass& same = target;
    target = same;
    EXPECT_EQ(Bytes(target.mVertexProgram), "vp");
    EXPECT_EQ(target.mVertexParameters.GetSize(), 1);
}

TEST(Z4EffectBinaryDataCgTechnique, ANewTechniqueHasNumberZeroAndNoPasses) {
    MetaClassDescription* description = GetMetaClassDescription<Technique>();
    auto* technique = static_cast<Technique*>(description->New());
    ASSERT_NE(technique, nullptr);
    EXPECT_EQ(technique->mTechnique, 0);
    EXPECT_EQ(technique->mPasses.GetSize(), 0);
    description->Delete(technique);
}

TEST(Z4EffectBinaryData, TheStoredFormNestsEveryMemberInChainOrder) {
    Z4EffectBinaryDataHlsl_D3D effect;
    Technique* technique = effect.mTechniques.AddNewElement();
    technique->mTechnique = 7;
    technique->mPasses.AppendElement(FilledPass());

    const std::string defaultWords =
        LE32(kDefaultRenderStateWords[0]) + LE32(kDefaultRenderStateWords[1]) + LE32(kDefaultRenderStateWords[2]);
    const std::string pass = Block(LE32(2) + "vp") +                                     // mVertexProgram
                             Block(LE32(0)) +                                            // mFragmentProgram
                             Block(LE32(3)) +                                            // mVertexDecl
                             Block(LE32(1) + LE32(1) + LE32(2)) +                        // mVertexParameters
                             Block(LE32(0)) +                                            // mFragmentParameters
                             Block(LE32(1) + LE32(4) +                                   // mVertexConstants
                                   Block(F32(1.0f) + F32(0.0f) + F32(0.0f) + F32(0.5f))) //   its mValue
                             + Block(LE32(0)) +                                          // mFragmentConstants
                             Block(Block(defaultWords)) +                                // mStateBlock
                             Block(Block(LE32(0) + LE32(0) + LE32(0x80)));               // mStateMask
    const std::string expected = Block(                    // Baseclass_Z4EffectBinaryDataCg
        Block(LE32(2)) +                                   //   Baseclass_Z4EffectBinaryData
        Block(LE32(1) + LE32(7) + Block(LE32(1) + pass))); //   mTechniques

    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(effect);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, expected);

    Z4EffectBinaryDataHlsl_D3D back;
    const ObjectStreams::Read read = streams.ReadBack(back, written);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mErrorFlags, 0u);
    EXPECT_EQ(read.mConsumed, expected.size());
    ASSERT_EQ(back.mTechniques.GetSize(), 1);
    ASSERT_EQ(back.mTechniques[0].mPasses.GetSize(), 1);
    const Pass& readPass = back.mTechniques[0].mPasses[0];
    EXPECT_EQ(Bytes(readPass.mVertexProgram), "vp");
    EXPECT_EQ(readPass.mVertexConstants[0].mValue[3], 0.5f);
    EXPECT_EQ(readPass.mStateMask, technique->mPasses[0].mStateMask);
    EXPECT_EQ(readPass.mStateBlock, Z4RenderStateBlock::GetDefault());
}

} // namespace
