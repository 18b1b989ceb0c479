#pragma once

#include "containers/DArray.h"
#include "core/String.h"
#include "dialog/DialogBase.h"

class DialogItem;

// A named node of a dialog: ordinary, enter and exit items (by id), enter and exit scripts.
class DialogBranch : public DialogBase {
public:
    static constexpr const char* kDefaultPropsName = "Default_Dialog_Branch.prop";
    // The main preferences' key seeding mPersistBGChore of new branches.
    static constexpr const char* kPersistPrefKey = "Default Branch Background Chore Persist Across Jumps";

    // Reading: every field comes from the stream.
    DialogBranch() : DialogBase(nullptr, eBranch) {}
    // A new branch of the resource; mPersistBGChore from kPersistPrefKey, true without it.
    DialogBranch(DialogResource* resource, const String& name);

    DialogBranch(const DialogBranch& other) : DialogBase(other.mpResource, eBranch) { CopyFrom(other); }
    DialogBranch& operator=(const DialogBranch& other) {
        CopyFrom(other);
        return *this;
    }

    Handle<PropertySet> GetDefaultProps() override;
    // Empties mItems, then mEnterItems, then mExitItems, each last first, through the resource.
    void RemoveAllChildren() override;
    // Enter items, exit items, then ordinary items; only with recurse.
    void CollectLangResIDs(DArray<int>& ids, bool linesOnly, bool recurse) override;
    void CountLangResRefs(LangResRefCounts& counts, bool linesOnly, bool recurse) override;
    const String& GetName(bool) override { return mName; }
    void RefreshStyleOverrides(void* context, int value, bool refreshResource) override;
    void UpdateStyleOverrides(const StyleOverrideMap& inherited) override;
    bool HasValidUIDs() override;
    bool MoveChild(int childID, bool up) override;
    int GetID() override;
    // Ordinary items, then enter items, then exit items.
    void UpdateParentLinks() override;

    // The id is in mItems, mEnterItems or mExitItems.
    bool ContainsItem(int id) const;
    // The first item of the list named so (case ignored), else null.
    Ptr<DialogItem> FindItemByName(const DArray<int>& list, const String& name) const;
    // Item categories: the list an item is in, and the list PasteItem fills.
    enum Category { eEnterItem = 0, eExitItem = 1, eOrdinaryItem = 2 };

    // The operations below take one of mItems, mEnterItems and mExitItems as list.
    Ptr<DialogItem> GetItemAt(const DArray<int>& list, int index) const;
    // The first position of the list holding that very item, else -1.
    int IndexOfItem(const DArray<int>& list, const DialogItem* item) const;
    // Takes the id out of the list (later ones move up) and removes the item from the resource.
    void RemoveItemAt(DArray<int>& list, int index);
    bool RemoveLastItem(DArray<int>& list);
    bool RemoveItem(DArray<int>& list, const DialogItem* item);
    // mItems, then mEnterItems, then mExitItems; true when one removed it.
    bool RemoveItemFromAnyList(const DialogItem* item);
    // In the first list (ordinary, enter, exit) holding the item where the neighbour exists;
    // false when no list allows the move.
    bool MoveItem(const DialogItem* item, bool up);
    // eEnterItem, else eExitItem, else eOrdinaryItem (also for an item in no list).
    int GetItemCategory(const DialogItem* item) const;
    // A new item of the resource named baseName and the smallest n the list's names lack (case
    // ignored), parented here and appended; null when none could be made.
    Ptr<DialogItem> AddNewItem(DArray<int>& list, const String& baseName);
    Ptr<DialogItem> AddNewItem() { return AddNewItem(mItems, String("item ")); }
    Ptr<DialogItem> AddNewEnterItem() { return AddNewItem(mEnterItems, String("Enter ")); }
    Ptr<DialogItem> AddNewExitItem() { return AddNewItem(mExitItems, String("Exit ")); }
    // A new item of the category copying source, named as the source or, while an item of any
    // list has that name, the source's name followed by 1, 2...; null for a null source or a
    // category outside 0 to 2.
    Ptr<DialogItem> PasteItem(const DialogItem* source, int category);
    // Removes this branch's items, then copies the base part, name, scripts, mPersistBGChore and
    // a duplicate of each item of other (enter, exit, then ordinary items; new ids).
    void CopyFrom(const DialogBranch& other);

    static void RegisterMetaClass(MetaClassDescription* description);
    // Operation eMetaOpSerialize: the walk; reading then moves the older single enter and exit
    // item ids into their lists (once) and sets them to 0.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    // Operation eMetaOpCollectTyped: the members, then, with request flag kCollectThroughIds, every item.
    static MetaOpResult MetaOperation_CollectTyped(void* object, MetaClassDescription* description,
                                                   MetaMemberDescription* member, void* userData);

    String mName;
    DArray<int> mItems;
    std::int32_t mEnterItemID = 0;
    std::int32_t mExitItemID = 0;
    DArray<int> mEnterItems;
    DArray<int> mExitItems;
    String mEnterScript;
    String mExitScript;
    bool mPersistBGChore = false;

private:
    // Each child list in the order of the walks over enter, exit and ordinary items.
    template <class F> void ForEachItem(F&& visit);
};
META_TYPE_NAME(DialogBranch, "class DialogBranch");
