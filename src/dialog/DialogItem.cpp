#include "dialog/DialogItem.h"

#include "app/GameEngine.h"
#include "dialog/DialogResource.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

#include "services/Rule.h"

#include <cctype>

namespace {

// "item " followed by a digit 1 to 9 at its first occurrence, case ignored: a name the editor
// made up rather than one an author chose.
bool IsAutomaticItemName(const String& name) {
    std::string lower(name.c_str());
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t at = lower.find("item ");
    return at != std::string::npos && at + 5 < lower.size() && lower[at + 5] >= '1' && lower[at + 5] <= '9';
}

DialogItem::PlayableTest gPlayableTest = nullptr;

} // namespace

void DialogItem::SetPlayableTest(PlayableTest test) {
    gPlayableTest = test;
}

bool DialogItem::IsPlayable() {
    if (gPlayableTest != nullptr)
        return gPlayableTest(*this);
    if (!IsDependentVisBranchVisible())
        return false;
    Rule* rule = mFlags.Test(kFlagHasRule) ? GetOrCreateRule() : nullptr;
    return rule == nullptr || rule->TestConditions();
}

void DialogItem::UpdateStyleOverrides(const StyleOverrideMap& inherited) {
    StyleOverrideMap local;
    BuildLocalStyleOverrides(inherited, local);
    for (int i = 0; i < mExchanges.GetSize(); ++i) {
        if (Ptr<DialogExchange> exchange = GetExchangeAt(i))
            exchange->UpdateStyleOverrides(local);
    }
}

bool DialogItem::MoveChild(int childID, bool up) {
    if (!ContainsExchange(childID) || mpResource == nullptr)
        return false;
    MoveExchange(mpResource->GetExchange(childID).Get(), up);
    return true;
}

int DialogItem::IndexOfExchange(const DialogExchange* exchange) const {
    return IndexOfChild(mpResource, mExchanges, exchange, &DialogResource::GetExchange);
}

void DialogItem::RemoveExchangeAt(int index) {
    const int id = DialogIdListTake(mExchanges, index);
    if (id != 0 && mpResource != nullptr)
        mpResource->RemoveResExchange(id);
}

bool DialogItem::RemoveLastExchange() {
    if (mExchanges.IsEmpty())
        return false;
    RemoveExchangeAt(mExchanges.GetSize() - 1);
    return true;
}

bool DialogItem::RemoveExchange(const DialogExchange* exchange) {
    const int index = IndexOfExchange(exchange);
    if (index < 0)
        return false;
    RemoveExchangeAt(index);
    return true;
}

bool DialogItem::MoveExchange(const DialogExchange* exchange, bool up) {
    return DialogIdListSwap(mExchanges, IndexOfExchange(exchange), up);
}

Ptr<DialogExchange> DialogItem::AddNewExchange() {
    if (mpResource == nullptr)
        return nullptr;
    DialogExchange* exchange = nullptr;
    const int id = mpResource->NewExchange(&exchange);
    if (id == 0)
        return nullptr;
    if (!mExchanges.Add(id)) {
        mpResource->RemoveResExchange(id);
        return nullptr;
    }
    exchange->mParentUID = mUID;
    return exchange;
}

Ptr<DialogExchange> DialogItem::AddExchangeCopy(const DialogExchange* source) {
    if (source == nullptr)
        return nullptr;
    Ptr<DialogExchange> exchange = AddNewExchange();
    if (exchange != nullptr)
        exchange->CopyFrom(*source);
    return exchange;
}

void DialogItem::CopyFrom(const DialogItem& other) {
    if (&other == this)
        return;
    RemoveAllChildren();
    CopyBaseFrom(other);
    mName = other.mName;
    mPlaybackMode = other.mPlaybackMode;
    mExitTrigger = other.mExitTrigger;
    mEnterScript = other.mEnterScript;
    mExitScript = other.mExitScript;
    mBranchLink = other.mBranchLink;
    mbSpoken = other.mbSpoken;
    mbAllowAutoActing = other.mbAllowAutoActing;
    mbCutscene = other.mbCutscene;
    mbResetCurExchangeOnBranchReEntry = other.mbResetCurExchangeOnBranchReEntry;
    mhTexture = other.mhTexture;
    mbFallbackModeOn = other.mbFallbackModeOn;
    mFallbackInput = other.mFallbackInput;
    mDispTextProxy = other.mDispTextProxy;
    DuplicateChildren(mpResource, other.mpResource, other.mExchanges, mExchanges, mUID, &DialogResource::GetExchange,
                      &DialogResource::DuplicateExchange, &DialogResource::RemoveResExchange);
}

DialogItem::DialogItem(DialogResource* resource, const String& name) : DialogBase(resource, eItem), mName(name) {
    PropertySet* prefs = GameEngine::GetLoadedPrefs();
    const Symbol key(kPlaybackModePrefKey);
    if (prefs != nullptr && prefs->ExistKey(key, true)) {
        EnumPlaybackMode mode;
        if (prefs->GetKeyValue<EnumPlaybackMode>(key, mode, true))
            mPlaybackMode = mode;
    }
}

Handle<PropertySet> DialogItem::GetDefaultProps() {
    return FindDefaultProps(kDefaultPropsName);
}

void DialogItem::RemoveAllChildren() {
    while (!mExchanges.IsEmpty()) {
        const int id = mExchanges[mExchanges.GetSize() - 1];
        mExchanges.RemoveElement(mExchanges.GetSize() - 1);
        if (mpResource != nullptr)
            mpResource->RemoveResExchange(id);
    }
}

void DialogItem::CollectLangResIDs(DArray<int>& ids, bool linesOnly, bool recurse) {
    if (!linesOnly)
        CollectProxy(mDispTextProxy, ids);
    if (!recurse)
        return;
    for (int i = 0; i < mExchanges.GetSize(); ++i) {
        if (Ptr<DialogExchange> exchange = GetExchangeAt(i))
            exchange->CollectLangResIDs(ids, linesOnly, recurse);
    }
}

void DialogItem::CountLangResRefs(LangResRefCounts& counts, bool linesOnly, bool recurse) {
    if (!linesOnly)
        CountProxy(mDispTextProxy, counts);
    if (!recurse)
        return;
    for (int i = 0; i < mExchanges.GetSize(); ++i) {
        if (Ptr<DialogExchange> exchange = GetExchangeAt(i))
            exchange->CountLangResRefs(counts, linesOnly, recurse);
    }
}

const String& DialogItem::GetName(bool refreshText) {
    Ptr<DialogExchange> first = GetExchangeAt(0);
    if (!mName.empty() && !IsAutomaticItemName(mName))
        return mName;
    const String& display = mDispTextProxy.GetText(refreshText);
    if (!display.empty())
        return display;
    if (first != nullptr) {
        const String& exchangeText = first->mDispTextProxy.GetText(refreshText);
        if (!exchangeText.empty())
            return exchangeText;
        if (first->GetNumLines() > 0) {
            if (Ptr<DialogLine> line = first->GetLine(0))
                return line->mLangResProxy.GetText(refreshText);
        }
    }
    return mName;
}

bool DialogItem::HasValidUIDs() {
    bool valid = mUID != 0;
    for (int i = 0; i < mExchanges.GetSize(); ++i) {
        Ptr<DialogExchange> exchange = GetExchangeAt(i);
        if (exchange != nullptr && !exchange->HasValidUIDs())
            valid = false;
    }
    return valid;
}

int DialogItem::GetID() {
    return mpResource != nullptr ? mpResource->GetItemID(this) : 0;
}

void DialogItem::UpdateParentLinks() {
    for (int i = 0; i < mExchanges.GetSize(); ++i) {
        if (Ptr<DialogExchange> exchange = GetExchangeAt(i)) {
            exchange->mParentUID = mUID;
            exchange->UpdateParentLinks();
        }
    }
}

bool DialogItem::ContainsExchange(int id) const {
    return DialogIdListHolds(mExchanges, id);
}

Ptr<DialogExchange> DialogItem::GetExchangeAt(int index) const {
    if (mpResource == nullptr || index < 0 || index >= mExchanges.GetSize())
        return nullptr;
    return mpResource->GetExchange(mExchanges[index]);
}

void DialogItem::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DialogItem> b(description);
    b.BaseClass<DialogBase>();
    b.Member<&DialogItem::mExchanges>("mExchanges");
    b.Member<&DialogItem::mName>("mName");
    b.Member<&DialogItem::mDispTextProxy>("mDispTextProxy");
    b.Member<&DialogItem::mPlaybackMode>("mPlaybackMode");
    b.Member<&DialogItem::mEnterScript>("mEnterScript");
    b.Member<&DialogItem::mExitScript>("mExitScript");
    b.Member<&DialogItem::mExitTrigger>("mExitTrigger");
    b.Member<&DialogItem::mBranchLink>("mBranchLink");
    b.Member<&DialogItem::mbSpoken>("mbSpoken");
    b.Member<&DialogItem::mbFallbackModeOn>("mbFallbackModeOn");
    b.Member<&DialogItem::mFallbackInput>("mFallbackInput");
    b.Member<&DialogItem::mbResetCurExchangeOnBranchReEntry>("mbResetCurExchangeOnBranchReEntry");
    b.Member<&DialogItem::mbAllowAutoActing>("mbAllowAutoActing");
    b.Member<&DialogItem::mbCutscene>("mbCutscene");
    b.Member<&DialogItem::mhTexture>("mhTexture");
    b.Member<&DialogItem::mUserData>("mUserData");
    b.Operation<eMetaOpReserved4>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpSerialize>(&Meta::MetaOperation_Serialize);
    b.Operation<eMetaOpCollectTyped>(&DialogItem::MetaOperation_CollectTyped);
}

MetaOpResult DialogItem::MetaOperation_CollectTyped(void* object, MetaClassDescription* description,
                                                    MetaMemberDescription* member, void* userData) {
    auto* item = static_cast<DialogItem*>(object);
    auto* request = static_cast<Meta::CollectTyped*>(userData);
    if (item == nullptr || request == nullptr)
        return eMetaOp_Fail;
    MetaOpResult result = Meta::MetaOperation_CollectTyped(object, description, member, userData);
    if ((request->mFlags & kCollectThroughIds) != 0)
        CollectChildren<DialogExchange>(item->mpResource, item->mExchanges, &DialogResource::GetExchange, userData,
                                        result);
    return result;
}
