#include "language/LanguageResource.h"

#include "animation/AnimationManager.h"
#include "core/Console.h"
#include "core/Crc.h"
#include "language/LanguageDatabase.h"
#include "language/LanguageHooks.h"
#include "language/LineLength.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

#include "playback/PlaybackConstants.h"
#include "playback/PlaybackController.h"
#include "resources/HandleObjectInfo.h"
#include "scene/Agent.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Records live in their databases: the cache that points at one never frees it.
void DeleteNothing(void*) {}

constexpr MetaTypedEntries kLanguageResourceEntries = [] {
    MetaTypedEntries entries = MetaClassDescription_Typed<LanguageResource>::kTypedEntriesWithoutNew;
    entries.mpDelete = &DeleteNothing;
    return entries;
}();

String NormalisedText(const String& text) {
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
    String result(std::string_view{normalised});
    result.Trim();
    return result;
}

// The id of a "<id>.langres" name: its leading decimal digits, 0 without any.
int LineIdOfName(const String& name) {
    return std::atoi(name.c_str());
}

// The record of id in the game language database, or null (with the warning for a missing id).
LanguageResource* FindGameLine(int id) {
    Handle<LanguageDatabase> database = GetGameLanguageDatabase();
    LanguageDatabase* loaded = database.GetObject();
    if (loaded == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Warning, no language database is loaded to find language resource with id: %d\n", id);
        return nullptr;
    }
    LanguageResource* line = loaded->GetResource(id).Get();
    if (line == nullptr)
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Warning, attempting to load non-existent language resource with id: %d\n", id);
    return line;
}

} // namespace

LanguageResourceCopy::LanguageResourceCopy() : mpRecord(new LanguageResource()) {}

LanguageResourceCopy::LanguageResourceCopy(const LanguageResourceCopy& other)
    : mValue1(other.mValue1), mValue2(other.mValue2), mValue3(other.mValue3), mpRecord(new LanguageResource()) {
    *mpRecord = *other.mpRecord;
}

LanguageResourceCopy& LanguageResourceCopy::operator=(const LanguageResourceCopy& other) {
    if (this == &other)
        return *this;
    mValue1 = other.mValue1;
    mValue2 = other.mValue2;
    mValue3 = other.mValue3;
    Reset();
    *mpRecord = *other.mpRecord;
    return *this;
}

LanguageResourceCopy::~LanguageResourceCopy() {
    delete mpRecord;
}

void LanguageResourceCopy::Reset() {
    delete mpRecord;
    mpRecord = new LanguageResource();
}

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
    DeleteEditCopy();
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

String LanguageResource::NormaliseText(const String& text) {
    return NormalisedText(text);
}

void LanguageResource::SetText(const String& text) {
    mText = NormalisedText(text);
    Changed();
}

void LanguageResource::SetAnimation(const Handle<Animation>& animation) {
    mhAnimation = animation;
    Changed();
}

void LanguageResource::SetVoiceData(const Handle<SoundData>& voice) {
    mhVoiceData = voice;
    Changed();
}

LanguageResourceCopy* LanguageResource::GetEditCopy(bool reset) {
    if (reset)
        DeleteEditCopy();
    if (mpEditCopy == nullptr)
        mpEditCopy = new LanguageResourceCopy();
    return mpEditCopy;
}

void LanguageResource::DeleteEditCopy() {
    delete mpEditCopy;
    mpEditCopy = nullptr;
}

void LanguageResource::ApplyFields(const LanguageResource& source, LanguageResource& target, std::uint32_t mask) {
    // Fields are read before any is written, so a record may be applied to itself.
    const LanguageResource from = source;
    if (mask & eApplyPrefix)
        target.SetPrefix(from.mPrefix);
    if (mask & eApplyText)
        target.SetText(from.mText);
    if (mask & eApplyAnimation)
        target.SetAnimation(from.mhAnimation);
    if (mask & eApplyVoice)
        target.SetVoiceData(from.mhVoiceData);
    if (mask & eApplyFlags)
        target.SetFlags(from.mFlags);
    if (mask & eApplyShared)
        target.SetShared(from.mShared);
    if (mask & eApplyAllowSharing)
        target.SetAllowSharing(from.mAllowSharing);
}

void LanguageResource::UpdateChecksum() {
    std::uint32_t crc = 0;
    const auto chain = [&crc](const String& text) { crc = CRC32(crc, text.data(), text.size()); };
    chain(mText);
    chain(mPrefix);
    chain(mhAnimation.GetObjectName());
    chain(mhVoiceData.GetObjectName());
    const std::uint32_t id = static_cast<std::uint32_t>(mId);
    const std::uint32_t flags = mFlags.mFlags;
    const unsigned char tail[11] = {static_cast<unsigned char>(id),         static_cast<unsigned char>(id >> 8),
                                    static_cast<unsigned char>(id >> 16),   static_cast<unsigned char>(id >> 24),
                                    static_cast<unsigned char>(mShared),    static_cast<unsigned char>(mAllowSharing),
                                    static_cast<unsigned char>(mbNoAnim),   static_cast<unsigned char>(flags),
                                    static_cast<unsigned char>(flags >> 8), static_cast<unsigned char>(flags >> 16),
                                    static_cast<unsigned char>(flags >> 24)};
    crc = CRC32(crc, tail, sizeof tail);
    mChecksum = crc;
}

Handle<Animation> LanguageResource::GetAnimationResource() const {
    if (mbNoAnim)
        return Handle<Animation>();
    if (!mhAnimation.GetObjectName().empty())
        return mhAnimation;
    Handle<Animation> derived;
    derived.SetObject(String(mId) + "." + GetMetaClassDescription<Animation>()->mpExt);
    return derived;
}

Handle<SoundData> LanguageResource::GetVoiceResource() const {
    if (!mhVoiceData.GetObjectName().empty())
        return mhVoiceData;
    Handle<SoundData> derived;
    derived.SetObject(String(mId) + ".wav");
    // Most lines have no voice file: look before loading, so no failed load is reported.
    if (derived.ObjectExists() && derived.GetObject() != nullptr)
        return derived;
    return mhVoiceData;
}

float LanguageResource::GetVoiceLength() const {
    return GetVoiceSeconds(GetVoiceResource());
}

float LanguageResource::GetEstimatedLength() const {
    return EstimateReadingSeconds(mText.size());
}

float LanguageResource::GetLength() {
    if (mFlags.Test(eIsSilent) && !mbLengthParsed) {
        const float length = ReadSilentLineLength(mText, mPrefix);
        mLengthOverride = length > 0.0f ? length : -1.0f;
        mbLengthParsed = true;
    }
    if (mLengthOverride > 0.0f)
        return mLengthOverride;
    // Without a sound system a voice has no known length: the estimate stands in.
    if (GetLanguageHooks().mpGetVoiceLength != nullptr && GetVoiceResource().GetObject() != nullptr) {
        if (const float voice = GetVoiceLength(); voice > 0.0f)
            return voice;
    }
    return GetEstimatedLength();
}

Ptr<PlaybackController> LanguageResource::CreateVoiceController(float contribution) {
    const Handle<SoundData> voice = GetVoiceResource();
    if (voice.GetObject() == nullptr)
        return Ptr<PlaybackController>();
    Ptr<PlaybackController> controller(new PlaybackController());
    if (!controller)
        return controller;
    controller->SetFlags(PlaybackFlags::kVoice);
    controller->SetLength(GetVoiceLength());
    controller->SetName(Symbol(voice.GetObjectName()));
    controller->SetContribution(contribution);
    const auto play = GetLanguageHooks().mpPlayVoice;
    if (play == nullptr || !play(voice, controller.Get()))
        ConsoleLog(ConsoleLevel::kNotice, nullptr, "No sound system: the voice \"%s\" of line %d plays silent\n",
                   voice.GetObjectName().c_str(), mId);
    PlayLineAnimation(*this, controller.Get());
    controller->Play();
    return controller;
}

bool LanguageResource::PlayLineAnimation(LanguageResource& line, PlaybackController* controller) {
    if (controller == nullptr)
        return false;
    const auto toAgent = GetLanguageHooks().mpActorToAgent;
    const String agentName = toAgent != nullptr ? toAgent(line.mPrefix) : line.mPrefix;
    Ptr<Agent> agent = Agent::FindAgent(Symbol(agentName));
    if (!agent)
        return false;
    AnimationManager* manager = AnimationManager::FromAgent(agent.Get(), false);
    Handle<Animation> animation = line.GetAnimationResource();
    Animation* loaded = animation.GetObject();
    if (manager == nullptr || loaded == nullptr)
        return false;
    Ptr<PlaybackController> held(controller);
    manager->ApplyAnimation(held, Ptr<Animation>(loaded), -1);
    return true;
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
    b.Extension("langres").TypedEntries(&kLanguageResourceEntries);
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
    b.Operation<eMetaOpGetLength>(&LanguageResource::MetaOperation_GetLength);
    b.Operation<eMetaOpLoad>(&LanguageResource::MetaOperation_Load);
    b.Operation<eMetaOpLocate>(&LanguageResource::MetaOperation_Locate);
    b.Operation<eMetaOpPlay>(&LanguageResource::MetaOperation_Play);
}

MetaOpResult LanguageResource::MetaOperation_GetLength(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                       void* userData) {
    auto* line = static_cast<LanguageResource*>(object);
    auto* length = static_cast<float*>(userData);
    if (line == nullptr || length == nullptr)
        return eMetaOp_Fail;
    *length = line->GetLength();
    return eMetaOp_Succeed;
}

MetaOpResult LanguageResource::MetaOperation_Load(void*, MetaClassDescription*, MetaMemberDescription*,
                                                  void* userData) {
    auto* request = static_cast<Meta::LoadRequest*>(userData);
    if (request == nullptr)
        return eMetaOp_Fail;
    request->mpObject = nullptr;
    request->mbLoaded = false;
    request->mBytesConsumed = 0;
    LanguageResource* line = FindGameLine(LineIdOfName(request->mFileName));
    if (line == nullptr)
        return eMetaOp_Fail;
    request->mpObject = line;
    request->mbLoaded = true;
    return eMetaOp_Succeed;
}

MetaOpResult LanguageResource::MetaOperation_Locate(void*, MetaClassDescription*, MetaMemberDescription*,
                                                    void* userData) {
    auto* request = static_cast<HandleObjectInfo::LocateRequest*>(userData);
    if (request == nullptr)
        return eMetaOp_Fail;
    request->mbFound = FindGameLine(LineIdOfName(request->mFileName)) != nullptr;
    return eMetaOp_Succeed;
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
