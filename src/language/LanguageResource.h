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

class LanguageResource;
class PlaybackController;

// The lip-sync animation object a line owns: deleted through its virtual destructor. Its type
// is not stored.
class LanguageLipsyncAnimation {
public:
    virtual ~LanguageLipsyncAnimation() = default;
};

// A private copy of one line for editing (the line's own edit copy, the classic dialog's proxy):
// it owns its record. Three integers ride along and are only copied.
class LanguageResourceCopy {
public:
    LanguageResourceCopy();
    // The integers, and a fresh record given the other's fields.
    LanguageResourceCopy(const LanguageResourceCopy& other);
    LanguageResourceCopy& operator=(const LanguageResourceCopy& other);
    ~LanguageResourceCopy();

    // Deletes the record held and makes a fresh default one.
    void Reset();
    LanguageResource* GetRecord() const { return mpRecord; }

    std::int32_t mValue1 = 0;
    std::int32_t mValue2 = 0;
    std::int32_t mValue3 = 0;

private:
    LanguageResource* mpRecord = nullptr;
};

// A line of the older language system, kept in the language database's Map<int,
// LanguageResource> under its id and reachable as a resource named "<id>.langres", which
// resolves to the record inside the game language database.
//
// The registry's New gives null and its Delete does nothing: records are made and owned by
// their databases, and the object cache only points at them.
class LanguageResource {
public:
    enum : std::uint32_t {
        eSynthesized = 0x1,
        eLipsyncIgnoreText = 0x2,
        eHideSubtitles = 0x4,
        eIsVoiced = 0x8,
        eIsSilent = 0x10,
    };
    // Mask bits of ApplyFields.
    enum : std::uint32_t {
        eApplyPrefix = 0x1,
        eApplyText = 0x2,
        eApplyAnimation = 0x4,
        eApplyVoice = 0x8,
        eApplyFlags = 0x10,
        eApplyShared = 0x20,
        eApplyAllowSharing = 0x40,
    };

    LanguageResource() = default;
    // Empty members, then assignment (the edit copy is not copied).
    LanguageResource(const LanguageResource& other) { *this = other; }
    // Copies every stored and bookkeeping field; never the lip-sync object.
    LanguageResource& operator=(const LanguageResource& other);
    ~LanguageResource();

    // Equal ids, resource names, prefixes, texts (byte for byte), handles, sharing switches and
    // flags; the length override and change flags do not count.
    bool operator==(const LanguageResource& other) const;

    int GetId() const { return mId; }
    const String& GetResourceName() const { return mResourceName; }
    String GetPrefix() const { return mPrefix; }
    String GetText() const { return mText; }
    bool GetShared() const { return mShared; }
    bool GetAllowSharing() const { return mAllowSharing; }
    Handle<Animation> GetAnimation() const { return mhAnimation; }
    Handle<SoundData> GetVoiceData() const { return mhVoiceData; }
    // Each setter stores its value, forgets a parsed length and marks the record modified.
    void SetId(int id);                   // also rebuilds the resource name "<id>.langres"
    void SetPrefix(const String& prefix); // trimmed of " \t\r\n"
    void SetText(const String& text);     // CR LF and lone CR become LF, then trimmed
    // What SetText stores for text.
    static String NormaliseText(const String& text);
    void SetShared(bool shared);
    void SetAllowSharing(bool allow);
    void SetNoAnim(bool noAnim);
    void SetFlags(const Flags& flags);
    void SetAnimation(const Handle<Animation>& animation);
    void SetVoiceData(const Handle<SoundData>& voice);
    void SetModified(bool modified);
    bool IsModified() const { return (mChangeFlags & 1u) != 0; }

    // The line's edit copy, made with a fresh default record when absent; reset deletes the one
    // held first.
    LanguageResourceCopy* GetEditCopy(bool reset);
    void DeleteEditCopy();
    // Copies the fields the mask names (eApply*) from source into target, each trimmed or
    // normalised as its setter does; each marks target modified.
    static void ApplyFields(const LanguageResource& source, LanguageResource& target, std::uint32_t mask);
    // The CRC-32 chained over text, prefix, the two handles' names, id, the three switches and
    // the flags.
    void UpdateChecksum();

    // None with mbNoAnim; the explicit animation; else "<id>.anm", not checked to exist.
    Handle<Animation> GetAnimationResource() const;
    // The explicit voice; else "<id>.wav" when that sound loads, else the empty handle.
    Handle<SoundData> GetVoiceResource() const;
    // The loaded voice's length in seconds (through the sound system); 0 without one.
    float GetVoiceLength() const;
    // max("Timed Text Min Seconds", "Timed Text Seconds Per Letter" x the text's bytes).
    float GetEstimatedLength() const;
    // A silent line's "linelength" from its first silent stage direction, when above 0; else the
    // voice's length when the voice loads and its length is known; else the estimate.
    float GetLength();
    // A playing controller of the voice's length, named after it, on the voice channel group,
    // with the voice bound and the line's animation on the speaker; null when the voice does not
    // load.
    Ptr<PlaybackController> CreateVoiceController(float contribution);
    // Applies the line's animation to the speaking agent (the prefix through the actor map) under
    // controller; false when there is no such agent, animation manager or animation.
    static bool PlayLineAnimation(LanguageResource& line, PlaybackController* controller);

    static void RegisterMetaClass(MetaClassDescription* description);
    // 20: the default member walk; reading then sets the id read (and so the resource name).
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    // eMetaOpGetLength (user data: float out): GetLength.
    static MetaOpResult MetaOperation_GetLength(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    // eMetaOpLoad and eMetaOpLocate: "<id>.langres" is the record of that id (the name's leading
    // decimal digits) in the game language database. A missing id logs "Warning, attempting to
    // load non-existent language resource with id: <id>"; without a game database the name is
    // not found either.
    static MetaOpResult MetaOperation_Load(void* object, MetaClassDescription* description,
                                           MetaMemberDescription* member, void* userData);
    static MetaOpResult MetaOperation_Locate(void* object, MetaClassDescription* description,
                                             MetaMemberDescription* member, void* userData);
    // eMetaOpPlay (user data: a ChorePlayContext): the line on the lane's controller as subtitle,
    // lip sync and voice. 2 without controller or line.
    static MetaOpResult MetaOperation_Play(void* object, MetaClassDescription* description,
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
    LanguageResourceCopy* mpEditCopy = nullptr;       // owned

private:
    void Changed();
};
META_TYPE_NAME(LanguageResource, "class LanguageResource");
