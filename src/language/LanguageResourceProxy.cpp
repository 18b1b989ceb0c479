#include "language/LanguageResourceProxy.h"

#include "core/Console.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"

LanguageDatabase* LanguageResourceProxy::OpenDatabase(const Handle<LanguageDatabase>& database) {
    if (!database.IsEmpty()) {
        if (auto* object = database.GetObject())
            return object;
    }
    return GetGameLanguageDatabase().GetObject();
}

void LanguageResourceProxy::Fill(const LanguageResource& record) {
    mCache.mPrefix = record.mPrefix;
    mCache.mText = record.mText;
    mCache.mbShared = record.mShared;
    mCache.mbAllowSharing = record.mAllowSharing;
    mCache.mbNoAnim = record.mbNoAnim;
    mCache.mFlags = record.mFlags;
    mCache.mhAnimation = record.mhAnimation;
    mCache.mhVoiceData = record.mhVoiceData;
}

LanguageResourceProxy::~LanguageResourceProxy() = default;

void LanguageResourceProxy::Initialize(Handle<LanguageDatabase> database) {
    LanguageDatabase* opened = OpenDatabase(database);
    if (opened == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Error in LanguageResourceProxy::Initialize(), cannot open game language database\n");
        return;
    }
    if (Ptr<LanguageResource> record = opened->GetResource(mLangID))
        Fill(*record);
}

void LanguageResourceProxy::RefreshFromDB() {
    // Unlinked: the values read last are all there is (id -1 names nothing to refresh from).
    if (IsUnlinked())
        return;
    LanguageDatabase* opened = OpenDatabase(Handle<LanguageDatabase>());
    if (opened == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Error in LanguageResourceProxy::RefreshFromDB(), cannot open game language database\n");
        return;
    }
    if (Ptr<LanguageResource> record = opened->GetResource(mLangID))
        Fill(*record);
    else
        mCache.Clear();
}

Ptr<LanguageResource> LanguageResourceProxy::GetLanguageResource() const {
    LanguageDatabase* opened = GetGameLanguageDatabase().GetObject();
    return opened != nullptr ? opened->GetResource(mLangID) : Ptr<LanguageResource>();
}

void LanguageResourceProxy::Unlink() {
    if (!IsValid())
        return;
    RefreshFromDB();
    mLangID = kNoRecord;
    mStatus |= kStatusUnlinked;
}

const String& LanguageResourceProxy::GetPrefix(bool refresh) {
    if (refresh)
        RefreshFromDB();
    return mCache.mPrefix;
}

const String& LanguageResourceProxy::GetText(bool refresh) {
    if (refresh)
        RefreshFromDB();
    return mCache.mText;
}

bool LanguageResourceProxy::IsModifiedSharedDBRec(String* prefixOut, String* textOut) const {
    LanguageDatabase* opened = OpenDatabase(Handle<LanguageDatabase>());
    if (opened == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Error in LanguageResourceProxy::IsModifiedSharedDBRec(), cannot open game language database\n");
        return false;
    }
    Ptr<LanguageResource> record = opened->GetResource(mLangID);
    if (!record || !record->mShared)
        return false;
    const bool differs = !record->mPrefix.EqualsNoCase(mCache.mPrefix) || record->mText != mCache.mText;
    if (!differs)
        return false;
    if (prefixOut != nullptr)
        *prefixOut = record->mPrefix;
    if (textOut != nullptr)
        *textOut = record->mText;
    return true;
}

Handle<Animation> LanguageResourceProxy::GetAnimation() {
    RefreshFromDB();
    return mCache.mhAnimation;
}

Handle<SoundData> LanguageResourceProxy::GetVoiceData() {
    RefreshFromDB();
    return mCache.mhVoiceData;
}

bool LanguageResourceProxy::GetNoAnim() {
    RefreshFromDB();
    return mCache.mbNoAnim;
}

const Flags& LanguageResourceProxy::GetFlags() {
    RefreshFromDB();
    return mCache.mFlags;
}

bool LanguageResourceProxy::GetShared() {
    RefreshFromDB();
    return mCache.mbShared;
}

bool LanguageResourceProxy::GetAllowSharing() {
    RefreshFromDB();
    return mCache.mbAllowSharing;
}

void LanguageResourceProxy::SetPrefix(const String& prefix) {
    mCache.mPrefix = prefix;
    mCache.mPrefix.Trim().ToUpper();
}

void LanguageResourceProxy::SetText(const String& text) {
    mCache.mText = LanguageResource::NormaliseText(text);
}

void LanguageResourceProxy::SetNoAnim(bool noAnim) {
    mCache.mbNoAnim = noAnim;
    mCache.mChangeMask |= kChangedNoAnim;
}

void LanguageResourceProxy::SetFlags(const Flags& flags) {
    mCache.mFlags = flags;
    mCache.mChangeMask |= kChangedFlags;
}

void LanguageResourceProxy::SetAnimation(const Handle<Animation>& animation) {
    mCache.mhAnimation = animation;
    mCache.mChangeMask |= kChangedAnimation;
}

void LanguageResourceProxy::SetVoiceData(const Handle<SoundData>& voice) {
    mCache.mhVoiceData = voice;
    mCache.mChangeMask |= kChangedVoice;
}

void LanguageResourceProxy::ApplyChanges(LanguageResource* record) const {
    if (record == nullptr)
        return;
    const std::uint32_t mask = mCache.mChangeMask;
    if ((mask & kChangedAnimation) != 0)
        record->SetAnimation(mCache.mhAnimation);
    if ((mask & kChangedVoice) != 0)
        record->SetVoiceData(mCache.mhVoiceData);
    if ((mask & kChangedNoAnim) != 0)
        record->SetNoAnim(mCache.mbNoAnim);
    if ((mask & kChangedFlags) != 0)
        record->SetFlags(mCache.mFlags);
}

LanguageResource* LanguageResourceProxy::GetWorkingResource(bool recreate) {
    if (recreate || !mpWorking)
        mpWorking = std::make_unique<LanguageResourceCopy>();
    return mpWorking->GetRecord();
}

String LanguageResourceProxy::ToString() const {
    String text("\"");
    if (!mCache.mPrefix.empty()) {
        text += mCache.mPrefix;
        text += ": ";
    }
    text += mCache.mText;
    text += "\"";
    return text;
}

void LanguageResourceProxy::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<LanguageResourceProxy> b(description);
    b.Member<&LanguageResourceProxy::mLangID>("mLangID");
    b.Operation<eMetaOpSerialize>(&LanguageResourceProxy::MetaOperation_Serialize);
}

MetaOpResult LanguageResourceProxy::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                            MetaMemberDescription* member, void* userData) {
    auto* proxy = static_cast<LanguageResourceProxy*>(object);
    if (proxy == nullptr)
        return eMetaOp_Fail;
    const MetaOpResult result = Meta::MetaOperation_Serialize(object, description, member, userData);
    proxy->Initialize(Handle<LanguageDatabase>());
    return result;
}
