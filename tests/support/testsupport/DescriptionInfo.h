#pragma once

#include "meta/MetaClassDescription.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// What tests compare of a type description: its member chain and its operation ids.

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

// The operation ids in installation order (the list runs from the last installed).
inline std::vector<int> OperationsOf(MetaClassDescription* description) {
    std::vector<int> ids;
    for (const MetaOperationDescription* r = description->mMetaOperationsList; r != nullptr; r = r->mpNext)
        ids.insert(ids.begin(), r->id);
    return ids;
}
