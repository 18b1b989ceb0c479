#include "animation/PhonemeKey.h"

#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"

#include <cstring>

namespace {

constexpr std::size_t kMaxNameLength = 255;

bool IsSpace(char c) {
    return c != '\0' && std::strchr(" \t\n\v\f\r", c) != nullptr;
}

} // namespace

const PhonemeKey& PhonemeKey::GetDefault() {
    static const PhonemeKey sDefault{DefaultTag{}};
    return sDefault;
}

bool PhonemeKey::FromString(const String& text) {
    const char* position = text.c_str();
    while (IsSpace(*position))
        ++position;
    const char* name = position;
    while (*position != '\0' && !IsSpace(*position) && static_cast<std::size_t>(position - name) < kMaxNameLength)
        ++position;
    const std::size_t nameLength = static_cast<std::size_t>(position - name);
    if (nameLength == 0)
        return false;
    float numbers[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (float& number : numbers) {
        const char* end = nullptr;
        const double value = String::ParseFloat(position, &end);
        if (end == position)
            break;
        number = static_cast<float>(value);
        position = end;
    }
    mPhoneme = Symbol(String(name, nameLength));
    mFadeInTime = numbers[0];
    mHoldTime = numbers[1];
    mFadeOutTime = numbers[2];
    mTargetContribution = numbers[3];
    return true;
}

void PhonemeKey::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<PhonemeKey> b(description);
    b.Member<&PhonemeKey::mPhoneme>("mPhoneme");
    b.Member<&PhonemeKey::mFadeInTime>("mFadeInTime");
    b.Member<&PhonemeKey::mHoldTime>("mHoldTime");
    b.Member<&PhonemeKey::mFadeOutTime>("mFadeOutTime");
    b.Member<&PhonemeKey::mTargetContribution>("mTargetContribution");
    b.Operation<eMetaOpToString>(&MetaOperation_ToString);
    b.Operation<eMetaOpSerialize>(&Meta::MetaOperation_Serialize);
    b.Operation<eMetaOpFromString>(&MetaOperation_FromString);
    b.Operation<eMetaOpEquivalence>(&MetaOperation_Equivalence);
}

MetaOpResult PhonemeKey::MetaOperation_FromString(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                  void* userData) {
    if (object == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    return static_cast<PhonemeKey*>(object)->FromString(*static_cast<const String*>(userData)) ? eMetaOp_Succeed
                                                                                               : eMetaOp_Fail;
}

MetaOpResult PhonemeKey::MetaOperation_ToString(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return eMetaOp_Fail;
}

MetaOpResult PhonemeKey::MetaOperation_Equivalence(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                   void* userData) {
    auto* equivalence = static_cast<Meta::Equivalence*>(userData);
    if (object == nullptr || equivalence == nullptr || equivalence->mpOther == nullptr)
        return eMetaOp_Fail;
    equivalence->mbEqual =
        *static_cast<const PhonemeKey*>(object) == *static_cast<const PhonemeKey*>(equivalence->mpOther);
    return eMetaOp_Succeed;
}
