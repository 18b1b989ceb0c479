#include "mesh/D3DMesh.h"

#include "containers/DCArray.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string LE16(std::uint16_t value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

TEST(D3DMeshRecords, RunTimeIndicesAreListedButNotStored) {
    EXPECT_EQ(MembersOf(GetMetaClassDescription<D3DMesh::PaletteEntry>()),
              (std::vector<MemberInfo>{{"mBoneName", "Symbol", 0}, {"mSkeletonIndex", "int", 0x1}}));
    EXPECT_EQ(MembersOf(GetMetaClassDescription<D3DMesh::BoneEntry>()),
              (std::vector<MemberInfo>{{"mBoneName", "Symbol", 0},
                                       {"mSkeletonIndex", "unsignedlong", 0x1},
                                       {"mTextureIndex", "unsignedlong", 0}}));

    DCArray<D3DMesh::BoneEntry> bones;
    bones.AppendElement({Symbol("hip"), 12, 3});
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(bones);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, LE32(1) + StoredSymbol(Symbol("hip")) + LE32(3));
}

TEST(D3DMeshRecords, NestedPalettesStoreEachInnerCountAndEntries) {
    DCArray<DCArray<D3DMesh::PaletteEntry>> palettes;
    palettes.AddNewElement()->AppendElement({Symbol("hip"), 5});
    palettes.AddNewElement();
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(palettes);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, LE32(2) + LE32(1) + StoredSymbol(Symbol("hip")) + LE32(0));

    DCArray<DCArray<D3DMesh::PaletteEntry>> read;
    ASSERT_EQ(streams.ReadBack(read, written).mResult, eMetaOp_Succeed);
    ASSERT_EQ(read.GetSize(), 2);
    ASSERT_EQ(read[0].GetSize(), 1);
    EXPECT_EQ(read[0][0].mBoneName, Symbol("hip"));
    EXPECT_EQ(read[0][0].mSkeletonIndex, 0);
    EXPECT_EQ(read[1].GetSize(), 0);

    // Removing the first palette moves the second down and leaves one.
    read.RemoveElement(0);
    ASSERT_EQ(read.GetSize(), 1);
    EXPECT_EQ(read[0].GetSize(), 0);
}

TEST(D3DMeshRecords, SkinningEntryStoresItsBoneIndicesInABlockAndSetsToZeroWithoutValue) {
    DCArray<D3DMesh::SkinningEntry> skinning;
    D3DMesh::SkinningEntry entry;
    entry.mNumVerts = 40;
    entry.mBoneCount = 2;
    entry.mBoneIndex[0] = 1;
    entry.mBoneIndex[1] = 7;
    skinning.AppendElement(entry);
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(skinning);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, LE32(1) + LE32(40) + LE32(2) + Block(LE16(1) + LE16(7) + LE16(0)));

    skinning.SetElement(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(skinning[0].mNumVerts, 0u);
    EXPECT_EQ(skinning[0].mBoneCount, 0u);
    EXPECT_EQ(skinning[0].mBoneIndex[1], 0);
}

// A triangle set's strips are a DCArray<unsigned short>: its element is the plain number,
// written without a size block.
TEST(D3DMeshRecords, StripIndicesArePlainNumbersWithoutSizeBlock) {
    DCArray<unsigned short> strips;
    MetaClassDescription* element = strips.GetContainerDataClassDescription();
    ASSERT_EQ(element, GetMetaClassDescription<unsigned short>());
    EXPECT_EQ(element->mFlags & (kMetaClassNoSizeBlock | kMetaClassSetOnly4),
              kMetaClassNoSizeBlock | kMetaClassSetOnly4);
    EXPECT_TRUE(MembersOf(element).empty());
    unsigned short value = 0xBEEF;
    element->Construct(&value);
    EXPECT_EQ(value, 0);
    const unsigned short source = 513;
    element->CopyConstruct(&value, &source);
    EXPECT_EQ(value, 513);
    element->Destroy(&value);
    EXPECT_EQ(value, 513);
    void* made = element->New();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(*static_cast<unsigned short*>(made), 0);
    element->Delete(made);

    strips.AddElement(0, nullptr, &source, nullptr);
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(strips);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, LE32(1) + LE16(513));
}

} // namespace
