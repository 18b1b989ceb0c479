#include "render/Z4EffectBinary.h"

#include "meta/MetaClassDescription_Typed.h"
#include "render/RenderHooks.h"
#include "render/Z4Texture.h"
#include "resources/HandleBase.h"
#include "resources/HandleObjectInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// An effect of one Direct3D form with one technique of one pass of 10 + 6 program bytes.
void Fill(Z4EffectBinary& effect) {
    effect.mEffectType = 34;
    Z4EffectBinaryDataHlsl_D3D* data = effect.mEffectData.AddNewElement();
    Z4EffectBinaryDataCg::Pass* pass = data->mTechniques.AddNewElement()->mPasses.AddNewElement();
    pass->mVertexProgram.SetData(10, "vertexprog");
    pass->mFragmentProgram.SetData(6, "pixels");
}

TEST(Z4EffectBinary, IsARegisteredResourceFoundByItsExtension) {
    RegisterRenderTypes();
    MetaClassDescription* description = GetMetaClassDescription<Z4EffectBinary>();
    EXPECT_EQ(MetaClassDescription::FindByExtension("z4fxb"), description);
    EXPECT_NE(description->mFlags & kMetaClassSetOnly200000, 0u);
    EXPECT_EQ(MetaClassDescription::FindByExtension("d3dtx"), GetMetaClassDescription<Z4Texture>());
}

TEST(Z4EffectBinary, KeepsItsTypeAndCompiledFormsThroughItsStoredForm) {
    Z4EffectBinary effect;
    Fill(effect);
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(effect);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    Z4EffectBinary back;
    const ObjectStreams::Read read = streams.ReadBack(back, written);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mErrorFlags, 0u);
    EXPECT_EQ(back.mEffectType, 34);
    ASSERT_NE(back.GetEffectData(Z4EffectBinaryDataHlsl_D3D::kPlatform), nullptr);
    EXPECT_EQ(back.GetEffectData(3), nullptr);
    const Z4EffectBinaryDataCg::Pass& pass = back.GetEffectData(2)->mTechniques[0].mPasses[0];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pass.mVertexProgram.mpData), 10), "vertexprog");
    EXPECT_EQ(back.GetProgramBytes(), 16u);
}

TEST(Z4EffectBinary, ReportsItsProgramsAndVideoMemoryToItsCacheRecord) {
    MetaClassDescription* description = GetMetaClassDescription<Z4EffectBinary>();
    Z4EffectBinary effect;
    Fill(effect);
    effect.mEffectData[0].mTechniques[0].mPasses[0].mVertexProgram.SetData(2000, nullptr);
    effect.SetSize(5000);
    {
        const HandleBase held(HandleObjectInfo::Create(String("glow.z4fxb"), description, nullptr));
        HandleObjectInfo* record = held.GetObjectInfo();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(Meta::PerformOperation(&effect, description, nullptr, eMetaOpAddToCache, record), eMetaOp_Succeed);
        EXPECT_EQ(record->GetHeapSizeKB(), 3); // 256 + 2006 bytes
        EXPECT_EQ(record->GetVramSizeKB(), 5);
    }
    HandleObjectInfo::DeleteDeadRecords();
}

} // namespace
