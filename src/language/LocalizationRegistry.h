#pragma once

#include "containers/Map.h"
#include "containers/Set.h"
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
    int GetFlagIndex(const String& name) const;
    bool HasFlag(const String& name) const { return GetFlagIndex(name) >= 0; }
    // The name of the index, or the shared empty String.
    const String& GetFlagName(int index) const;
    // The lowest index neither map uses, entered in both; -1 (nothing changed) when all are
    // used. A name already registered keeps its index, so the maps stay in step.
    int AddFlag(const String& name);
    // Registers, in the set's order, each name not yet registered; *added (when given) tells
    // whether one was. False when any could not be.
    bool AddFlags(const Set<String>& names, bool* added);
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
