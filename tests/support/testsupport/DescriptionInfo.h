#pragma once

#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaEnum.h"
#include "meta/SerializedVersionInfo.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// What tests compare of a type description: its member chain, its operation ids, its stored
// layout and the named values of its members.

struct MemberInfo {
    std::string mName;
    std::string mType; // normalised
    std::uint32_t mFlags;
    bool operator==(const MemberInfo&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const MemberInfo& m) {
        return out << "{" << m.mName << ", " << m.mType << ", 0x" << std::hex << m.mFlags << std::dec << "}";
    }
};

// The chain in order, without the resolved-type flag.
inline std::vector<MemberInfo> MembersOf(MetaClassDescription* description) {
    std::vector<MemberInfo> members;
    for (MetaMemberDescription* m = description->mpFirstMember; m != nullptr; m = m->mpNextMember)
        members.push_back(
            {m->mpName, std::string(m->GetMemberType()->GetTypeName()), m->mFlags & ~kMetaMemberTypeResolved});
    return members;
}

// The member names in chain order.
inline std::vector<std::string> MemberNames(MetaClassDescription* description) {
    std::vector<std::string> names;
    for (MetaMemberDescription* m = description->mpFirstMember; m != nullptr; m = m->mpNextMember)
        names.emplace_back(m->mpName);
    return names;
}

// The operation ids in installation order (the list runs from the last installed).
inline std::vector<int> OperationsOf(MetaClassDescription* description) {
    std::vector<int> ids;
    for (const MetaOperationDescription* r = description->mMetaOperationsList; r != nullptr; r = r->mpNext)
        ids.insert(ids.begin(), r->id);
    return ids;
}

// The stored member names of a type's layout, in order.
inline std::vector<std::string> LayoutNames(MetaClassDescription* description) {
    std::vector<std::string> names;
    for (const auto& member : description->GetVersionInfo()->mMembers)
        names.emplace_back(member.mName);
    return names;
}

using EnumValues = std::vector<std::pair<std::string, int>>;

// The named values of a member from the head of its list (the last added first); empty for no
// member. A list linked into itself stops at kMaxEnumValues, so the comparison fails instead
// of the walk never ending.
constexpr std::size_t kMaxEnumValues = 1024;
inline EnumValues EnumValuesOf(const MetaMemberDescription* member) {
    EnumValues values;
    for (const MetaEnumValue* v = member != nullptr ? member->mpEnumValues : nullptr;
         v != nullptr && values.size() < kMaxEnumValues; v = v->mpNext)
        values.emplace_back(v->mpName != nullptr ? v->mpName : "(null)", v->mValue);
    return values;
}
inline EnumValues EnumValuesOf(MetaClassDescription* description, const char* member) {
    return EnumValuesOf(description->FindMember(String(member)));
}
