#pragma once

#include "animation/Animation.h"
#include "containers/DCArray.h"
#include "core/String.h"
#include "language/LocalizeInfo.h"
#include "media/SoundData.h"
#include "meta/Flags.h"
#include "meta/Long32.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "resources/Handle.h"

#include <cstdint>
#include <vector>

class HandleObjectInfo;

// One localisation of a line of the newer language system: speaker prefix, text, and the
// language and localisations it is written for.
struct LanguageResLocal {
    static void RegisterMetaClass(MetaClassDescription* description);

    void Clear() {
        mPrefix.clear();
        mText.clear();
        mLocalInfo = LocalizeInfo();
    }

    String mPrefix;
    String mText;
    LocalizeInfo mLocalInfo;
};
META_TYPE_NAME(LanguageResLocal, "class LanguageResLocal");

// Record ids: bits 21-31 the project, 12-20 the database, 0-11 the local index. Each part is
// masked to its width, so no part spills into another; a part of 0 or past its width is no valid
// id part (IsValidLanguageResIDPart).
constexpr std::uint32_t kLanguageResMaxProject = 0x7FF;
constexpr std::uint32_t kLanguageResMaxDatabase = 0x1FF;
constexpr std::uint32_t kLanguageResMaxLocal = 0xFFF;
constexpr std::uint32_t ComposeLanguageResID(std::uint32_t project, std::uint32_t database, std::uint32_t local) {
    return (project & kLanguageResMaxProject) << 21 | (database & kLanguageResMaxDatabase) << 12 |
           (local & kLanguageResMaxLocal);
}
constexpr void DecomposeLanguageResID(std::uint32_t id, std::uint32_t& project, std::uint32_t& database,
                                      std::uint32_t& local) {
    project = id >> 21;
    database = (id >> 12) & kLanguageResMaxDatabase;
    local = id & kLanguageResMaxLocal;
}
constexpr bool IsValidLanguageResIDPart(std::int64_t value, std::uint32_t max) {
    return value >= 1 && value <= max;
}

// A line of the newer language system, kept in a language database under its id and reachable
// as a resource named by the id with the extension "lang" ("<id>.lang" loads the record found
// by FindLanguageRes; the cache only points at it).
//
// The registry's New gives null: records are made inside databases, and the cache's Delete only
// lets go of one. A record knows the cache record that points at it, which stays persistent
// while it does; clearing or destroying the record empties that cache record and marks it for
// reload, so a handle to "<id>.lang" never leads into a database that was unloaded: it asks the
// loaded databases again. A copy is not cached: it starts without a cache record, and assigning
// over a record keeps the target's own.
//
// While its cache record is locked (a playing line's subtitle holds it) the record locks the
// cache record of each loaded dialog whose database holds its id (excluded databases left out;
// LanguageHooks::mpFindDatabaseOwner), so the dialog of a playing line stays loaded. It unlocks
// exactly those when its cache record is unlocked, and when it is cleared or destroyed. Main
// thread only.
class LanguageRes {
public:
    enum : std::uint32_t {
        eSynthesized = 0x1,
        eLipsyncIgnoreText = 0x2,
        eHideSubtitles = 0x4,
        eIsVoiced = 0x8,
        eIsSilent = 0x10,
        eNoAnim = 0x20,
        eResolved = 0x40, // the localisation is mResolvedLocalData; mLocalData is not consulted
    };

    LanguageRes() = default;
    LanguageRes(const LanguageRes& other);
    LanguageRes& operator=(const LanguageRes& other);
    ~LanguageRes();

    // Every field to its default; lets go of the cache record.
    void Clear();
    // Empties the cache record that points at this record and marks it for reload.
    void DetachFromCache();
    // The id in unsigned decimal and ".lang".
    String GetFileName() const;

    // The resolved local when it equals info (resolved record), else the first local equal to it.
    LanguageResLocal* FindLocalExact(const LocalizeInfo& info);
    // The resolved local for a resolved record; else the local with the highest MatchScore above
    // 0 against info, the first on ties; null when none fits.
    LanguageResLocal* FindLocalBest(const LocalizeInfo& info);
    // FindLocalExact, else (create set, record not resolved) a new empty local for info.
    LanguageResLocal* GetOrAddLocal(const LocalizeInfo& info, bool create);
    // The chosen local's prefix or text (exact or best), else the shared empty String.
    const String& GetPrefix(const LocalizeInfo& info, bool exactOnly);
    const String& GetText(const LocalizeInfo& info, bool exactOnly);

    // None with "No Anim"; the explicit animation; else "<id>.anm", not checked to exist.
    Handle<Animation> GetAnimationResource() const;
    // The explicit voice; else "<id>.wav", with requireExisting only when it is loaded or exists.
    Handle<SoundData> GetVoiceResource(bool requireExisting) const;
    // The seconds of the voice (GetVoiceResource(true)) when it loads and a sound system knows
    // its length (LanguageHooks::mpGetVoiceLength), else 0.
    float GetVoiceLength() const;
    // max("Timed Text Min Seconds", "Timed Text Seconds Per Letter" x the best text's bytes).
    float GetTimedTextLength(const LocalizeInfo& info);
    // For a silent line without an override yet: the "linelength" of the first silent stage
    // direction ("{...}") of the best local's text becomes the override when above 0.
    void ParseLengthOverride(const LocalizeInfo& info);
    // The length override when above 0, else the voice's length when known, else the
    // timed-text length.
    float GetLength(const LocalizeInfo& info);

    static void RegisterMetaClass(MetaClassDescription* description);
    // eMetaOpGetLength (user data: float out): the length of the record found again by its id
    // among the loaded databases, with that database's active localisation; 0 when none holds it.
    static MetaOpResult MetaOperation_GetLength(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    // eMetaOpPlay (user data: a ChorePlayContext): the line on the lane's controller as subtitle,
    // lip sync (else the agent's "Mumble Mouth Animation"), "Phoneme Base Animation" and voice;
    // an alias's record gives the animation and voice. 2 without controller or line.
    static MetaOpResult MetaOperation_Play(void* object, MetaClassDescription* description,
                                           MetaMemberDescription* member, void* userData);
    // eMetaOpLoad: the record of the name's leading id among the loaded databases (no alias
    // followed), or none with "Warning, attempting to load non-existent language resource with
    // id: <id>". eMetaOpLocate: whether there is one, with the same warning.
    static MetaOpResult MetaOperation_Load(void* object, MetaClassDescription* description,
                                           MetaMemberDescription* member, void* userData);
    static MetaOpResult MetaOperation_Locate(void* object, MetaClassDescription* description,
                                             MetaMemberDescription* member, void* userData);
    // eMetaOpAddToCache (user data: the HandleObjectInfo): remembers the record and makes it
    // persistent; null user data forgets it.
    static MetaOpResult MetaOperation_AddToCache(void* object, MetaClassDescription* description,
                                                 MetaMemberDescription* member, void* userData);
    // eMetaOpLock and eMetaOpUnlock (the cache record's lock count leaving 0 and returning to
    // it): the locks on the dialogs that hold the record are taken and given back.
    static MetaOpResult MetaOperation_Lock(void* object, MetaClassDescription* description,
                                           MetaMemberDescription* member, void* userData);
    static MetaOpResult MetaOperation_Unlock(void* object, MetaClassDescription* description,
                                             MetaMemberDescription* member, void* userData);

    ulong32 mID = 0;
    ulong32 mIDAlias = 0; // the record whose animation and voice this line uses; 0: none
    Flags mFlags;
    Handle<Animation> mhAnimation;
    Handle<SoundData> mhVoiceData;
    DCArray<LanguageResLocal> mLocalData;
    LanguageResLocal mResolvedLocalData;
    std::uint32_t mUnknown1 = 0; // only copied
    float mLengthOverride = 0.0f;
    HandleObjectInfo* mpCacheRecord = nullptr;
    std::uint32_t mUnknown2 = 0; // only copied

private:
    void LockOwner();
    void UnlockOwner();

    std::vector<HandleBase> mLockedOwners; // the dialogs' records this record locked; never copied
};
META_TYPE_NAME(LanguageRes, "class LanguageRes");
