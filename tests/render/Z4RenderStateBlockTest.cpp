#include "render/Z4RenderStateBlock.h"

#include "containers/SArray.h"
#include "meta/Long32.h"
#include "meta/MetaClassDescription_Typed.h"
#include "render/RenderStateLayout.h"
#include "render/Z4VertexDeclaration.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

namespace {

Z4RenderStateBlock WithWords(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    Z4RenderStateBlock block;
    block.mData[0] = a;
    block.mData[1] = b;
    block.mData[2] = c;
    return block;
}

TEST(Z4RenderStateBlock, ANewBlockHoldsTheDefaultRenderState) {
    const Z4RenderStateBlock block;
    EXPECT_EQ(block.GetValue(eRenderStateDepthTest), 1u);
    EXPECT_EQ(block.GetValue(eRenderStateDepthWrite), 1u);
    EXPECT_EQ(block.GetValue(eRenderStateDepthFunction), 4u);
    EXPECT_EQ(block.GetValue(eRenderStateCullMode), 3u);
    EXPECT_EQ(block.GetValue(eRenderStateCullFlip), 0u);
    EXPECT_EQ(block.GetValue(eRenderStateAlphaTest), 0u);
    EXPECT_EQ(block.GetValue(eRenderStateAlphaFunction), 8u);
    EXPECT_EQ(block.GetValue(eRenderStateBlend), 0u);
    EXPECT_EQ(block.GetValue(eRenderStateBlendOperation), 1u);
    EXPECT_EQ(block.GetValue(eRenderStateSourceBlend), 2u);
    EXPECT_EQ(block.GetValue(eRenderStateDestinationBlend), 1u);
    EXPECT_EQ(block.GetValue(eRenderStateColorWriteMask), 0xFu);
    EXPECT_EQ(block.GetValue(eRenderStateBlendFactor), 0xFFFFFFFFu);
    EXPECT_EQ(block, Z4RenderStateBlock::GetDefault());

    // The registry's new blocks too, on the heap and in place.
    MetaClassDescription* description = GetMetaClassDescription<Z4RenderStateBlock>();
    auto* made = static_cast<Z4RenderStateBlock*>(description->New());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(*made, Z4RenderStateBlock::GetDefault());
    made->mData[1] = 0xABCDu;
    alignas(Z4RenderStateBlock) unsigned char memory[sizeof(Z4RenderStateBlock)];
    description->Construct(memory);
    EXPECT_EQ(*reinterpret_cast<Z4RenderStateBlock*>(memory), Z4RenderStateBlock::GetDefault());
    description->CopyConstruct(memory, made);
    EXPECT_EQ(*reinterpret_cast<Z4RenderStateBlock*>(memory), *made);
    description->Delete(made);
}

TEST(Z4RenderStateBlock, AFieldReadsBackWhatWasSetWithoutTouchingItsNeighbours) {
    for (int f = 0; f < eRenderStateFieldCount; ++f) {
        const auto field = static_cast<RenderStateField>(f);
        SCOPED_TRACE(f);
        const PackedStateField& layout = kRenderStateFields[f];
        const std::uint32_t widest = PackedFieldMask(layout);
        for (std::uint32_t start : {0u, 0xFFFFFFFFu}) {
            Z4RenderStateBlock block = WithWords(start, start, start);
            block.SetValue(field, widest);
            EXPECT_EQ(block.GetValue(field), widest);
            block.SetValue(field, 0);
            EXPECT_EQ(block.GetValue(field), 0u);
            block.SetValue(field, widest + 1); // too wide: the field keeps the low bits
            EXPECT_EQ(block.GetValue(field), 0u);
            for (int w = 0; w < kRenderStateWordCount; ++w) {
                const std::uint32_t outside = w == layout.mWord ? ~(widest << layout.mShift) : 0xFFFFFFFFu;
                EXPECT_EQ(block.mData[w] & outside, start & outside) << "word " << w;
            }
        }
    }
}

TEST(Z4RenderStateBlock, FieldsOutsideTheTableAreIgnored) {
    Z4RenderStateBlock block;
    block.SetValue(eRenderStateFieldCount, 7);
    block.SetValue(static_cast<RenderStateField>(-1), 7);
    EXPECT_EQ(block, Z4RenderStateBlock::GetDefault());
    EXPECT_EQ(block.GetValue(eRenderStateFieldCount), 0u);
}

TEST(Z4RenderStateBlock, AlphaBlendModesTakeTheBlendingTwinsOfNormalAlphaTestAndAdd) {
    // mode with alpha -> the mode whose states it gets; modes above 9 are ignored.
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 4},
                                         {5, 8}, {6, 6}, {7, 7}, {8, 8}, {9, 9}};
    for (const auto& [mode, twin] : cases) {
        SCOPED_TRACE(mode);
        Z4RenderStateBlock promoted;
        Z4RenderStateBlock direct;
        ASSERT_TRUE(promoted.SetBlendMode(mode, true));
        ASSERT_TRUE(direct.SetBlendMode(twin, false));
        EXPECT_EQ(promoted, direct);
    }
    Z4RenderStateBlock block;
    EXPECT_FALSE(block.SetBlendMode(10, true));
    EXPECT_FALSE(block.SetBlendMode(-1, false));
    EXPECT_EQ(block, Z4RenderStateBlock::GetDefault());
}

TEST(RenderStateLayout, TheDefaultSamplerWordIsWrapWrapFiltered) {
    EXPECT_EQ(GetPackedField(kDefaultSamplerStateWord, kSamplerStateFields[eSamplerStateAddressU]), 1u);
    EXPECT_EQ(GetPackedField(kDefaultSamplerStateWord, kSamplerStateFields[eSamplerStateAddressV]), 1u);
    EXPECT_EQ(GetPackedField(kDefaultSamplerStateWord, kSamplerStateFields[eSamplerStateFiltered]), 1u);
    const std::uint32_t clamped =
        SetPackedField(kDefaultSamplerStateWord, kSamplerStateFields[eSamplerStateAddressV], 0);
    EXPECT_EQ(GetPackedField(clamped, kSamplerStateFields[eSamplerStateAddressV]), 0u);
    EXPECT_EQ(GetPackedField(clamped, kSamplerStateFields[eSamplerStateAddressU]), 1u);
}

TEST(Z4RenderStateBlock, IsStoredAsASectionAroundItsThreeWords) {
    ObjectStreams streams;
    Z4RenderStateBlock block = WithWords(0x11223344u, 0, 0xFFFFFFFFu);
    const ObjectStreams::Written written = streams.Write(block);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    // "mData" is a fixed array: no count, and like every member of a type without flag kMetaClassNoSizeBlock it
    // sits in a size block.
    EXPECT_EQ(written.mFile.mBody, Block(LE32(0x11223344u) + LE32(0) + LE32(0xFFFFFFFFu)));
    ASSERT_EQ(written.mFile.mClasses.size(), 1u);
    EXPECT_EQ(written.mFile.mClasses[0].mHash, GetMetaClassDescription<Z4RenderStateBlock>()->mHash);

    Z4RenderStateBlock back;
    const ObjectStreams::Read read = streams.ReadBack(back, written);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mErrorFlags, 0u);
    EXPECT_EQ(back, block);
}

TEST(SArrayOfWords, IsItsWordsInOrderWithNoCount) {
    ObjectStreams streams;
    SArray<ulong32, 3> words;
    words[0] = 1;
    words[1] = 2;
    words[2] = 0x80000000u;
    using Words = SArray<ulong32, 3>;
    EXPECT_EQ(GetMetaClassDescription<Words>()->GetTypeName(), "SArray<unsignedlong,3>");
    EXPECT_EQ(streams.Write(words).mFile.mBody, LE32(1) + LE32(2) + LE32(0x80000000u));
}

TEST(Z4VertexDeclaration, IsZeroWhenNewAndStoredAsItsFlagsWord) {
    MetaClassDescription* description = GetMetaClassDescription<Z4VertexDeclaration>();
    auto* made = static_cast<Z4VertexDeclaration*>(description->New());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mStreamFlags, 0u);
    description->Delete(made);

    ObjectStreams streams;
    Z4VertexDeclaration declaration;
    declaration.mStreamFlags = 0x1F;
    const ObjectStreams::Written written = streams.Write(declaration);
    EXPECT_EQ(written.mFile.mBody, LE32(0x1F));
    Z4VertexDeclaration back;
    EXPECT_EQ(streams.ReadBack(back, written).mResult, eMetaOp_Succeed);
    EXPECT_EQ(back.mStreamFlags, 0x1Fu);
}

} // namespace
