#include "dialog/DialogBranch.h"

#include "app/GameEngine.h"
#include "dialog/DialogResource.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

namespace {

// Removes the list's items last first, through the resource.
void RemoveItems(DialogResource* resource, DArray<int>& ids) {
    while (!ids.IsEmpty()) {
        const int id = ids[ids.GetSize() - 1];
        ids.RemoveElement(ids.GetSize() - 1);
        if (resource != nullptr)
            resource->RemoveResItem(id);
    }
}

// The older single item id joins the list once and is cleared.
void MoveLegacyItem(std::int32_t& itemID, DArray<int>& ids) {
    if (itemID == 0)
        return;
    if (!DialogIdListHolds(ids, itemID))
        ids.Add(itemID);
    itemID = 0;
}

} // namespace

DialogBranch::DialogBranch(DialogResource* resource, const String& name)
    : DialogBase(resource, eBranch), mName(name), mPersistBGChore(true) {
    if (PropertySet* prefs = GameEngine::GetLoadedPrefs()) {
        bool persist = true;
        if (prefs->GetKeyValue<bool>(Symbol(kPersistPrefKey), persist, true))
            mPersistBGChore = persist;
    }
}

template <class F> void DialogBranch::ForEachItem(F&& visit) {
    if (mpResource == nullptr)
        return;
    for (DArray<int>* list : {&mEnterItems, &mExitItems, &mItems}) {
        for (int id : *list) {
            if (Ptr<DialogItem> item = mpResource->GetItem(id))
                visit(*item);
        }
    }
}

Handle<PropertySet> DialogBranch::GetDefaultProps() {
    return FindDefaultProps(kDefaultPropsName);
}

void DialogBranch::RemoveAllChildren() {
    RemoveItems(mpResource, mItems);
    RemoveItems(mpResource, mEnterItems);
    RemoveItems(mpResource, mExitItems);
}

void DialogBranch::CollectLangResIDs(DArray<int>& ids, bool linesOnly, bool recurse) {
    if (recurse)
        ForEachItem([&](DialogItem& item) { item.CollectLangResIDs(ids, linesOnly, recurse); });
}

void DialogBranch::CountLangResRefs(LangResRefCounts& counts, bool linesOnly, bool recurse) {
    if (recurse)
        ForEachItem([&](DialogItem& item) { item.CountLangResRefs(counts, linesOnly, recurse); });
}

bool DialogBranch::HasValidUIDs() {
    bool valid = mUID != 0;
    ForEachItem([&](DialogItem& item) { valid = item.HasValidUIDs() && valid; });
    return valid;
}

bool DialogBranch::MoveChild(int childID, bool up) {
    if (!ContainsItem(childID) || mpResource == nullptr)
        return false;
    // The first list holding the item where the neighbour exists.
    for (DArray<int>* list : {&mItems, &mEnterItems, &mExitItems}) {
        for (int i = 0; i < list->GetSize(); ++i) {
            const int other = up ? i - 1 : i + 1;
            if ((*list)[i] == childID && other >= 0 && other < list->GetSize()) {
                std::swap((*list)[i], (*list)[other]);
                return true;
            }
        }
    }
    return true;
}

int DialogBranch::GetID() {
    return mpResource != nullptr ? mpResource->GetBranchID(this) : 0;
}

void DialogBranch::UpdateParentLinks() {
    if (mpResource == nullptr)
        return;
    for (DArray<int>* list : {&mItems, &mEnterItems, &mExitItems}) {
        for (int id : *list) {
            if (Ptr<DialogItem> item = mpResource->GetItem(id)) {
                item->mParentUID = mUID;
                item->UpdateParentLinks();
            }
        }
    }
}

bool DialogBranch::ContainsItem(int id) const {
    return DialogIdListHolds(mItems, id) || DialogIdListHolds(mEnterItems, id) || DialogIdListHolds(mExitItems, id);
}

Ptr<DialogItem> DialogBranch::FindItemByName(const DArray<int>& list, const String& name) const {
    if (mpResource == nullptr)
        return nullptr;
    for (int id : list) {
        Ptr<DialogItem> item = mpResource->GetItem(id);
        if (item != nullptr && item->mName.EqualsNoCase(name))
            return item;
    }
    return nullptr;
}

void DialogBranch::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DialogBranch> b(description);
    b.BaseClass<DialogBase>();
    b.Member<&DialogBranch::mName>("mName");
    b.Member<&DialogBranch::mItems>("mItems");
    b.Member<&DialogBranch::mEnterItemID>("mEnterItemID");
    b.Member<&DialogBranch::mExitItemID>("mExitItemID");
    b.Member<&DialogBranch::mEnterItems>("mEnterItems");
    b.Member<&DialogBranch::mExitItems>("mExitItems");
    b.Member<&DialogBranch::mEnterScript>("mEnterScript");
    b.Member<&DialogBranch::mExitScript>("mExitScript");
    b.Member<&DialogBranch::mPersistBGChore>("mPersistBGChore");
    b.Operation<eMetaOpReserved4>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpSerialize>(&DialogBranch::MetaOperation_Serialize);
}

MetaOpResult DialogBranch::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                   MetaMemberDescription* member, void* userData) {
    auto* branch = static_cast<DialogBranch*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (branch == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    const MetaOpResult result = Meta::MetaOperation_Serialize(object, description, member, userData);
    if (stream->IsRead()) {
        MoveLegacyItem(branch->mEnterItemID, branch->mEnterItems);
        MoveLegacyItem(branch->mExitItemID, branch->mExitItems);
    }
    return result;
}
