#pragma once

#include "core/Symbol.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

// One phoneme of lip sync: which phoneme, its fade-in, hold and fade-out times and the
// contribution it reaches. A new key is the default key: "Neutral", times 0, contribution 1.
//
// Description "class PhonemeKey": members "mPhoneme" (Symbol), "mFadeInTime", "mHoldTime",
// "mFadeOutTime", "mTargetContribution" (float), no flags.
class PhonemeKey {
public:
    PhonemeKey() : PhonemeKey(GetDefault()) {}
    PhonemeKey(const PhonemeKey&) = default;
    PhonemeKey& operator=(const PhonemeKey&) = default;

    // The key every new key copies.
    static const PhonemeKey& GetDefault();

    bool operator==(const PhonemeKey&) const = default;

    static void RegisterMetaClass(MetaClassDescription* description);

    Symbol mPhoneme;
    float mFadeInTime = 0.0f;
    float mHoldTime = 0.0f;
    float mFadeOutTime = 0.0f;
    float mTargetContribution = 1.0f;

private:
    struct DefaultTag {};
    explicit PhonemeKey(DefaultTag) : mPhoneme("Neutral") {}
};
META_TYPE_NAME(PhonemeKey, "class PhonemeKey");
