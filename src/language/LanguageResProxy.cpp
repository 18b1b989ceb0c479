#include "language/LanguageResProxy.h"

#include "language/LanguageDB.h"
#include "language/LanguageRes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

void LanguageResProxy::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<LanguageResProxy> b(description);
    b.Member<&LanguageResProxy::mID>("mID");
    b.Operation<eMetaOpObjectState>(&LanguageResProxy::MetaOperation_ObjectState);
    b.Operation<eMetaOpToString>(&LanguageResProxy::MetaOperation_ToString);
}

LanguageRes* LanguageResProxy::Resolve(LocalizeInfo& info, bool search) const {
    if (mID == 0)
        return nullptr;
    LanguageDB* database = nullptr;
    LanguageRes* record = LanguageDB::FindLanguageRes(mID, &database, search);
    if (record != nullptr && database != nullptr)
        info = database->GetActiveLocalizeInfo();
    return record;
}

String LanguageResProxy::GetPrefix(bool search) const {
    LocalizeInfo info;
    LanguageRes* record = Resolve(info, search);
    return record != nullptr ? record->GetPrefix(info, false) : String();
}

String LanguageResProxy::GetText(bool search) const {
    LocalizeInfo info;
    LanguageRes* record = Resolve(info, search);
    return record != nullptr ? record->GetText(info, false) : String();
}

bool LanguageResProxy::GetPrefixAndText(String& prefix, String& text, bool search) const {
    LocalizeInfo info;
    LanguageRes* record = Resolve(info, search);
    if (record == nullptr)
        return false;
    prefix = record->GetPrefix(info, false);
    text = record->GetText(info, false);
    return true;
}

const Flags& LanguageResProxy::GetFlags(bool search) const {
    static const Flags kNoFlags;
    LocalizeInfo info;
    LanguageRes* record = Resolve(info, search);
    return record != nullptr ? record->mFlags : kNoFlags;
}

bool LanguageResProxy::GetAlias(std::uint32_t& alias, LanguageRes* resolved) const {
    LocalizeInfo info;
    LanguageRes* record = resolved != nullptr ? resolved : Resolve(info, false);
    alias = record != nullptr ? static_cast<std::uint32_t>(record->mIDAlias) : 0;
    return alias != 0;
}

bool LanguageResProxy::Exists(bool search) const {
    LocalizeInfo info;
    return Resolve(info, search) != nullptr;
}

String LanguageResProxy::GetFileName(bool search) const {
    LocalizeInfo info;
    LanguageRes* record = Resolve(info, search);
    return record != nullptr ? record->GetFileName() : String();
}

MetaOpResult LanguageResProxy::MetaOperation_ObjectState(void* object, MetaClassDescription* description,
                                                         MetaMemberDescription* member, void* userData) {
    Meta::MetaOperation_ObjectState(object, description, member, userData);
    return eMetaOp_Succeed;
}

MetaOpResult LanguageResProxy::MetaOperation_ToString(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                      void* userData) {
    if (object == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    *static_cast<String*>(userData) = static_cast<LanguageResProxy*>(object)->GetText(true);
    return eMetaOp_Succeed;
}
