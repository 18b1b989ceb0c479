#include "meta/MetaConversion.h"

#include "core/String.h"
#include "core/Symbol.h"
#include "meta/DebugString.h"
#include "meta/EnumBase.h"
#include "meta/Flags.h"
#include "meta/IntrinsicValue.h"
#include "meta/Long32.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaHooks.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

// Copies the source's 32 bits into the target when the source is of type S.
template <class S> bool CopyWordFrom(void* target, const Meta::ConvertFrom& from) {
    if (from.mpFromObjDescription != GetMetaClassDescription<S>())
        return false;
    std::memcpy(target, from.mpFromObject, 4);
    return true;
}

} // namespace

namespace Meta {

MetaOpResult MetaOperation_ConvertFrom(void* object, MetaClassDescription* description, MetaMemberDescription*,
                                       void* userData) {
    auto* from = static_cast<ConvertFrom*>(userData);
    if (object == nullptr || description == nullptr || from == nullptr || from->mpFromObject == nullptr ||
        from->mpFromObjDescription == nullptr)
        return eMetaOp_Fail;
    MetaClassDescription* source = from->mpFromObjDescription;

    // Containers; when only one side is one, the steps below decide.
    if (const auto convertContainer = GetMetaHooks().mpConvertContainer) {
        const MetaOpResult result = convertContainer(object, description, from->mpFromObject, source);
        if (result != eMetaOp_NotHandled)
            return result;
    }

    if (description == GetMetaClassDescription<int>()) {
        // A wrapper keeps its value in the int at its EnumBase's address. The size check keeps
        // a bare EnumBase (one byte) or a malformed wrapper from being read past its end.
        void* base = source->CastToBaseClass(from->mpFromObject, GetMetaClassDescription<EnumBase>());
        if (base != nullptr) {
            const std::uintptr_t offset =
                reinterpret_cast<std::uintptr_t>(base) - reinterpret_cast<std::uintptr_t>(from->mpFromObject);
            if (offset > source->mClassSize || source->mClassSize - offset < sizeof(std::int32_t))
                return eMetaOp_Fail;
            StoreIntrinsic<int>(object, LoadIntrinsic<int>(base));
            return eMetaOp_Succeed;
        }
    }

    if (description == GetMetaClassDescription<short>() && source == GetMetaClassDescription<int>()) {
        StoreIntrinsic<short>(object, static_cast<short>(LoadIntrinsic<int>(from->mpFromObject)));
        return eMetaOp_Succeed;
    }
    return eMetaOp_Fail;
}

} // namespace Meta

namespace Intrinsic {

template <class T>
MetaOpResult MetaOperation_ConvertFrom(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                       void* userData) {
    auto* from = static_cast<Meta::ConvertFrom*>(userData);
    if (object == nullptr || from == nullptr || from->mpFromObject == nullptr)
        return eMetaOp_Fail;
    bool converted = false;
    if constexpr (std::is_same_v<T, ulong32>) {
        converted = CopyWordFrom<int>(object, *from);
    } else if constexpr (std::is_same_v<T, int>) {
        converted = CopyWordFrom<Flags>(object, *from) || CopyWordFrom<unsigned int>(object, *from);
    } else if constexpr (std::is_same_v<T, Flags>) {
        converted = CopyWordFrom<int>(object, *from);
    } else if constexpr (std::is_same_v<T, String>) {
        return eMetaOp_Fail;
    } else if constexpr (std::is_same_v<T, DebugString>) {
        if (from->mpFromObjDescription == GetMetaClassDescription<String>()) {
            *static_cast<DebugString*>(object) = *static_cast<const String*>(from->mpFromObject);
            converted = true;
        }
    } else {
        static_assert(std::is_same_v<T, Symbol>);
        if (from->mpFromObjDescription == GetMetaClassDescription<String>()) {
            *static_cast<Symbol*>(object) = Symbol(*static_cast<const String*>(from->mpFromObject));
            converted = true;
        }
    }
    if (converted)
        return eMetaOp_Succeed;
    return Meta::MetaOperation_ConvertFrom(object, description, member, userData);
}

#define QF_CONVERT_FROM(T)                                                                                             \
    template MetaOpResult MetaOperation_ConvertFrom<T>(void*, MetaClassDescription*, MetaMemberDescription*, void*)
QF_CONVERT_FROM(ulong32);
QF_CONVERT_FROM(int);
QF_CONVERT_FROM(Flags);
QF_CONVERT_FROM(String);
QF_CONVERT_FROM(DebugString);
QF_CONVERT_FROM(Symbol);
#undef QF_CONVERT_FROM

} // namespace Intrinsic
