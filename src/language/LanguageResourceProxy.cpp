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
}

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

bool LanguageResourceProxy::GetShared() {
    RefreshFromDB();
    return mCache.mbShared;
}

const Flags& LanguageResourceProxy::GetFlags() {
    RefreshFromDB();
    return mCache.mFlags;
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
