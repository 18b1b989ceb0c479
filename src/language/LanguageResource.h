#pragma once

#include "animation/Animation.h"
#include "containers/Map.h"
#include "containers/Ptr.h"
#include "core/String.h"
#include "media/SoundData.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "resources/Handle.h"

#include <cstdint>

// The lip-sync animation object a line owns: deleted through its virtual destructor. Its type
// is not stored.
class LanguageLipsyncAnimation {
public:
    virtual ~LanguageLipsyncAnimation() = default;
};

// A line of the older language system, kept in the language database's Map<int,
// LanguageResource> under its id and reachable as a resource named "<id>.langres". So far its
// registered layout, its stored form and its edits; lengths, playback and loading by name come
// with the database.
//
// The registry's New gives null: records are made inside databases.
class LanguageResource {
public:
    enum : std::uint32_t {
        eSynthesized = 0x1,
        eLipsyncIgnoreText = 0x2,
        eHideSubtitles = 0x4,
        eIsVoiced = 0x8,
        eIsSilent = 0x10,
    };

    LanguageResource() = default;
    // Empty members, then assignment.
    LanguageResource(const LanguageResource& other) { *this = other; }
    // Copies every stored and bookkeeping field; never the lip-sync object.
    LanguageResource& operator=(const LanguageResource& other);
    ~LanguageResource();

    // Equal ids, resource names, prefixes, texts (byte for byte), handles, sharing switches and
    // flags; the length override and change flags do not count.
    bool operator==(const LanguageResource& other) const;

    int GetId() const { return mId; }
    const String& GetResourceName() const { return mResourceName; }
    // Each setter stores its value, forgets a parsed length and marks the record modified.
    void SetId(int id);                   // also rebuilds the resource name "<id>.langres"
    void SetPrefix(const String& prefix); // trimmed of " \t\r\n"
    void SetText(const String& text);     // CR LF and lone CR become LF, then trimmed
    void SetShared(bool shared);
    void SetAllowSharing(bool allow);
    void SetNoAnim(bool noAnim);
    void SetFlags(const Flags& flags);
    void SetModified(bool modified);
    bool IsModified() const { return (mChangeFlags & 1u) != 0; }

    static void RegisterMetaClass(MetaClassDescription* description);
    // 20: the default member walk; reading then sets the id read (and so the resource name).
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    int mId = 0;
    String mResourceName;
    String mPrefix;
    String mText;
    Handle<Animation> mhAnimation;
    Handle<SoundData> mhVoiceData;
    bool mShared = false;
    bool mAllowSharing = true;
    bool mbNoAnim = false;
    Flags mFlags;
    std::uint32_t mChangeFlags = 0; // bit 0: modified
    std::uint32_t mChecksum = 0;
    float mLengthOverride = -1.0f;
    bool mbLengthParsed = false;
    Ptr<LanguageLipsyncAnimation> mpLipsyncAnimation; // owned

private:
    void Changed();
};
META_TYPE_NAME(LanguageResource, "class LanguageResource");
