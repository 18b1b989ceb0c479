#include "language/LanguageRes.h"

#include "core/Console.h"
#include "language/LanguageDB.h"
#include "language/LanguageHooks.h"
#include "language/LineLength.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "resources/HandleObjectInfo.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Records live in their databases: a cache record that points at one only lets go of it.
void ForgetRecord(void* object) {
    auto* record = static_cast<LanguageRes*>(object);
    if (record != nullptr)
        record->mpCacheRecord = nullptr;
}

constexpr MetaTypedEntries kLanguageResEntries = [] {
    MetaTypedEntries entries = MetaClassDescription_Typed<LanguageRes>::kTypedEntriesWithoutNew;
    entries.mpDelete = &ForgetRecord;
    return entries;
}();

// The record a name such as "4198401.lang" stands for, with the warning when none holds it.
LanguageRes* FindNamedRecord(const String& name) {
    const std::uint32_t id = static_cast<std::uint32_t>(std::strtoul(name.c_str(), nullptr, 10));
    LanguageRes* record = id != 0 ? LanguageDB::FindLanguageRes(id, nullptr, false) : nullptr;
    if (record == nullptr)
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Warning, attempting to load non-existent language resource with id: %u\n", id);
    return record;
}

} // namespace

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
    DetachFromCache();
}

LanguageRes::LanguageRes(const LanguageRes& other)
    : mID(other.mID), mIDAlias(other.mIDAlias), mFlags(other.mFlags), mhAnimation(other.mhAnimation),
      mhVoiceData(other.mhVoiceData), mLocalData(other.mLocalData), mResolvedLocalData(other.mResolvedLocalData),
      mUnknown1(other.mUnknown1), mLengthOverride(other.mLengthOverride), mUnknown2(other.mUnknown2) {}

LanguageRes& LanguageRes::operator=(const LanguageRes& other) {
    if (this == &other)
        return *this;
    mID = other.mID;
    mIDAlias = other.mIDAlias;
    mFlags = other.mFlags;
    mhAnimation = other.mhAnimation;
    mhVoiceData = other.mhVoiceData;
    mLocalData = other.mLocalData;
    mResolvedLocalData = other.mResolvedLocalData;
    mUnknown1 = other.mUnknown1;
    mLengthOverride = other.mLengthOverride;
    mUnknown2 = other.mUnknown2;
    return *this;
}

LanguageRes::~LanguageRes() {
    DetachFromCache();
}

void LanguageRes::DetachFromCache() {
    // A handle to "<id>.lang" no longer leads here: what it locked is not held for it either.
    UnlockOwner();
    HandleObjectInfo* record = mpCacheRecord;
    mpCacheRecord = nullptr;
    if (record == nullptr || record->GetObject() != this)
        return;
    record->SetPersistent(false);
    record->MarkForReload();
    record->SetObject(nullptr);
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
    return EstimateReadingSeconds(local != nullptr ? local->mText.size() : 0);
}

float LanguageRes::GetVoiceLength() const {
    return GetVoiceSeconds(GetVoiceResource(true));
}

void LanguageRes::ParseLengthOverride(const LocalizeInfo& info) {
    if (!mFlags.Test(eIsSilent) || std::fabs(mLengthOverride) > 1e-6f)
        return;
    if (const LanguageResLocal* local = FindLocalBest(info)) {
        if (const float length = ReadSilentLineLength(local->mText, local->mPrefix); length > 0.0f)
            mLengthOverride = length;
    }
}

float LanguageRes::GetLength(const LocalizeInfo& info) {
    ParseLengthOverride(info);
    if (mLengthOverride > 0.0f)
        return mLengthOverride;
    // Without a sound system a voice has no known length: the estimate stands in.
    if (const float voice = GetVoiceLength(); voice > 0.0f)
        return voice;
    return GetTimedTextLength(info);
}

MetaOpResult LanguageRes::MetaOperation_Load(void*, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* request = static_cast<Meta::LoadRequest*>(userData);
    if (request == nullptr)
        return eMetaOp_Fail;
    request->mpObject = nullptr;
    request->mbLoaded = false;
    request->mBytesConsumed = 0;
    LanguageRes* record = FindNamedRecord(request->mFileName);
    if (record == nullptr)
        return eMetaOp_Fail;
    request->mpObject = record;
    request->mbLoaded = true;
    return eMetaOp_Succeed;
}

MetaOpResult LanguageRes::MetaOperation_Locate(void*, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* request = static_cast<HandleObjectInfo::LocateRequest*>(userData);
    if (request == nullptr)
        return eMetaOp_Fail;
    request->mbFound = FindNamedRecord(request->mFileName) != nullptr;
    return eMetaOp_Succeed;
}

MetaOpResult LanguageRes::MetaOperation_AddToCache(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                   void* userData) {
    auto* record = static_cast<LanguageRes*>(object);
    if (record == nullptr)
        return eMetaOp_Fail;
    auto* info = static_cast<HandleObjectInfo*>(userData);
    if (record->mpCacheRecord != nullptr && record->mpCacheRecord != info)
        record->DetachFromCache();
    record->mpCacheRecord = info;
    if (info != nullptr)
        info->SetPersistent(true);
    return eMetaOp_Succeed;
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

void LanguageRes::LockOwner() {
    const auto find = GetLanguageHooks().mpFindDatabaseOwner;
    if (!mLockedOwners.empty() || find == nullptr)
        return;
    std::vector<LanguageDB*> databases;
    LanguageDB::CollectDatabasesHolding(mID, databases, true);
    for (LanguageDB* database : databases) {
        if (HandleObjectInfo* owner = find(database)) {
            owner->ModifyLockCount(1);
            mLockedOwners.emplace_back(owner);
        }
    }
}

void LanguageRes::UnlockOwner() {
    // Exactly the records locked are unlocked, whatever the databases hold by now; the list is
    // emptied first, so an unlock reached again meanwhile finds nothing left to give back.
    std::vector<HandleBase> owners;
    owners.swap(mLockedOwners);
    for (HandleBase& owner : owners)
        owner.GetObjectInfo()->ModifyLockCount(-1);
}

MetaOpResult LanguageRes::MetaOperation_Lock(void* object, MetaClassDescription*, MetaMemberDescription*, void*) {
    if (object == nullptr)
        return eMetaOp_Fail;
    static_cast<LanguageRes*>(object)->LockOwner();
    return eMetaOp_Succeed;
}

MetaOpResult LanguageRes::MetaOperation_Unlock(void* object, MetaClassDescription*, MetaMemberDescription*, void*) {
    if (object == nullptr)
        return eMetaOp_Fail;
    static_cast<LanguageRes*>(object)->UnlockOwner();
    return eMetaOp_Succeed;
}

void LanguageRes::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<LanguageRes> b(description);
    b.Flags(kMetaClassSetOnly8).Extension("lang").TypedEntries(&kLanguageResEntries);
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
    b.Operation<eMetaOpLoad>(&LanguageRes::MetaOperation_Load);
    b.Operation<eMetaOpLocate>(&LanguageRes::MetaOperation_Locate);
    b.Operation<eMetaOpAddToCache>(&LanguageRes::MetaOperation_AddToCache);
    b.Operation<eMetaOpLock>(&LanguageRes::MetaOperation_Lock);
    b.Operation<eMetaOpUnlock>(&LanguageRes::MetaOperation_Unlock);
}
