#include "language/LanguageRes.h"

#include "app/GameEngine.h"
#include "language/LanguageDB.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

#include <algorithm>
#include <cstdio>

void LanguageResLocal::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<LanguageResLocal> b(description);
    b.Member<&LanguageResLocal::mPrefix>("mPrefix");
    b.Member<&LanguageResLocal::mText>("mText");
    b.Member<&LanguageResLocal::mLocalInfo>("mLocalInfo");
}

void LanguageRes::Clear() {
    mID = 0;
    mIDAlias = 0;
    mFlags = Flags();
    mResolvedLocalData.Clear();
    mhAnimation = Handle<Animation>();
    mhVoiceData = Handle<SoundData>();
    mLocalData.ClearElements();
    mUnknown1 = 0;
    mLengthOverride = 0.0f;
}

String LanguageRes::GetFileName() const {
    char text[16];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(static_cast<std::uint32_t>(mID)));
    return String(text) + ".lang";
}

LanguageResLocal* LanguageRes::FindLocalExact(const LocalizeInfo& info) {
    if (mFlags.Test(eResolved))
        return mResolvedLocalData.mLocalInfo == info ? &mResolvedLocalData : nullptr;
    for (LanguageResLocal& local : mLocalData) {
        if (local.mLocalInfo == info)
            return &local;
    }
    return nullptr;
}

LanguageResLocal* LanguageRes::FindLocalBest(const LocalizeInfo& info) {
    if (mFlags.Test(eResolved))
        return &mResolvedLocalData;
    LanguageResLocal* best = nullptr;
    int bestScore = 0;
    for (LanguageResLocal& local : mLocalData) {
        const int score = local.mLocalInfo.MatchScore(info);
        if (score > bestScore) {
            best = &local;
            bestScore = score;
        }
    }
    return best;
}

LanguageResLocal* LanguageRes::GetOrAddLocal(const LocalizeInfo& info, bool create) {
    if (LanguageResLocal* found = FindLocalExact(info))
        return found;
    if (!create || mFlags.Test(eResolved))
        return nullptr;
    LanguageResLocal* local = mLocalData.AddNewElement();
    if (local != nullptr)
        local->mLocalInfo = info;
    return local;
}

const String& LanguageRes::GetPrefix(const LocalizeInfo& info, bool exactOnly) {
    const LanguageResLocal* local = exactOnly ? FindLocalExact(info) : FindLocalBest(info);
    return local != nullptr ? local->mPrefix : String::EmptyString();
}

const String& LanguageRes::GetText(const LocalizeInfo& info, bool exactOnly) {
    const LanguageResLocal* local = exactOnly ? FindLocalExact(info) : FindLocalBest(info);
    return local != nullptr ? local->mText : String::EmptyString();
}

Handle<Animation> LanguageRes::GetAnimationResource() const {
    if (mFlags.Test(eNoAnim))
        return Handle<Animation>();
    if (!mhAnimation.GetObjectName().empty())
        return mhAnimation;
    const char* extension = GetMetaClassDescription<Animation>()->mpExt;
    return Handle<Animation>(String(static_cast<unsigned>(mID)) + "." + (extension != nullptr ? extension : "anm"));
}

Handle<SoundData> LanguageRes::GetVoiceResource(bool requireExisting) const {
    if (!mhVoiceData.GetObjectName().empty())
        return mhVoiceData;
    Handle<SoundData> derived(String(static_cast<unsigned>(mID)) + ".wav");
    if (requireExisting && !derived.IsLoaded() && !derived.ObjectExists())
        return mhVoiceData;
    return derived;
}

float LanguageRes::GetTimedTextLength(const LocalizeInfo& info) {
    const LanguageResLocal* local = FindLocalBest(info);
    const float letters = local != nullptr ? static_cast<float>(local->mText.size()) : 0.0f;
    return std::max(GameEngine::GetTimedTextMinSeconds(), GameEngine::GetTimedTextSecondsPerLetter() * letters);
}

float LanguageRes::GetLength(const LocalizeInfo& info) {
    if (mLengthOverride > 0.0f)
        return mLengthOverride;
    return GetTimedTextLength(info);
}

MetaOpResult LanguageRes::MetaOperation_GetLength(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                  void* userData) {
    auto* record = static_cast<LanguageRes*>(object);
    auto* length = static_cast<float*>(userData);
    if (record == nullptr || length == nullptr)
        return eMetaOp_Fail;
    *length = 0.0f;
    LanguageDB* database = nullptr;
    if (LanguageRes* found = LanguageDB::FindLanguageRes(record->mID, &database, false); found != nullptr)
        *length = found->GetLength(database != nullptr ? database->GetActiveLocalizeInfo() : LocalizeInfo());
    return eMetaOp_Succeed;
}

void LanguageRes::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<LanguageRes> b(description);
    b.Flags(kMetaClassSetOnly8)
        .Extension("lang")
        .TypedEntries(&MetaClassDescription_Typed<LanguageRes>::kTypedEntriesWithoutNew);
    b.Member<&LanguageRes::mID>("mID");
    b.Member<&LanguageRes::mIDAlias>("mIDAlias");
    b.Member<&LanguageRes::mhAnimation>("mhAnimation");
    b.Member<&LanguageRes::mhVoiceData>("mhVoiceData");
    b.Member<&LanguageRes::mLocalData>("mLocalData");
    b.Member<&LanguageRes::mLengthOverride>("mLengthOverride");
    b.Member<&LanguageRes::mResolvedLocalData>("mResolvedLocalData");
    b.FlagMember<&LanguageRes::mFlags>("mFlags", {{"Synthesized", eSynthesized},
                                                  {"Lipsync ignore text", eLipsyncIgnoreText},
                                                  {"Hide Subtitles", eHideSubtitles},
                                                  {"Is Voiced", eIsVoiced},
                                                  {"Is Silent", eIsSilent},
                                                  {"No Anim", eNoAnim}});
    b.Operation<eMetaOpScriptLock>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpScriptUnlock>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpReserved2>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpObjectState>(&Meta::MetaOperation_ObjectState);
    b.Operation<eMetaOpGetLength>(&LanguageRes::MetaOperation_GetLength);
    b.Operation<eMetaOpPlay>(&LanguageRes::MetaOperation_Play);
    b.Operation<eMetaOpLock>(&Meta::MetaOperation_NotHandled);
    b.Operation<eMetaOpUnlock>(&Meta::MetaOperation_NotHandled);
}
