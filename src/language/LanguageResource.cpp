#include "language/LanguageResource.h"

#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

#include <cstdio>
#include <string>
#include <string_view>

LanguageResource& LanguageResource::operator=(const LanguageResource& other) {
    if (this == &other)
        return *this;
    mId = other.mId;
    mResourceName = other.mResourceName;
    mPrefix = other.mPrefix;
    mText = other.mText;
    mhAnimation = other.mhAnimation;
    mhVoiceData = other.mhVoiceData;
    mShared = other.mShared;
    mAllowSharing = other.mAllowSharing;
    mbNoAnim = other.mbNoAnim;
    mFlags = other.mFlags;
    mChecksum = other.mChecksum;
    mChangeFlags = other.mChangeFlags;
    mLengthOverride = other.mLengthOverride;
    mbLengthParsed = other.mbLengthParsed;
    return *this;
}

LanguageResource::~LanguageResource() {
    delete mpLipsyncAnimation.Get();
    mpLipsyncAnimation = nullptr;
}

bool LanguageResource::operator==(const LanguageResource& other) const {
    return mId == other.mId && mResourceName == other.mResourceName && mPrefix == other.mPrefix &&
           mText == other.mText && mhAnimation.EqualTo(other.mhAnimation) && mhVoiceData.EqualTo(other.mhVoiceData) &&
           mShared == other.mShared && mAllowSharing == other.mAllowSharing && mbNoAnim == other.mbNoAnim &&
           mFlags == other.mFlags;
}

void LanguageResource::Changed() {
    mbLengthParsed = false;
    mChangeFlags |= 1u;
}

void LanguageResource::SetId(int id) {
    mId = id;
    char name[32];
    std::snprintf(name, sizeof name, "%d.langres", id);
    mResourceName = name;
    Changed();
}

void LanguageResource::SetPrefix(const String& prefix) {
    mPrefix = prefix;
    mPrefix.Trim();
    Changed();
}

void LanguageResource::SetText(const String& text) {
    std::string normalised;
    normalised.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            normalised += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            normalised += c;
        }
    }
    mText = String(std::string_view(normalised));
    mText.Trim();
    Changed();
}

void LanguageResource::SetShared(bool shared) {
    mShared = shared;
    Changed();
}

void LanguageResource::SetAllowSharing(bool allow) {
    mAllowSharing = allow;
    Changed();
}

void LanguageResource::SetNoAnim(bool noAnim) {
    mbNoAnim = noAnim;
    Changed();
}

void LanguageResource::SetFlags(const Flags& flags) {
    mFlags = flags;
    Changed();
}

void LanguageResource::SetModified(bool modified) {
    if (modified) {
        Changed();
    } else {
        mChangeFlags &= ~1u;
    }
}

void LanguageResource::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<LanguageResource> b(description);
    b.Extension("langres").TypedEntries(&MetaClassDescription_Typed<LanguageResource>::kTypedEntriesWithoutNew);
    b.Member<&LanguageResource::mId>("mId");
    b.Member<&LanguageResource::mPrefix>("mPrefix");
    b.Member<&LanguageResource::mText>("mText");
    b.Member<&LanguageResource::mhAnimation>("mhAnimation");
    b.Member<&LanguageResource::mhVoiceData>("mhVoiceData");
    b.Member<&LanguageResource::mShared>("mShared");
    b.Member<&LanguageResource::mAllowSharing>("mAllowSharing");
    b.Member<&LanguageResource::mbNoAnim>("mbNoAnim");
    b.Member<&LanguageResource::mpLipsyncAnimation>("mpLipsyncAnimation");
    b.FlagMember<&LanguageResource::mFlags>("mFlags", {{"Synthesized", eSynthesized},
                                                       {"Lipsync ignore text", eLipsyncIgnoreText},
                                                       {"Hide Subtitles", eHideSubtitles},
                                                       {"Is Voiced", eIsVoiced},
                                                       {"Is Silent", eIsSilent}});
    b.Operation<eMetaOpScriptLock>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpScriptUnlock>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpReserved2>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpSerialize>(&LanguageResource::MetaOperation_Serialize);
}

MetaOpResult LanguageResource::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                       MetaMemberDescription* member, void* userData) {
    auto* resource = static_cast<LanguageResource*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (resource == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    const MetaOpResult result = Meta::MetaOperation_Serialize(object, description, member, userData);
    if (!stream->IsWrite())
        resource->SetId(resource->mId);
    return result;
}
