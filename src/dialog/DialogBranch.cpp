#include "dialog/DialogBranch.h"

#include "app/GameEngine.h"
#include "dialog/DialogResource.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

#include <utility>
#include <vector>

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
    MoveItem(mpResource->GetItem(childID).Get(), up);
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

void DialogBranch::RefreshStyleOverrides(void* context, int value, bool refreshResource) {
    DialogBase::RefreshStyleOverrides(context, value, refreshResource);
    ForEachItem([&](DialogItem& item) { item.RefreshStyleOverrides(context, value, false); });
}

void DialogBranch::UpdateStyleOverrides(const StyleOverrideMap& inherited) {
    StyleOverrideMap local;
    BuildLocalStyleOverrides(inherited, local);
    ForEachItem([&](DialogItem& item) { item.UpdateStyleOverrides(local); });
}

Ptr<DialogItem> DialogBranch::GetItemAt(const DArray<int>& list, int index) const {
    if (mpResource == nullptr || index < 0 || index >= list.GetSize())
        return nullptr;
    return mpResource->GetItem(list[index]);
}

int DialogBranch::IndexOfItem(const DArray<int>& list, const DialogItem* item) const {
    return IndexOfChild(mpResource, list, item, &DialogResource::GetItem);
}

void DialogBranch::RemoveItemAt(DArray<int>& list, int index) {
    const int id = DialogIdListTake(list, index);
    if (id != 0 && mpResource != nullptr)
        mpResource->RemoveResItem(id);
}

bool DialogBranch::RemoveLastItem(DArray<int>& list) {
    if (list.IsEmpty())
        return false;
    RemoveItemAt(list, list.GetSize() - 1);
    return true;
}

bool DialogBranch::RemoveItem(DArray<int>& list, const DialogItem* item) {
    const int index = IndexOfItem(list, item);
    if (index < 0)
        return false;
    RemoveItemAt(list, index);
    return true;
}

bool DialogBranch::RemoveItemFromAnyList(const DialogItem* item) {
    return RemoveItem(mItems, item) || RemoveItem(mEnterItems, item) || RemoveItem(mExitItems, item);
}

bool DialogBranch::MoveItem(const DialogItem* item, bool up) {
    for (DArray<int>* list : {&mItems, &mEnterItems, &mExitItems}) {
        if (DialogIdListSwap(*list, IndexOfItem(*list, item), up))
            return true;
    }
    return false;
}

int DialogBranch::GetItemCategory(const DialogItem* item) const {
    if (IndexOfItem(mEnterItems, item) >= 0)
        return eEnterItem;
    if (IndexOfItem(mExitItems, item) >= 0)
        return eExitItem;
    return eOrdinaryItem;
}

Ptr<DialogItem> DialogBranch::AddNewItem(DArray<int>& list, const String& baseName) {
    if (mpResource == nullptr)
        return nullptr;
    std::vector<DialogItem*> named;
    for (int i = 0; i < list.GetSize(); ++i)
        named.push_back(GetItemAt(list, i).Get());
    String name;
    MakeUniqueElementName(named, baseName, name);
    DialogItem* item = nullptr;
    const int id = mpResource->NewItem(&item);
    if (id == 0)
        return nullptr;
    if (!list.Add(id)) {
        mpResource->RemoveResItem(id);
        return nullptr;
    }
    item->mName = name;
    item->mParentUID = mUID;
    return item;
}

Ptr<DialogItem> DialogBranch::PasteItem(const DialogItem* source, int category) {
    if (source == nullptr || category < eEnterItem || category > eOrdinaryItem)
        return nullptr;
    const String name = FreeName(source->mName, [this](const String& candidate) {
        return FindItemByName(mItems, candidate) != nullptr || FindItemByName(mEnterItems, candidate) != nullptr ||
               FindItemByName(mExitItems, candidate) != nullptr;
    });
    Ptr<DialogItem> item = category == eEnterItem  ? AddNewEnterItem()
                           : category == eExitItem ? AddNewExitItem()
                                                   : AddNewItem();
    if (item == nullptr)
        return nullptr;
    item->CopyFrom(*source);
    item->mName = name;
    return item;
}

void DialogBranch::CopyFrom(const DialogBranch& other) {
    if (&other == this)
        return;
    RemoveAllChildren();
    CopyBaseFrom(other);
    mName = other.mName;
    mEnterScript = other.mEnterScript;
    mExitScript = other.mExitScript;
    mPersistBGChore = other.mPersistBGChore;
    // Enter items, exit items, then ordinary items.
    const std::pair<const DArray<int>*, DArray<int>*> lists[] = {
        {&other.mEnterItems, &mEnterItems}, {&other.mExitItems, &mExitItems}, {&other.mItems, &mItems}};
    for (const auto& [from, to] : lists)
        DuplicateChildren(mpResource, other.mpResource, *from, *to, mUID, &DialogResource::GetItem,
                          &DialogResource::DuplicateItem, &DialogResource::RemoveResItem);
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
    b.Operation<eMetaOpCollectTyped>(&DialogBranch::MetaOperation_CollectTyped);
}

MetaOpResult DialogBranch::MetaOperation_CollectTyped(void* object, MetaClassDescription* description,
                                                      MetaMemberDescription* member, void* userData) {
    auto* branch = static_cast<DialogBranch*>(object);
    auto* request = static_cast<Meta::CollectTyped*>(userData);
    if (branch == nullptr || request == nullptr)
        return eMetaOp_Fail;
    MetaOpResult result = Meta::MetaOperation_CollectTyped(object, description, member, userData);
    if ((request->mFlags & kCollectThroughIds) != 0) {
        for (const DArray<int>* list : {&branch->mItems, &branch->mEnterItems, &branch->mExitItems})
            CollectChildren<DialogItem>(branch->mpResource, *list, &DialogResource::GetItem, userData, result);
    }
    return result;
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
