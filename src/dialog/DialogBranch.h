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

    Handle<PropertySet> GetDefaultProps() override;
    // Empties mItems, then mEnterItems, then mExitItems, each last first, through the resource.
    void RemoveAllChildren() override;
    // Enter items, exit items, then ordinary items; only with recurse.
    void CollectLangResIDs(DArray<int>& ids, bool linesOnly, bool recurse) override;
    void CountLangResRefs(LangResRefCounts& counts, bool linesOnly, bool recurse) override;
    const String& GetName(bool) override { return mName; }
    bool HasValidUIDs() override;
    bool MoveChild(int childID, bool up) override;
    int GetID() override;
    // Ordinary items, then enter items, then exit items.
    void UpdateParentLinks() override;

    // The id is in mItems, mEnterItems or mExitItems.
    bool ContainsItem(int id) const;
    // The first item of the list named so (case ignored), else null.
    Ptr<DialogItem> FindItemByName(const DArray<int>& list, const String& name) const;

    static void RegisterMetaClass(MetaClassDescription* description);
    // Operation eMetaOpSerialize: the walk; reading then moves the older single enter and exit
    // item ids into their lists (once) and sets them to 0.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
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
