#pragma once

#include "containers/DArray.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/Ptr.h"
#include "containers/Set.h"
#include "core/String.h"
#include "dialog/DialogBranch.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogLine.h"
#include "dialog/DialogText.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

#include <cstdint>

// A classic dialog resource (extension "dlg"): every dialog with its branches, items,
// exchanges, lines and texts, kept flat in one map per kind from a resource-local id to the
// element, and the ordered top-level lists of dialogs, solo items and texts.
//
// The maps own their elements: removing an entry deletes the element, destroying the resource
// deletes them all. Loading and saving drop the elements nothing reaches, with one line each on
// the channel kChannel. Main thread only.
class DialogResource {
public:
    static constexpr const char* kChannel = "Dialog System";
    static constexpr std::int32_t kMaxID = 0x7FFFFFFF;

    DialogResource() = default;
    DialogResource(const DialogResource&) = delete;
    DialogResource& operator=(const DialogResource&) = delete;
    ~DialogResource();

    Ptr<DialogDialog> GetDialog(int id) const;
    Ptr<DialogBranch> GetBranch(int id) const;
    Ptr<DialogItem> GetItem(int id) const;
    Ptr<DialogExchange> GetExchange(int id) const;
    Ptr<DialogLine> GetLine(int id) const;
    Ptr<DialogText> GetText(int id) const;
    // The element whose id stands at index of mDialogs, mSoloItems or mTexts; null out of range.
    Ptr<DialogDialog> GetDialogAt(int index) const;
    Ptr<DialogItem> GetSoloItemAt(int index) const;
    Ptr<DialogText> GetTextAt(int index) const;

    // First in list order whose name equals name, case ignored.
    Ptr<DialogDialog> FindDialogByName(const String& name) const;
    Ptr<DialogItem> FindSoloItemByName(const String& name, bool playableOnly) const;
    Ptr<DialogText> FindTextByName(const String& name) const;
    // First of the kind, in ascending id order, with that mUID.
    Ptr<DialogDialog> FindDialogByUID(std::uint32_t uid) const;
    Ptr<DialogBranch> FindBranchByUID(std::uint32_t uid) const;
    Ptr<DialogItem> FindItemByUID(std::uint32_t uid) const;
    Ptr<DialogExchange> FindExchangeByUID(std::uint32_t uid) const;
    Ptr<DialogLine> FindLineByUID(std::uint32_t uid) const;
    Ptr<DialogText> FindTextByUID(std::uint32_t uid) const;
    // Dialogs, branches, items, exchanges, lines, texts: the first hit.
    Ptr<DialogBase> FindElementByUID(std::uint32_t uid) const;
    // First dialog, or item (solo or not), in ascending id order with that mTaskID.
    Ptr<DialogDialog> FindDialogByTaskID(std::uint32_t task) const;
    Ptr<DialogItem> FindItemByTaskID(std::uint32_t task) const;

    // The key the map holds that very element under; 0 when it does not hold it.
    int GetDialogID(const DialogDialog* dialog) const;
    int GetBranchID(const DialogBranch* branch) const;
    int GetItemID(const DialogItem* item) const;
    int GetExchangeID(const DialogExchange* exchange) const;
    int GetLineID(const DialogLine* line) const;
    int GetTextID(const DialogText* text) const;

    // The counter moved past every id in use (2147483647 wraps to 1); the id is taken only when
    // an element is entered under it. Never answers an id in use; 0 when every id is.
    int NextDialogID();
    int NextBranchID();
    int NextItemID();
    int NextExchangeID();
    int NextLineID();
    int NextTextID();
    // The chore counter plus one (2147483647 wraps to 1); never checked for uniqueness.
    int NextChoreID();

    // New elements of the resource under fresh ids; each answers the id (0 when none could be
    // made) and hands the element out when out is given. Dialogs and texts also join their
    // top-level list; a new dialog comes with its "START" branch.
    int NewDialog(const String& name, DialogDialog** out = nullptr);
    int NewBranch(DialogBranch** out = nullptr);
    int NewItem(DialogItem** out = nullptr);
    int NewSoloItem(const String& name, DialogItem** out = nullptr);
    int NewExchange(DialogExchange** out = nullptr);
    int NewLine(DialogLine** out = nullptr);
    int NewText(const String& name, DialogText** out = nullptr);

    // Removal, depth first: the entry goes, the element's children go through their kind's
    // removal, the element is deleted and its id leaves the top-level list. An unknown id only
    // leaves the list.
    void RemoveResDialog(int id);
    void RemoveResBranch(int id);
    void RemoveResItem(int id);
    void RemoveResExchange(int id);
    void RemoveResLine(int id);
    void RemoveResText(int id);
    // Removes every element nothing reaches, kind by kind, one kChannel line each (children of
    // an earlier victim go without one).
    void RemoveUnreferenced();
    // Deletes every element; the lists and counters stay.
    void ClearAll();
    // Sets mParentUID down from every listed dialog and solo item.
    void UpdateParentLinks();
    // Rebuilds the style overrides: every listed dialog, then every solo item, from nothing.
    void UpdateAllStyleOverrides();

    // Editing. Removal by name (first in list order, case ignored) or UID; nothing when the
    // lookup finds nothing.
    void RemoveDialogByName(const String& name);
    void RemoveDialogByUID(std::uint32_t uid);
    void RemoveSoloItemByName(const String& name);
    void RemoveItemByUID(std::uint32_t uid);
    void RemoveTextByName(const String& name);
    // New elements stored under fresh ids but listed nowhere; the id (0 when none was made).
    int CreateDialog(DialogDialog** out = nullptr);
    int CreateItem(DialogItem** out, const String& name);
    int CreateText(DialogText** out, const String& name);
    // Created, named "dialog <n>", "item <n>", "text <n>" (the smallest n the list's names lack,
    // case ignored) and listed at the end; null when none could be made.
    Ptr<DialogDialog> AddNewDialog();
    Ptr<DialogItem> AddNewSoloItem();
    Ptr<DialogText> AddNewText();
    // Deep copies under fresh ids of this resource (the source may belong to another one), listed
    // nowhere; the id, 0 for a null source or when none could be made.
    int CopyDialog(const DialogDialog* source, DialogDialog** out = nullptr);
    int CopyBranch(const DialogBranch* source, DialogBranch** out = nullptr);
    int CopyItem(const DialogItem* source, DialogItem** out = nullptr);
    int CopyExchange(const DialogExchange* source, DialogExchange** out = nullptr);
    int CopyLine(const DialogLine* source, DialogLine** out = nullptr);
    int CopyText(const DialogText* source, DialogText** out = nullptr);
    int DuplicateDialog(const DialogDialog* source, DialogDialog** out = nullptr) { return CopyDialog(source, out); }
    int DuplicateBranch(const DialogBranch* source, DialogBranch** out = nullptr) { return CopyBranch(source, out); }
    int DuplicateItem(const DialogItem* source, DialogItem** out = nullptr) { return CopyItem(source, out); }
    int DuplicateExchange(const DialogExchange* source, DialogExchange** out = nullptr) {
        return CopyExchange(source, out);
    }
    int DuplicateLine(const DialogLine* source, DialogLine** out = nullptr) { return CopyLine(source, out); }
    int DuplicateText(const DialogText* source, DialogText** out = nullptr) { return CopyText(source, out); }
    // A copy listed at the end, named as the source, or (dialogs always, solo items and texts
    // when the preferences "Dialog - Postfix Solo Items" / "Dialog - Postfix Text Items" are
    // true or missing) the source's name followed by 1, 2... until no listed one has it.
    Ptr<DialogDialog> PasteDialog(const DialogDialog* source);
    Ptr<DialogItem> PasteSoloItem(const DialogItem* source);
    Ptr<DialogText> PasteText(const DialogText* source);
    // Swaps the element's first place in its top-level list with the one before (up) or after;
    // false when it is not held, not listed or already at that end.
    bool MoveDialog(const DialogDialog* dialog, bool up);
    bool MoveSoloItem(const DialogItem* item, bool up);
    bool MoveText(const DialogText* text, bool up);
    // The dialog, else the solo item, else the text with that UID, moved in its list.
    bool MoveElementByUID(std::uint32_t uid, bool up);

    // Marks every language record the elements hold as shared. False, with a line, when the
    // game language database cannot be had; an id it lacks only gets a warning.
    bool ShareAllLanguageResources();
    // Language bookkeeping for the editing tool (DialogToolBookkeeping.cpp). Each visits the
    // kinds in the order dialogs, branches, items, exchanges, lines, texts, each kind by
    // ascending id, without descending into children. Only ids whose record the game language
    // database holds take part; linesOnly leaves out the display texts of items, exchanges and
    // texts.
    // Appends every id not yet in ids, in the order found.
    void CollectLanguageResourceIDs(DArray<int>& ids, bool linesOnly);
    // One per use into counts (an id met first enters with 1).
    void CountLanguageResourceIDs(LangResRefCounts& counts);
    // How many references of the resource name id; 0 when none.
    int CountLanguageResourceIDUses(int id);
    // Every language proxy holding oldID takes newID; the others stay as they are.
    void RemapLanguageResourceID(int oldID, int newID);
    // Every proxy whose record the database holds keeps the record's texts and lets go of the
    // record (id -1, marked unlinked); proxies without a record stay as they are.
    void DetachLanguageResources();
    // The resource names of the chores the exchanges play.
    void CollectExchangeChoreNames(Set<String>& names);
    // The collect walk over the resource's own members, then over every element (each element
    // once: the request's kCollectThroughIds is not passed on). Registered as the resource's
    // eMetaOpCollectTyped.
    MetaOpResult CollectTyped(Meta::CollectTyped& request);

    // One export row per line that builds one (BuildExportRow, width 6), numbered 10, 20, ...
    // from 10 at every call: lines of each dialog's branches (enter, plain, exit items), then of
    // the solo items, each item's exchanges and their lines in order.
    void ExportLineTexts(DCArray<String>& out, const DialogLineExportOptions* options);

    // Enters a made element under a fresh id of its kind (deleting it when none is left); the id
    // or 0. Lists nothing.
    int EnterDialog(DialogDialog* dialog, DialogDialog** out);
    int EnterBranch(DialogBranch* branch, DialogBranch** out);
    int EnterItem(DialogItem* item, DialogItem** out);
    int EnterExchange(DialogExchange* exchange, DialogExchange** out);
    int EnterLine(DialogLine* line, DialogLine** out);
    int EnterText(DialogText* text, DialogText** out);

    static void RegisterMetaClass(MetaClassDescription* description);
    // Operation eMetaOpSerialize. Writing: the purge, the name from the stream, the walk, six counts, then per
    // kind all ids and all records (lines lose their rules). Reading: the name, the walk, the
    // counts (each checked against the bytes left), the records, then the purge, the parent
    // links and the rule names. Fails when the stream failed; what was read stays.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    // Operation eMetaOpCollectTyped: CollectTyped.
    static MetaOpResult MetaOperation_CollectTyped(void* object, MetaClassDescription* description,
                                                   MetaMemberDescription* member, void* userData);
    // Operation eMetaOpSetObjectName: the name.
    static MetaOpResult MetaOperation_SetObjectName(void* object, MetaClassDescription* description,
                                                    MetaMemberDescription* member, void* userData);

    Map<int, Ptr<DialogDialog>> mResDialogs;
    Map<int, Ptr<DialogBranch>> mResBranches;
    Map<int, Ptr<DialogItem>> mResItems;
    Map<int, Ptr<DialogExchange>> mResExchanges;
    Map<int, Ptr<DialogLine>> mResLines;
    Map<int, Ptr<DialogText>> mResTexts;
    std::int32_t miNextDialogID = 1;
    std::int32_t miNextBranchID = 1;
    std::int32_t miNextItemID = 1;
    std::int32_t miNextExchangeID = 1;
    std::int32_t miNextLineID = 1;
    std::int32_t miNextTextID = 1;
    std::int32_t miNextChoreID = 1;
    String mName;
    std::uint32_t mTaskID = 0;
    std::int32_t mProjectID = -1;
    String mResourcePath;
    DArray<int> mDialogs;
    DArray<int> mSoloItems;
    DArray<int> mTexts;
};
META_TYPE_NAME(DialogResource, "class DialogResource");

// The first index of ids whose element in the resource is that very element; -1 when none.
template <class T>
int IndexOfChild(const DialogResource* resource, const DArray<int>& ids, const T* element,
                 Ptr<T> (DialogResource::*get)(int) const) {
    if (resource == nullptr || element == nullptr)
        return -1;
    for (int i = 0; i < ids.GetSize(); ++i) {
        if ((resource->*get)(ids[i]).Get() == element)
            return i;
    }
    return -1;
}

// A copy in resource to of each element that ids name in resource from, under a new id appended
// to into, parented to parentUID. Missing elements are skipped.
template <class T>
void DuplicateChildren(DialogResource* to, const DialogResource* from, const DArray<int>& ids, DArray<int>& into,
                       std::uint32_t parentUID, Ptr<T> (DialogResource::*get)(int) const,
                       int (DialogResource::*duplicate)(const T*, T**), void (DialogResource::*remove)(int)) {
    if (to == nullptr || from == nullptr)
        return;
    for (int id : ids) {
        T* copy = nullptr;
        const int copyID = (to->*duplicate)((from->*get)(id).Get(), &copy);
        if (copyID == 0)
            continue;
        if (!into.Add(copyID)) {
            (to->*remove)(copyID);
            continue;
        }
        copy->mParentUID = parentUID;
    }
}

// Operation eMetaOpCollectTyped of the children a container holds by id, each fetched from the
// resource; result turns to failure when one fails.
template <class T>
void CollectChildren(DialogResource* resource, const DArray<int>& ids, Ptr<T> (DialogResource::*get)(int) const,
                     void* request, MetaOpResult& result) {
    if (resource == nullptr)
        return;
    for (int id : ids) {
        Ptr<T> child = (resource->*get)(id);
        if (child != nullptr && Meta::PerformOperation(child.Get(), GetMetaClassDescription<T>(), nullptr,
                                                       eMetaOpCollectTyped, request) == eMetaOp_Fail)
            result = eMetaOp_Fail;
    }
}

// Creates the persistent default property sets of the element kinds in the object cache, in
// the order dialog, item, branch, exchange, line ("Default_Dialog_Item.prop" with the item's
// run-time keys, the others empty). Sets already cached stay.
void CreateDialogDefaultProps();
