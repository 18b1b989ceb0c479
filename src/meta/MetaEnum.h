#pragma once

#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Names of enumerated values. Stored files hold only the 32-bit integer; the names live in the
// registry, on the member that holds the value (flag kMetaMemberEnumValues, a list of MetaEnumValue records), and
// serve text conversion and tools. Two forms use them:
// - a plain int member of some record, registered with MetaClassBuilder::EnumMember; it converts
//   to and from text as an int, its names are for tools (the lookups below);
// - an enumeration wrapper type (meta/MetaEnumWrapper.h): a struct of its own holding the value
//   in "mVal", whose text conversion goes by the names.

// One value as a builder lists it.
struct MetaEnumName {
    const char* mpName;
    std::int32_t mValue;
};

namespace MetaEnum {

// Prepends one record per listed value to the member's list, in the listed order, so the list
// runs from the last value listed to the first. records is the member's own static storage of
// count records. A registration that runs again without MetaClassDescription::FreeAll in
// between finds the records still linked and leaves them: prepending them a second time would
// link the list into itself.
void LinkValues(MetaMemberDescription* member, MetaEnumValue* records, const MetaEnumName* values, std::size_t count);

// The first record along the member's list, from the head, whose name equals the text exactly
// (same length, same bytes: case-sensitive, nothing trimmed), or whose value equals value. Null
// when none does, or for a null member.
const MetaEnumValue* FindName(const MetaMemberDescription* member, std::string_view name);
const MetaEnumValue* FindValue(const MetaMemberDescription* member, std::int32_t value);

// What wrapper operations eMetaOpFromString and eMetaOpToString do with the list of valueMember: from text, the named
// value is stored in value (1), else the console gets
//     "MetaOperation_FromString: <shortName> - Enum value "<text>" not found!"
// and value is left (0); to text, the value's name is assigned to text (1), else the console
// gets
//     "MetaOperation_Totring: <shortName> - Value "<value>" not found!"
// and text is left (0). Both lines have level 0 and no channel.
MetaOpResult FromString(const MetaMemberDescription* valueMember, const char* shortName, const String& text,
                        std::int32_t& value);
MetaOpResult ToString(const MetaMemberDescription* valueMember, const char* shortName, std::int32_t value,
                      String& text);

// Operation eMetaOpConvertFrom of every wrapper type: from an int the 32-bit value is copied; any other source
// goes to the default conversion (Meta::MetaOperation_ConvertFrom). The target is the wrapper,
// whose value lies at its start.
MetaOpResult MetaOperation_ConvertFrom(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                       void* userData);

// The last part of a qualified type name: "EnumMode" for "struct NavCam::EnumMode", "Mode" for
// "struct Mode". Messages name wrappers by it.
template <std::size_t N> constexpr MetaName<N> ShortTypeName(const MetaName<N>& typeName) {
    const std::string_view text = typeName.view();
    std::size_t start = 0;
    if (const std::size_t colons = text.rfind("::"); colons != std::string_view::npos)
        start = colons + 2;
    else if (const std::size_t space = text.rfind(' '); space != std::string_view::npos)
        start = space + 1;
    MetaName<N> result;
    for (std::size_t i = start; i < text.size(); ++i)
        result.mText[i - start] = text[i];
    return result;
}

} // namespace MetaEnum
