#pragma once

#include "core/StdAllocator.h"
#include "core/String.h"
#include "meta/MetaName.h"

#include <cstdint>
#include <vector>

class MetaClassDescription;

// The serialised layout of one type: its hash, size and blocked flag, one record per stored
// member in chain order, and the layout's version CRC, which meta streams store per type. Built
// from a description (MetaClassDescription::GetVersionInfo) or read back from a version file.
// A value type.
class SerializedVersionInfo {
public:
    struct MemberDesc {
        String mName;
        std::uint64_t mTypeSymbolCrc = 0;
        // Written inside a size block: neither the member nor its type carries flag 0x2.
        bool mbBlocked = false;
        std::uint32_t mSize = 0;
        std::uint32_t mVersionCrc = 0;
    };

    static void RegisterMetaClass(MetaClassDescription* description);

    // A record on the engine heap, or null when the heap gives no block; freed by Delete.
    static SerializedVersionInfo* New();
    static void Delete(SerializedVersionInfo* record); // null is allowed

    String mFileName; // the version file it came from; empty when built from a description
    std::uint64_t mTypeSymbolCrc = 0;
    std::uint32_t mVersionCrc = 0;
    std::uint32_t mSize = 0;
    bool mbBlocked = false;
    std::vector<MemberDesc, StdAllocator<MemberDesc>> mMembers;
};

META_TYPE_NAME(SerializedVersionInfo, "class SerializedVersionInfo");
