#pragma once

#include "core/String.h"
#include "core/Symbol.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

// One phoneme of lip sync: which phoneme, its fade-in, hold and fade-out times and the
// contribution it reaches. A new key is the default key: "Neutral", times 0, contribution 1.
//
// Description "class PhonemeKey": members "mPhoneme" (Symbol), "mFadeInTime", "mHoldTime",
// "mFadeOutTime", "mTargetContribution" (float), no flags; operations 23 (fails: a key has no
// text form), 20 (the default member walk), 10 and 9.
class PhonemeKey {
public:
    PhonemeKey() : PhonemeKey(GetDefault()) {}
    PhonemeKey(const PhonemeKey&) = default;
    PhonemeKey& operator=(const PhonemeKey&) = default;

    // The key every new key copies.
    static const PhonemeKey& GetDefault();

    bool operator==(const PhonemeKey&) const = default;

    // Reads "name [fade-in [hold [fade-out [contribution]]]]" as the C library reads
    // "%255s %f %f %f %f": the name is the first run of up to 255 characters that are not white
    // space, and the numbers missing after it are 0, 0, 0 and 1. False, with the key unchanged,
    // when the text holds no name.
    bool FromString(const String& text);

    static void RegisterMetaClass(MetaClassDescription* description);

    // 10 (the source String): FromString; 0 when it fails.
    static MetaOpResult MetaOperation_FromString(void* object, MetaClassDescription* description,
                                                 MetaMemberDescription* member, void* userData);
    // 23: 0, writing nothing.
    static MetaOpResult MetaOperation_ToString(void* object, MetaClassDescription* description,
                                               MetaMemberDescription* member, void* userData);
    // 9 (Meta::Equivalence): equal when the phonemes and all four numbers are equal.
    static MetaOpResult MetaOperation_Equivalence(void* object, MetaClassDescription* description,
                                                  MetaMemberDescription* member, void* userData);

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
