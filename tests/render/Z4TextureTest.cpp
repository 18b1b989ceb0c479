#include "render/Z4Texture.h"

#include "meta/Flags.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"
#include "propertyset/PropertySet.h"
#include "render/RenderStateLayout.h"
#include "render/ToolProps.h"
#include "render/Z4SamplerStateBlock.h"
#include "rendercounters/RenderCounters.h"
#include "resources/HandleBase.h"
#include "resources/HandleObjectInfo.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/DdsBuilder.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/HandleArrayChecks.h"
#include "testsupport/ObjectCacheTest.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string Bool(bool value) {
    return value ? "1" : "0";
}

// A 2 x 1 image: a half-transparent and an opaque pixel.
const std::string& Image() {
    static const std::string image = DdsBuilder::Uncompressed(2, 1, 32, {0x80112233u, 0xFF445566u}).Bytes();
    return image;
}

// A texture with every stored member set and a 2 x 1 image.
void Fill(Z4Texture& texture) {
    texture.mSamplerState.SetValue(eSamplerStateAddressU, 0);
    texture.mName = "brick.d3dtx";
    texture.mImportName = "brick.tga";
    texture.mbHasTextureData = true;
    texture.mbIsMipMapped = true;
    texture.mNumMipLevels = 3;
    texture.mD3DFormat = 894720068;
    texture.mWidth = 64;
    texture.mHeight = 32;
    texture.mWiiForceWidth = 16;
    texture.mWiiForceHeight = 8;
    texture.mbWiiForceUncompressed = true;
    texture.mType = 2;
    texture.mTextureDataFormats.mFlags = 0x11;
    texture.mTplTexutreDataSize = 100;
    texture.mTplAlphaDataSize = 50;
    texture.mJPEGTextureDataSize = 25;
    texture.mAlphaMode = Z4Texture::eTxAlphaTest;
    texture.mWiiTextureFormat = Z4Texture::eTxWiiFormatRGBA24;
    texture.mbAlphaHDR = false;
    texture.mbEncrypted = true;
    texture.mDetailMapBrightness = 0.75f;
    texture.mNormalMapFmt = 6;
    texture.mbEnablePreview = true;
    texture.mTextureData.SetData(static_cast<std::int32_t>(Image().size()), Image().data());
}

// The stored members of a texture Fill made, in chain order.
std::string FilledMembers(bool hasTextureData) {
    return Block(LE32(0x14)) +                                           // the sampler word with address U clamped
           Block(Text("brick.d3dtx")) + Block(Text("brick.tga")) + "0" + // tool properties: never written
           Bool(hasTextureData) + "1" + "0" + LE32(3) + LE32(894720068) + LE32(64) + LE32(32) + LE32(16) + LE32(8) +
           "1" + LE32(2) + LE32(0x11) + LE32(100) + LE32(50) + LE32(25) + LE32(1) + LE32(2) + "0" + "1" + F32(0.75f) +
           LE32(6);
}

TEST(Z4Texture, IsFoundByItsExtensionAndListsItsMembersInStoredOrder) {
    MetaClassDescription* description = GetMetaClassDescription<Z4Texture>();
    EXPECT_EQ(MetaClassDescription::FindByExtension("d3dtx"), description);
    EXPECT_NE(description->mFlags & kMetaClassSetOnly200000, 0u);
    EXPECT_EQ(MemberNames(description), (std::vector<std::string>{"mSamplerState",
                                                                  "mName",
                                                                  "mImportName",
                                                                  "mToolProps",
                                                                  "mbHasTextureData",
                                                                  "mbIsMipMapped",
                                                                  "mbEmbedMipMaps",
                                                                  "mNumMipLevels",
                                                                  "mD3DFormat",
                                                                  "mWidth",
                                                                  "mHeight",
                                                                  "mWiiForceWidth",
                                                                  "mWiiForceHeight",
                                                                  "mbWiiForceUncompressed",
                                                                  "mType",
                                                                  "mTextureDataFormats",
                                                                  "mTplTexutreDataSize",
                                                                  "mTplAlphaDataSize",
                                                                  "mJPEGTextureDataSize",
                                                                  "mAlphaMode",
                                                                  "mWiiTextureFormat",
                                                                  "mbAlphaHDR",
                                                                  "mbEncrypted",
                                                                  "mDetailMapBrightness",
                                                                  "mNormalMapFmt",
                                                                  "mbEnablePreview",
                                                                  "mbForcePreviewRebuild"}));
    EXPECT_EQ(EnumValuesOf(description, "mAlphaMode"),
              (std::vector<std::pair<std::string, int>>{
                  {"eTxAlphaBlend", 2}, {"eTxAlphaTest", 1}, {"eTxNoAlpha", 0}, {"eTxAlphaUnkown", -1}}));
    EXPECT_EQ(EnumValuesOf(description, "mWiiTextureFormat"),
              (std::vector<std::pair<std::string, int>>{
                  {"eTxWiiFormatRGBA24", 2}, {"eTxWiiFormatAlphaOnly", 1}, {"eTxWiiFormatDefault", 0}}));
    MetaMemberDescription* format = description->FindMember(String("mD3DFormat"));
    ASSERT_NE(format, nullptr);
    EXPECT_NE(format->mFlags & kMetaMemberEnumValues, 0u);
    EXPECT_EQ(format->mpEnumValues, nullptr);
    EXPECT_EQ(description->FindMember(String("mNormalMapFmt"))->GetMemberType()->GetTypeName(), "unsignedlong");
}

TEST(Z4Texture, IsStoredAsItsMembersThenItsImageWithoutToolProperties) {
    ObjectStreams streams;
    Z4Texture texture;
    Fill(texture);
    texture.mToolProps.mbHasProps = true;
    const ObjectStreams::Written written = streams.Write(texture);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    const std::string expected = FilledMembers(true) + LE32(static_cast<std::uint32_t>(Image().size())) + Image();
    EXPECT_EQ(written.mFile.mBody, expected);
    EXPECT_FALSE(texture.mToolProps.mbHasProps);

    Z4Texture back;
    back.mbEnablePreview = false;
    const ObjectStreams::Read read = streams.ReadBack(back, written);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mErrorFlags, 0u);
    EXPECT_EQ(read.mConsumed, expected.size());
    EXPECT_EQ(back.mSamplerState, texture.mSamplerState);
    EXPECT_EQ(back.mImportName, "brick.tga");
    EXPECT_EQ(back.mD3DFormat, 894720068);
    EXPECT_EQ(back.mAlphaMode, Z4Texture::eTxAlphaTest);
    EXPECT_EQ(back.mDetailMapBrightness, 0.75f);
    EXPECT_EQ(back.mNormalMapFmt, 6u);
    EXPECT_FALSE(back.mbEnablePreview); // not stored
    ASSERT_EQ(back.mTextureData.mDataSize, static_cast<std::int32_t>(Image().size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.mTextureData.mpData), Image().size()), Image());
    EXPECT_EQ(back.GetGridPixels(), (std::vector<std::uint32_t>{0x80112233u, 0xFF445566u}));

    // Without the flag no image follows the members, and reading drops the one held.
    texture.mbHasTextureData = false;
    const ObjectStreams::Written bare = streams.Write(texture);
    EXPECT_EQ(bare.mFile.mBody, FilledMembers(false));
    EXPECT_EQ(streams.ReadBack(back, bare).mResult, eMetaOp_Succeed);
    EXPECT_EQ(back.mTextureData.mpData, nullptr);
    EXPECT_EQ(back.GetGridWidth(), 0);
}

TEST(Z4Texture, PixelsPastTheEndOfTheDataFailTheRead) {
    ConsoleRecorder console;
    ObjectStreams streams;
    Z4Texture texture;
    Fill(texture);
    const ObjectStreams::Written written = streams.Write(texture);
    const std::string body = FilledMembers(true) + LE32(5) + std::string("\x01\x02\x03\x04", 4);
    Z4Texture back;
    console.Clear();
    const ObjectStreams::Read read = streams.ReadInto(back, body, written.mFile.mClasses);
    EXPECT_EQ(read.mResult, eMetaOp_Fail);
    EXPECT_NE(read.mErrorFlags & kMetaStreamErrorFailed, 0u);
    EXPECT_EQ(back.mTextureData.mpData, nullptr);
    ASSERT_EQ(console.Lines().size(), 1u) << testing::PrintToString(console.Lines());
    EXPECT_EQ(console.Lines()[0].text,
              "MetaStream: \"mem/in.bin\": BinaryBuffer of 5 bytes where 4 are left at offset 0x9F.");
}

TEST(Z4Texture, AnswersTheResourceOperations) {
    MetaClassDescription* description = GetMetaClassDescription<Z4Texture>();
    Z4Texture texture;
    float length = 0.0f;
    EXPECT_EQ(Meta::PerformOperation(&texture, description, nullptr, eMetaOpGetLength, &length), eMetaOp_Succeed);
    EXPECT_EQ(length, -1.0f);
    String name("wall.d3dtx");
    EXPECT_EQ(Meta::PerformOperation(&texture, description, nullptr, eMetaOpSetObjectName, &name), eMetaOp_Succeed);
    EXPECT_EQ(texture.mName, "wall.d3dtx");
    EXPECT_EQ(Meta::PerformOperation(&texture, description, nullptr, eMetaOpPlay, nullptr), eMetaOp_Succeed);
    EXPECT_EQ(texture.GetSubTexture(1.0f), nullptr);
}

TEST(Z4Texture, ReportsItsSizesToItsCacheRecordAndCopiesHoldNoVideoMemory) {
    const std::int64_t before = RenderCounters::GetVideoMemoryInUse();
    MetaClassDescription* description = GetMetaClassDescription<Z4Texture>();
    {
        Z4Texture texture;
        Fill(texture);
        texture.SetSize(3000);
        EXPECT_EQ(RenderCounters::GetVideoMemoryInUse(), before + 3000);

        const HandleBase held(HandleObjectInfo::Create(String("brick.d3dtx"), description, nullptr));
        HandleObjectInfo* record = held.GetObjectInfo();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(Meta::PerformOperation(&texture, description, nullptr, eMetaOpAddToCache, record), eMetaOp_Succeed);
        EXPECT_EQ(record->GetHeapSizeKB(), 1);
        EXPECT_EQ(record->GetVramSizeKB(), 3);

        auto* copy = static_cast<Z4Texture*>(description->New());
        ASSERT_NE(copy, nullptr);
        description->Destroy(copy);
        description->CopyConstruct(copy, &texture);
        EXPECT_EQ(copy->GetSize(), 0);
        EXPECT_EQ(copy->mImportName, "brick.tga");
        ASSERT_EQ(copy->mTextureData.mDataSize, static_cast<std::int32_t>(Image().size()));
        EXPECT_NE(copy->mTextureData.mpData, texture.mTextureData.mpData);
        description->Delete(copy);
        EXPECT_EQ(RenderCounters::GetVideoMemoryInUse(), before + 3000);
    }
    EXPECT_EQ(RenderCounters::GetVideoMemoryInUse(), before);
    HandleObjectInfo::DeleteDeadRecords();
}

TEST(Z4SamplerStateBlock, ANewBlockHoldsTheDefaultWordAndIsStoredAsIt) {
    MetaClassDescription* description = GetMetaClassDescription<Z4SamplerStateBlock>();
    auto* made = static_cast<Z4SamplerStateBlock*>(description->New());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mData, kDefaultSamplerStateWord);
    made->SetValue(eSamplerStateFiltered, 0);
    made->SetValue(eSamplerStateFieldCount, 3); // outside the table: nothing
    EXPECT_EQ(made->mData, 0x05u);
    EXPECT_EQ(made->GetValue(eSamplerStateAddressV), 1u);

    ObjectStreams streams;
    EXPECT_EQ(streams.Write(*made).mFile.mBody, LE32(0x05));
    description->Delete(made);
}

// The body of a property set with one int key, and the class table it needs.
ObjectStreams::Written StoredPropertySet(ObjectStreams& streams) {
    PropertySet set;
    set.SetKeyValue<int>(Symbol("strength"), 7, true);
    return streams.Write(set);
}

TEST(ToolProps, WritesOnlyAZeroAndLeavesNoPropertiesBehind) {
    MetaClassDescription* description = GetMetaClassDescription<ToolProps>();
    EXPECT_EQ(description->mFlags & (kMetaClassNoSizeCheck | kMetaClassNoSizeBlock),
              kMetaClassNoSizeCheck | kMetaClassNoSizeBlock);
    ObjectStreams streams;
    for (bool had : {false, true}) {
        ToolProps props;
        props.mbHasProps = had;
        EXPECT_EQ(streams.Write(props).mFile.mBody, "0");
        EXPECT_FALSE(props.mbHasProps);
    }
}

TEST(ToolProps, ReadingAOneConsumesTheFollowingPropertySet) {
    ObjectStreams streams;
    const ObjectStreams::Written set = StoredPropertySet(streams);
    ASSERT_EQ(set.mResult, eMetaOp_Succeed);
    struct Case {
        std::string marker;
        bool hasProps;
        std::uint32_t consumed;
    };
    const std::uint32_t setSize = static_cast<std::uint32_t>(set.mFile.mBody.size());
    for (const Case& c : {Case{"1", true, 1 + setSize}, Case{"0", false, 1}, Case{"2", false, 1}}) {
        SCOPED_TRACE(c.marker);
        ToolProps props;
        props.mbHasProps = !c.hasProps;
        const ObjectStreams::Read read =
            streams.ReadInto(props, c.marker + set.mFile.mBody + "tail", set.mFile.mClasses);
        EXPECT_EQ(read.mResult, eMetaOp_Succeed);
        EXPECT_EQ(read.mErrorFlags, 0u);
        EXPECT_EQ(props.mbHasProps, c.hasProps);
        EXPECT_EQ(read.mConsumed, c.consumed);
    }
}

TEST(ToolProps, AMarkerOrPropertySetCutShortAnswersFailure) {
    ObjectStreams streams;
    const ObjectStreams::Written set = StoredPropertySet(streams);
    ASSERT_EQ(set.mResult, eMetaOp_Succeed);
    for (const std::string& body : {std::string(), "1" + set.mFile.mBody.substr(0, 6)}) {
        SCOPED_TRACE(body.size());
        ToolProps props;
        const ObjectStreams::Read read = streams.ReadInto(props, body, set.mFile.mClasses);
        EXPECT_EQ(read.mResult, eMetaOp_Fail);
        EXPECT_EQ(read.mErrorFlags, kMetaStreamErrorFailed);
    }
}

TEST(ToolProps, ATextureWrittenWithPropertiesLoadsWithThePropertiesSkipped) {
    ObjectStreams streams;
    const ObjectStreams::Written set = StoredPropertySet(streams);
    Z4Texture texture;
    Fill(texture);
    texture.mbHasTextureData = false;
    const ObjectStreams::Written written = streams.Write(texture);
    std::string body = written.mFile.mBody;
    const std::size_t at =
        Block(LE32(0x14)).size() + Block(Text("brick.d3dtx")).size() + Block(Text("brick.tga")).size();
    ASSERT_EQ(body[at], '0');
    body.replace(at, 1, "1" + set.mFile.mBody);
    std::vector<StreamClass> classes = written.mFile.mClasses;
    classes.insert(classes.end(), set.mFile.mClasses.begin(), set.mFile.mClasses.end());

    Z4Texture back;
    const ObjectStreams::Read read = streams.ReadInto(back, body, classes);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mErrorFlags, 0u);
    EXPECT_EQ(read.mConsumed, body.size());
    EXPECT_TRUE(back.mToolProps.mbHasProps);
    EXPECT_EQ(back.mNormalMapFmt, 6u);
}

} // namespace

namespace {

using TextureHandleTest = ObjectCacheTest;

} // namespace

TEST_F(TextureHandleTest, ArraysOfTextureHandlesStoreEachResourceName) {
    ExpectHandleArrayOf<Z4Texture>("Z4Texture", "wall.d3dtx", "floor.d3dtx");
}

TEST_F(TextureHandleTest, AVersion0PropGroupOfD3DTextureHandlesReadsAsZ4TextureHandles) {
    GetMetaClassDescription<Handle<Z4Texture>>();
    const std::string keys = LE32(1) + Text("Handle<D3DTexture>") + LE32(1) + Text("Diffuse Map") + Text("Brick.d3dtx");
    // A prop file of version 0 and no flags or parents, then the one group.
    ObjectStreams streams;
    PropertySet set;
    const ObjectStreams::Read read = streams.ReadInto(
        set, LE32(0) + LE32(0) + Block(LE32(0)) + Block(keys),
        {CurrentClass(GetMetaClassDescription<PropertySet>()), CurrentClass(GetMetaClassDescription<Flags>())},
        "in.prop");
    ASSERT_EQ(read.mErrorFlags, 0u);
    EXPECT_EQ(set.mPropVersion, 0);
    const Symbol key("diffuse map");
    ASSERT_EQ(set.GetKeyType(key), GetMetaClassDescription<Handle<Z4Texture>>());
    EXPECT_EQ(set.GetKeyValuePtr<Handle<Z4Texture>>(key, false)->GetObjectName(), "brick.d3dtx");
    EXPECT_EQ(MetaClassDescription::FindByExtension("d3dtx"), GetMetaClassDescription<Z4Texture>());
}
