#pragma once

#include "containers/DArray.h"
#include "core/String.h"
#include "dialog/DialogBase.h"

class DialogBranch;

// The top element of a conversation: a named, ordered list of branches (by id).
class DialogDialog : public DialogBase {
public:
    static constexpr const char* kDefaultPropsName = "Default_Dialog_Dialog.prop";

    // Reading: every field comes from the stream.
    DialogDialog() : DialogBase(nullptr, eDialog) {}
    // A new dialog of the resource with one branch, named "START".
    DialogDialog(DialogResource* resource, const String& name);

    Handle<PropertySet> GetDefaultProps() override;
    // Removes the branches last first, through the resource.
    void RemoveAllChildren() override;
    void CollectLangResIDs(DArray<int>& ids, bool linesOnly, bool recurse) override;
    void CountLangResRefs(LangResRefCounts& counts, bool linesOnly, bool recurse) override;
    const String& GetName(bool) override { return mName; }
    bool HasValidUIDs() override;
    bool MoveChild(int childID, bool up) override { return MoveIdInList(mBranches, childID, up); }
    int GetID() override;
    void UpdateParentLinks() override;

    // The resource's branch whose id stands at index (null out of range or when unknown).
    Ptr<DialogBranch> GetBranch(int index) const;
    // The first branch, in list order, of that name (case ignored); null when none.
    Ptr<DialogBranch> FindBranch(const String& name) const;
    Ptr<DialogBranch> GetStartBranch() const { return FindBranch(String("start")); }
    bool HasBranch(int id) const;
    // A new branch of the resource named "branch <n>" (the smallest n no branch of this dialog
    // has, case ignored), appended; null when the dialog has no resource.
    Ptr<DialogBranch> AddBranch();

    static void RegisterMetaClass(MetaClassDescription* description);

    String mName;
    DArray<int> mBranches;
};
META_TYPE_NAME(DialogDialog, "class DialogDialog");
