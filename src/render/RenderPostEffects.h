#pragma once

#include "core/math/Color.h"
#include "platform/RenderBackend.h"

// The post-effect values the scene being drawn hands to the renderer before it collects its
// draw items: the 2-D shadow intensities, the tint, the levels and the cartoon switch. The
// last scene drawn wins. Main thread only.
struct RenderPostEffects {
    float m2DShadowBIntensity = 0.0f;
    float m2DShadowCIntensity = 0.0f;
    Color mTintColor;
    float mTintOpacity = 0.0f;
    float mLevelsBlack = 0.0f;
    float mLevelsWhite = 0.0f;
    float mLevelsIntensity = 0.0f;
    float mLevelsSaturationR = 0.0f;
    float mLevelsSaturationG = 0.0f;
    float mLevelsSaturationB = 0.0f;
    float mLevelsSaturationRGB = 0.0f;
    bool mbCartoon = false;

    // The colour grade of these values: the levels and the tint where asked for.
    RenderColorGrade Grade(bool levels, bool tint) const;

    static RenderPostEffects& Get();
};
