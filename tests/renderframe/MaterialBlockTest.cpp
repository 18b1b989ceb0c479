#include "renderframe/Z4EffectInterfaces.h"

#include <gtest/gtest.h>

namespace {

// Text and screen quads set only the diffuse colour of a new block before hashing it, so every
// other field must have a value of its own.
TEST(MaterialBlock, ANewBlockHasBlackColoursTheZeroPivotAndNoHash) {
    const Z4EffectMaterialInterface block;
    const Color black(0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(block.mParameterHash, 0u);
    EXPECT_EQ(block.mSpecularColor, black);
    EXPECT_EQ(block.mDiffuseColor, black);
    EXPECT_EQ(block.mSilhouetteColor, black);
    EXPECT_EQ(block.mFogColor, black);
    EXPECT_EQ(block.mToonMaterialColor, black);
    EXPECT_EQ(block.mPivotPoint, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(block.mbFog);
    for (float value : {block.mSpecularExponent, block.mSpecularIntensity, block.mReflectivity, block.mBumpDepth,
                        block.mShadowIntensity, block.mGlowIntensity, block.mSilhouetteSize, block.mMinFogDistance,
                        block.mMaxFogDistance, block.mSpecularOnAlpha, block.mUseSphericalNormals})
        EXPECT_EQ(value, 0.0f);
}

} // namespace
