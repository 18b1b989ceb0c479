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

// A line of the newer language system, kept in a language database under its id and reachable
// as a resource named by the id with the extension "lang". So far its registered layout and
// the operations that need no database; lengths, playback, loading by name and locking the
// owning dialogs come with the databases.
//
// The registry's New gives null: records are made inside databases.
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
    LanguageRes(const LanguageRes&) = default;
    LanguageRes& operator=(const LanguageRes&) = default;
    ~LanguageRes() = default;

    // Every field to its default but the cache record, which stays.
    void Clear();
    // The id in unsigned decimal and ".lang".
    String GetFileName() const;

    static void RegisterMetaClass(MetaClassDescription* description);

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
};
META_TYPE_NAME(LanguageRes, "class LanguageRes");
