#include "render/RenderPostEffects.h"

RenderPostEffects& RenderPostEffects::Get() {
    static RenderPostEffects sEffects;
    return sEffects;
}

RenderColorGrade RenderPostEffects::Grade(bool levels, bool tint) const {
    RenderColorGrade grade;
    if (levels) {
        grade.mbLevels = true;
        grade.mBlack = mLevelsBlack;
        grade.mWhite = mLevelsWhite;
        grade.mIntensity = mLevelsIntensity;
        grade.mSaturation[0] = mLevelsSaturationR;
        grade.mSaturation[1] = mLevelsSaturationG;
        grade.mSaturation[2] = mLevelsSaturationB;
        grade.mSaturation[3] = mLevelsSaturationRGB;
    }
    if (tint) {
        grade.mbTint = true;
        grade.mTint[0] = mTintColor.r;
        grade.mTint[1] = mTintColor.g;
        grade.mTint[2] = mTintColor.b;
        grade.mTintOpacity = mTintOpacity;
    }
    return grade;
}
