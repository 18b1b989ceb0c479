#include "meta/MetaEnum.h"

#include "core/Console.h"
#include "meta/IntrinsicTypes.h"
#include "meta/IntrinsicValue.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaConversion.h"

#include <cstring>

namespace MetaEnum {

void LinkValues(MetaMemberDescription* member, MetaEnumValue* records, const MetaEnumName* values, std::size_t count) {
    if (member == nullptr || records == nullptr || count == 0 || records[0].mpName != nullptr)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        records[i] = MetaEnumValue{values[i].mpName, 0, values[i].mValue, member->mpEnumValues};
        member->mpEnumValues = &records[i];
    }
}

const MetaEnumValue* FindName(const MetaMemberDescription* member, std::string_view name) {
    if (member == nullptr)
        return nullptr;
    for (const MetaEnumValue* v = member->mpEnumValues; v != nullptr; v = v->mpNext) {
        if (v->mpName != nullptr && std::string_view(v->mpName) == name)
            return v;
    }
    return nullptr;
}

const MetaEnumValue* FindValue(const MetaMemberDescription* member, std::int32_t value) {
    if (member == nullptr)
        return nullptr;
    for (const MetaEnumValue* v = member->mpEnumValues; v != nullptr; v = v->mpNext) {
        if (v->mValue == value)
            return v;
    }
    return nullptr;
}

MetaOpResult FromString(const MetaMemberDescription* valueMember, const char* shortName, const String& text,
                        std::int32_t& value) {
    if (const MetaEnumValue* named = FindName(valueMember, std::string_view(text.data(), text.size()))) {
        value = named->mValue;
        return eMetaOp_Succeed;
    }
    ConsoleLog(ConsoleLevel::kMessage, nullptr, "MetaOperation_FromString: %s - Enum value \"%s\" not found!\n",
               shortName, text.c_str());
    return eMetaOp_Fail;
}

MetaOpResult ToString(const MetaMemberDescription* valueMember, const char* shortName, std::int32_t value,
                      String& text) {
    if (const MetaEnumValue* named = FindValue(valueMember, value); named != nullptr && named->mpName != nullptr) {
        text = named->mpName;
        return eMetaOp_Succeed;
    }
    // "Totring" is the engine's own spelling of this line; log readers match it.
    ConsoleLog(ConsoleLevel::kMessage, nullptr, "MetaOperation_Totring: %s - Value \"%d\" not found!\n", shortName,
               static_cast<int>(value));
    return eMetaOp_Fail;
}

MetaOpResult MetaOperation_ConvertFrom(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                       void* userData) {
    auto* from = static_cast<Meta::ConvertFrom*>(userData);
    if (object == nullptr || from == nullptr || from->mpFromObject == nullptr)
        return eMetaOp_Fail;
    if (from->mpFromObjDescription == GetMetaClassDescription<int>()) {
        StoreIntrinsic<std::int32_t>(object, LoadIntrinsic<std::int32_t>(from->mpFromObject));
        return eMetaOp_Succeed;
    }
    return Meta::MetaOperation_ConvertFrom(object, description, member, userData);
}

} // namespace MetaEnum
