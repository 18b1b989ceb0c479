#pragma once

#include "chore/AnimOrChore.h"
#include "containers/Map.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

#include <cstdint>
#include <functional>

// The lip-sync table of a voice: for each phoneme (by Symbol) the animation or chore that shapes
// the mouth and its priority. The resource of "ptable" files. What lip sync does with it comes
// with the acting layer.
//
// Copies copy the name and every entry.
class PhonemeTable {
public:
    struct PhonemeEntry {
        static void RegisterMetaClass(MetaClassDescription* description);

        AnimOrChore mAnimation;
        std::int32_t mRelativePriority = 0;
    };
    using EntryMap = Map<Symbol, PhonemeEntry, std::less<Symbol>>;

    static void RegisterMetaClass(MetaClassDescription* description);

    // 22 (user data: the resource name, String). 1.
    static MetaOpResult MetaOperation_SetObjectName(void* object, MetaClassDescription* description,
                                                    MetaMemberDescription* member, void* userData);

    String mName;
    EntryMap mAnimations;
};
META_TYPE_NAME(PhonemeTable, "class PhonemeTable");
META_TYPE_NAME(PhonemeTable::PhonemeEntry, "struct PhonemeTable::PhonemeEntry");
