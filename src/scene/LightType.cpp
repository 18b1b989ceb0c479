#include "scene/LightType.h"

#include "core/String.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

#include <iterator>

namespace {

// Indexed by kind.
constexpr const char* kLightTypeNames[] = {
    "Directional", "Point Light", "Local Ambient Light", "Directional casting shadows", "Point casting shadows",
};

} // namespace

void LightType::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<LightType> b(description);
    b.Member<&LightType::mLightType>("mLightType");
    b.Operation<eMetaOpReserved4>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpReserved34>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpFromString>(&MetaOperation_FromString);
}

MetaOpResult LightType::MetaOperation_FromString(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                 void* userData) {
    auto* type = static_cast<LightType*>(object);
    const auto* text = static_cast<const String*>(userData);
    if (type == nullptr || text == nullptr)
        return eMetaOp_Fail;
    for (int kind = 0; kind < static_cast<int>(std::size(kLightTypeNames)); ++kind) {
        if (*text == kLightTypeNames[kind]) {
            type->mLightType = kind;
            return eMetaOp_Succeed;
        }
    }
    return eMetaOp_Fail;
}
