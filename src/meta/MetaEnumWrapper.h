#pragma once

#include "core/String.h"
#include "meta/EnumBase.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaEnum.h"
#include "meta/MetaName.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// An enumeration wrapper is a type of its own for one enumerated value, so that members declared
// with it convert to and from text by name:
//
//   class NavCam {
//   public:
//       struct EnumMode : EnumBase {
//           static void RegisterMetaClass(MetaClassDescription* description) {
//               MetaEnumWrapper<EnumMode>::Register(description, {{"eNone", 1}, {"eLookAt", 2}});
//           }
//           int mVal = 0;
//       };
//   };
//   META_TYPE_NAME(NavCam::EnumMode, "struct NavCam::EnumMode");
//
// Its description is flagged kMetaClassEnumWrapper | kMetaClassSetOnly8, its members are "mVal" (int, flag
// kMetaMemberEnumValues, the names) and "Baseclass_EnumBase" (flag kMetaMemberBaseClass; EnumBase stores nothing), and
// it has operations eMetaOpConvertFrom, eMetaOpFromString and eMetaOpToString. It carries no flag
// kMetaClassNoSizeBlock, so a member of a wrapper type is stored as a size block around the 4-byte value. Messages name
// the wrapper by the last part of its type name ("EnumMode").
template <class W> class MetaEnumWrapper {
public:
    // The registration runs once per description initialisation (the getter's flag test); see
    // MetaEnum::LinkValues for what a second run does.
    template <std::size_t N> static void Register(MetaClassDescription* description, const MetaEnumName (&values)[N]) {
        static_assert(std::is_base_of_v<EnumBase, W>, "a wrapper derives from EnumBase");
        static_assert(sizeof(W) == sizeof(std::int32_t) && std::is_same_v<decltype(W::mVal), int>,
                      "a wrapper is its int mVal alone");
        MetaClassBuilder<W> b(description);
        b.Flags(kMetaClassEnumWrapper | kMetaClassSetOnly8);
        b.template Operation<eMetaOpConvertFrom>(&MetaEnum::MetaOperation_ConvertFrom);
        b.template Operation<eMetaOpFromString>(&MetaOperation_FromString);
        b.template Operation<eMetaOpToString>(&MetaOperation_ToString);
        b.template EnumMember<&W::mVal>("mVal", values);
        b.template BaseClass<EnumBase>();
    }

    // Operation eMetaOpFromString (user data: the source String): the first value named exactly by the text.
    static MetaOpResult MetaOperation_FromString(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                 void* userData) {
        if (object == nullptr || userData == nullptr)
            return eMetaOp_Fail;
        return MetaEnum::FromString(ValueMember(), kShortName.c_str(), *static_cast<const String*>(userData),
                                    static_cast<W*>(object)->mVal);
    }

    // Operation eMetaOpToString (user data: the out String): the name of the first record with the value.
    static MetaOpResult MetaOperation_ToString(void* object, MetaClassDescription*, MetaMemberDescription*,
                                               void* userData) {
        if (object == nullptr || userData == nullptr)
            return eMetaOp_Fail;
        return MetaEnum::ToString(ValueMember(), kShortName.c_str(), static_cast<const W*>(object)->mVal,
                                  *static_cast<String*>(userData));
    }

    static constexpr auto kShortName = MetaEnum::ShortTypeName(MetaTypeName<W>::kName);

private:
    // "mVal", the description's first member.
    static const MetaMemberDescription* ValueMember() { return GetMetaClassDescription<W>()->mpFirstMember; }
};
