#pragma once

#include "core/String.h"
#include "core/memory/StdAllocator.h"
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
        // Written inside a size block: neither the member nor its type carries flag kMetaMemberNoSizeBlock /
        // kMetaClassNoSizeBlock.
        bool mbBlocked = false;
        std::uint32_t mSize = 0;
        std::uint32_t mVersionCrc = 0;
    };

    static void RegisterMetaClass(MetaClassDescription* description);

    // A record on the engine heap, or null when the heap gives no block; freed by Delete.
    static SerializedVersionInfo* New();
    static void Delete(SerializedVersionInfo* record); // null is allowed

    // Version files: the layout a type had under an older version CRC, one small meta stream
    // per type and CRC, looked for in the mounted directories by name.

    // "Name(crc).vers": the type's normalised name (or, with useCompilerName, the name as stored
    // files spell it) and the CRC in base 36, lower case, without padding; every
    // "class " removed and ':', '"', '<', '>', ' ', '*', '?' made '_'. Empty when no registered
    // type has the hash.
    static String GetFileName(std::uint32_t hashLow, std::uint32_t hashHigh, std::uint32_t versionCrc,
                              bool useCompilerName);
    // The layout read from the pair's version file (the normalised name, else the compiler's),
    // cached for the rest of the run; the record belongs to the cache. Null, and tried again on
    // the next request, when the file cannot be opened or is damaged (a console line says why).
    static SerializedVersionInfo* Retrieve(std::uint32_t hashLow, std::uint32_t hashHigh, std::uint32_t versionCrc);
    // Forgets every layout read so far; records from Retrieve become invalid. For tests and
    // tools that change version files while running.
    static void ClearCache();
    // Writes this layout's version file (format 1, GetFileName with the normalised name) into the
    // "Meta" folder of the tool directory, unless a mounted directory already holds a file of
    // that name. False when it writes nothing; a file that cannot be opened or written is
    // reported on the console.
    bool Save() const;

    String mFileName; // the version file it came from; empty when built from a description
    std::uint64_t mTypeSymbolCrc = 0;
    std::uint32_t mVersionCrc = 0;
    std::uint32_t mSize = 0;
    bool mbBlocked = false;
    std::vector<MemberDesc, StdAllocator<MemberDesc>> mMembers;
};

META_TYPE_NAME(SerializedVersionInfo, "class SerializedVersionInfo");
