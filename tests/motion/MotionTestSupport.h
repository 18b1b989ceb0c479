#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaOperation.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// A registered member as the tests compare it: name, normalised type name, flags.
struct MemberInfo {
    std::string mName;
    std::string mType;
    std::uint32_t mFlags;
    bool operator==(const MemberInfo&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const MemberInfo& m) {
        return out << "{" << m.mName << ", " << m.mType << ", 0x" << std::hex << m.mFlags << std::dec << "}";
    }
};

inline std::vector<MemberInfo> Members(MetaClassDescription* description) {
    std::vector<MemberInfo> members;
    for (MetaMemberDescription* m = description->mpFirstMember; m != nullptr; m = m->mpNextMember)
        members.push_back(
            {m->mpName, std::string(m->GetMemberType()->GetTypeName()), m->mFlags & ~kMetaMemberTypeResolved});
    return members;
}

// The operation ids in the order they were installed (the list runs the other way).
inline std::vector<int> Operations(MetaClassDescription* description) {
    std::vector<int> ids;
    for (const MetaOperationDescription* r = description->mMetaOperationsList; r != nullptr; r = r->mpNext)
        ids.insert(ids.begin(), r->id);
    return ids;
}
