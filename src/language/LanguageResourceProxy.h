#pragma once

#include "animation/Animation.h"
#include "containers/Ptr.h"
#include "core/String.h"
#include "language/LanguageDatabase.h"
#include "language/LanguageResource.h"
#include "media/SoundData.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "resources/Handle.h"

#include <cstdint>
#include <memory>

// A classic dialog element's reference to a line of the game language database (the older
// system) by its record id, with a cached copy of the record's values. Only mLangID is stored;
// reading or writing refills the cache from the game database. The setters edit the cache only;
// ApplyChanges hands the edited animation, voice, no-animation switch and flags to a record.
// Holds nothing of the database between calls. Main thread only; log lines have no channel.
class LanguageResourceProxy {
public:
    static constexpr std::int32_t kNoRecord = -1;
    static constexpr std::uint32_t kStatusUnlinked = 0x2;

    // Change mask bits: which cached values a setter changed.
    static constexpr std::uint32_t kChangedNoAnim = 0x1;
    static constexpr std::uint32_t kChangedFlags = 0x2;
    static constexpr std::uint32_t kChangedAnimation = 0x4;
    static constexpr std::uint32_t kChangedVoice = 0x8;

    // The record's values as last read, and the change mask of the setters.
    struct ModRes {
        void Clear() { *this = ModRes(); }

        String mPrefix;
        String mText;
        bool mbShared = false;
        bool mbAllowSharing = false;
        bool mbNoAnim = false;
        Flags mFlags;
        Handle<Animation> mhAnimation;
        Handle<SoundData> mhVoiceData;
        std::uint32_t mChangeMask = 0;
    };

    LanguageResourceProxy() = default;
    // The id and the cache (change mask included); the status word starts at 0 and there is no
    // working record.
    LanguageResourceProxy(const LanguageResourceProxy& other) : mLangID(other.mLangID), mCache(other.mCache) {}
    // The id and the cache; the status word and the working record stay.
    LanguageResourceProxy& operator=(const LanguageResourceProxy& other) {
        mLangID = other.mLangID;
        mCache = other.mCache;
        return *this;
    }
    ~LanguageResourceProxy();

    // Fills the cache from database, or from the game database when that one cannot be had;
    // without either, one console line and the cache stays. An absent record leaves the cache.
    void Initialize(Handle<LanguageDatabase> database);
    // Fills the cache from the game database; an absent record clears it. An unlinked proxy
    // keeps what it last read.
    void RefreshFromDB();
    // Whether the game database's record is shared and differs from the cache (prefix without
    // regard to case, then text byte for byte); when it does, the record's prefix and text go
    // to the outs given. The cache is not changed.
    bool IsModifiedSharedDBRec(String* prefixOut, String* textOut) const;
    // The record of mLangID in the game database, or null (silently).
    Ptr<LanguageResource> GetLanguageResource() const;
    bool IsValid() const { return GetLanguageResource() != nullptr; }
    // Whether the game database holds a record under mLangID.
    bool HasRecord() const { return IsValid(); }
    // Reads the record a last time, then stops referring to the database (mLangID kNoRecord,
    // status kStatusUnlinked): the readers answer the values read. Nothing without a record.
    void Unlink();
    bool IsUnlinked() const { return (mStatus & kStatusUnlinked) != 0; }

    // The cache; refreshed first only when asked.
    const String& GetPrefix(bool refresh);
    const String& GetText(bool refresh);
    // The cache, refreshed first.
    Handle<Animation> GetAnimation();
    Handle<SoundData> GetVoiceData();
    bool GetNoAnim();
    const Flags& GetFlags();
    bool GetShared();
    bool GetAllowSharing();
    const ModRes& GetCache() const { return mCache; }

    // Cache edits; nothing reaches the database.
    void SetPrefix(const String& prefix); // trimmed of " \t\r\n", ASCII upper-cased
    void SetText(const String& text);     // trimmed, CR LF and lone CR become LF
    void SetNoAnim(bool noAnim);
    void SetFlags(const Flags& flags);
    void SetAnimation(const Handle<Animation>& animation);
    void SetVoiceData(const Handle<SoundData>& voice);
    // Each changed value (animation, voice, no-animation, flags, in that order) through the
    // record's own setter, which marks it modified. The change mask stays. Nothing for null.
    void ApplyChanges(LanguageResource* record) const;

    // A private record for editing, made when absent; recreate replaces the one held.
    LanguageResource* GetWorkingResource(bool recreate);
    void ReleaseWorkingResource() { mpWorking.reset(); }
    bool HasWorkingResource() const { return mpWorking != nullptr; }

    // The cached line in double quotes, "PREFIX: " before the text when there is a prefix.
    String ToString() const;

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
    std::unique_ptr<LanguageResourceCopy> mpWorking;
};
META_TYPE_NAME(LanguageResourceProxy, "class LanguageResourceProxy");
