#pragma once

#include "containers/Map.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

// The flag index of each extra localisation (a censored or regional variant) a language database
// knows, and back. Indices run from 0 to kMaxLocalizations - 1: a LocalizeInfo keeps index i in
// its bit 8 + i.
class LocalizationRegistry {
public:
    static constexpr int kMaxLocalizations = 24;

    // The name's index, or -1.
    int IndexOf(const String& name) const;
    // The lowest index not yet used, entered in both maps; -1 when all are used. A name already
    // registered keeps its index.
    int Register(const String& name);
    // The name of the index, or the empty String.
    String GetName(int index) const;
    void Clear();

    static void RegisterMetaClass(MetaClassDescription* description);
    // eMetaOpSerialize: the two maps by the default walk. Entries read whose index lies outside 0
    // to kMaxLocalizations - 1 are dropped with one console line each, as a LocalizeInfo could
    // not hold them.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    Map<String, int> mFlagIndexMap;
    Map<int, String> mFlagIndexMapReverse;
};
META_TYPE_NAME(LocalizationRegistry, "class LocalizationRegistry");
