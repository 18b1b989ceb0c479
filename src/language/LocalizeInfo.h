#pragma once

#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

#include <cstdint>

// For which language and which extra localisations a line is written: the low byte is the
// language index (0: none), bit 8 + i the localisation with registry index i (24 at most).
struct LocalizeInfo {
    static void RegisterMetaClass(MetaClassDescription* description);

    int GetLanguageIndex() const { return static_cast<int>(mFlags.mFlags & 0xFF); }
    bool operator==(const LocalizeInfo&) const = default;

    Flags mFlags;
};
META_TYPE_NAME(LocalizeInfo, "struct LocalizeInfo");
