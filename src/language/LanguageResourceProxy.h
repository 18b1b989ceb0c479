#pragma once

#include "containers/Ptr.h"
#include "core/String.h"
#include "language/LanguageDatabase.h"
#include "language/LanguageResource.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "resources/Handle.h"

#include <cstdint>

// A classic dialog element's reference to a line of the game language database (the older
// system) by its record id, with a cached copy of the record's prefix, text, sharing switches
// and flags. Only mLangID is stored; reading or writing refills the cache from the game
// database. Holds nothing of the database between calls. Main thread only; log lines have no
// channel.
class LanguageResourceProxy {
public:
    static constexpr std::int32_t kNoRecord = -1;
    static constexpr std::uint32_t kStatusUnlinked = 0x2;

    // The record's values as last read.
    struct ModRes {
        void Clear() { *this = ModRes(); }

        String mPrefix;
        String mText;
        bool mbShared = false;
        bool mbAllowSharing = false;
        bool mbNoAnim = false;
        Flags mFlags;
    };

    LanguageResourceProxy() = default;
    // The id and the cache; the status word starts at 0.
    LanguageResourceProxy(const LanguageResourceProxy& other) : mLangID(other.mLangID), mCache(other.mCache) {}
    // The id and the cache; the status word stays.
    LanguageResourceProxy& operator=(const LanguageResourceProxy& other) {
        mLangID = other.mLangID;
        mCache = other.mCache;
        return *this;
    }

    // Fills the cache from database, or from the game database when that one cannot be had;
    // without either, one console line and the cache stays. An absent record leaves the cache.
    void Initialize(Handle<LanguageDatabase> database);
    // Fills the cache from the game database; an absent record clears it.
    void RefreshFromDB();
    // The record of mLangID in the game database, or null (silently).
    Ptr<LanguageResource> GetLanguageResource() const;
    bool IsValid() const { return GetLanguageResource() != nullptr; }
    // Whether the game database holds a record under mLangID.
    bool HasRecord() const { return IsValid(); }
    // Keeps the values last read and stops referring to the database (mLangID kNoRecord).
    void Unlink();

    const String& GetPrefix(bool refresh);
    const String& GetText(bool refresh);
    // Refreshes first.
    bool GetShared();
    const Flags& GetFlags();
    const ModRes& GetCache() const { return mCache; }

    static void RegisterMetaClass(MetaClassDescription* description);
    // Operation eMetaOpSerialize: the walk (mLangID), then Initialize from the game database, reading
    // or writing. Answers what the walk answered.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    std::int32_t mLangID = kNoRecord;
    std::uint32_t mStatus = 0;

private:
    // The database to read: the given one when it loads, else the game database; null when
    // neither loads.
    static LanguageDatabase* OpenDatabase(const Handle<LanguageDatabase>& database);
    void Fill(const LanguageResource& record);

    ModRes mCache;
};
META_TYPE_NAME(LanguageResourceProxy, "class LanguageResourceProxy");
