#include "dialog/DialogBase.h"

#include "dialog/DialogResource.h"
#include "language/LanguageResourceProxy.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/ObjCacheMgr.h"
#include "services/Rule.h"

#include <new>
#include <utility>

bool DialogIdListHolds(const DArray<int>& ids, int id) {
    for (int held : ids) {
        if (held == id)
            return true;
    }
    return false;
}

DialogBase::~DialogBase() {
    delete mpStyleGuideRefs;
    mpStyleGuideRefs = nullptr;
    DeleteRule();
}

void DialogBase::CollectLangResIDs(DArray<int>&, bool, bool) {}

void DialogBase::CountLangResRefs(LangResRefCounts&, bool, bool) {}

const String& DialogBase::GetName(bool) {
    static const String kEmpty;
    return kEmpty;
}

bool DialogBase::MoveChild(int, bool) {
    return true;
}

bool DialogBase::MoveIdInList(DArray<int>& ids, int childID, bool up) {
    for (int i = 0; i < ids.GetSize(); ++i) {
        if (ids[i] != childID)
            continue;
        const int other = up ? i - 1 : i + 1;
        if (other >= 0 && other < ids.GetSize())
            std::swap(ids[i], ids[other]);
        return true;
    }
    return false;
}

void DialogBase::CollectProxy(const LanguageResourceProxy& proxy, DArray<int>& ids) {
    if (proxy.HasRecord())
        ids.Add(proxy.mLangID);
}

void DialogBase::CountProxy(const LanguageResourceProxy& proxy, LangResRefCounts& counts) {
    if (proxy.HasRecord())
        ++counts[proxy.mLangID];
}

Handle<PropertySet> DialogBase::FindDefaultProps(const char* name) {
    ObjCacheMgr* cache = ObjCacheMgr::Get();
    if (cache == nullptr)
        return Handle<PropertySet>();
    HandleObjectInfo* record = cache->FindCachedObject(String(name));
    if (record == nullptr || record == ObjCacheMgr::GetNullObjectInfo())
        return Handle<PropertySet>();
    return Handle<PropertySet>(record);
}

Rule* DialogBase::GetOrCreateRule() {
    if (mpRule == nullptr) {
        mpRule = new (std::nothrow) Rule();
        if (mpRule == nullptr)
            return nullptr;
        // The rule binds itself to the game-logic set.
        mpRule->mFlags.Set(Rule::kFlagEmbedded);
        mFlags.Set(kFlagHasRule);
    }
    return mpRule;
}

void DialogBase::DeleteRule() {
    delete mpRule;
    mpRule = nullptr;
    mFlags.Clear(kFlagHasRule);
}

void DialogBase::UpdateRuleName() {
    if (mpRule == nullptr)
        return;
    if (mpRule->IsEmpty()) {
        mpRule->mName = String();
        return;
    }
    String name = GetResourceName();
    name += ":";
    name += GetName(true);
    mpRule->mName = name;
}

Ptr<DialogBase> DialogBase::GetParent() {
    if (mParentUID == 0 || mpResource == nullptr)
        return nullptr;
    return mpResource->FindElementByUID(mParentUID);
}

const String& DialogBase::GetResourceName() const {
    static const String kEmpty;
    return mpResource != nullptr ? mpResource->mName : kEmpty;
}

void DialogBase::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DialogBase> b(description);
    b.EnumMember<&DialogBase::mDialogElemType>("mDialogElemType");
    b.Member<&DialogBase::mUID>("mUID");
    b.Member<&DialogBase::mhBackgroundChore>("mhBackgroundChore");
    b.Member<&DialogBase::mbHasStyleGuides>("mbHasStyleGuides");
    b.Member<&DialogBase::mDependentVisBranch>("mDependentVisBranch");
    b.Member<&DialogBase::mDescriptiveName>("mDescriptiveName");
    b.Member<&DialogBase::mFlags>("mFlags");
    b.Member<&DialogBase::mTaskID>("mTaskID");
    b.Operation<eMetaOpSerialize>(&DialogBase::MetaOperation_Serialize);
}

MetaOpResult DialogBase::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                 MetaMemberDescription* member, void* userData) {
    auto* element = static_cast<DialogBase*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (element == nullptr || stream == nullptr)
        return eMetaOp_Fail;

    if (element->mFlags.Test(kFlagHasRule) && (element->mpRule == nullptr || element->mpRule->IsEmpty()))
        element->DeleteRule();
    if (stream->IsWrite())
        element->mbHasStyleGuides = element->mpStyleGuideRefs != nullptr;

    bool ok = Meta::MetaOperation_Serialize(object, description, member, userData) != eMetaOp_Fail;

    if (element->mFlags.Test(kFlagHasRule) && !stream->HasFailed()) {
        Rule* rule = stream->IsRead() ? element->GetOrCreateRule() : element->mpRule;
        if (rule == nullptr) {
            ok = false;
        } else {
            ok &= Meta::PerformSerialize(rule, GetMetaClassDescription<Rule>(), nullptr, *stream) != eMetaOp_Fail;
        }
    } else if (stream->IsRead()) {
        // A rule flag that could not be read keeps no rule.
        element->DeleteRule();
    }

    if (element->mbHasStyleGuides && !stream->HasFailed()) {
        if (stream->IsRead()) {
            delete element->mpStyleGuideRefs;
            element->mpStyleGuideRefs = new DCArray<StyleGuideRef>();
        }
        if (element->mpStyleGuideRefs == nullptr) {
            ok = false;
        } else {
            ok &= Meta::PerformSerialize(element->mpStyleGuideRefs, GetMetaClassDescription<DCArray<StyleGuideRef>>(),
                                         nullptr, *stream) != eMetaOp_Fail;
        }
    }
    return ok && !stream->HasFailed() ? eMetaOp_Succeed : eMetaOp_Fail;
}
