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

    DialogDialog(const DialogDialog& other) : DialogBase(other.mpResource, eDialog) { CopyFrom(other); }
    DialogDialog& operator=(const DialogDialog& other) {
        CopyFrom(other);
        return *this;
    }

    Handle<PropertySet> GetDefaultProps() override;
    // Removes the branches last first, through the resource.
    void RemoveAllChildren() override;
    void CollectLangResIDs(DArray<int>& ids, bool linesOnly, bool recurse) override;
    void CountLangResRefs(LangResRefCounts& counts, bool linesOnly, bool recurse) override;
    const String& GetName(bool) override { return mName; }
    void RefreshStyleOverrides(void* context, int value, bool refreshResource) override;
    void UpdateStyleOverrides(const StyleOverrideMap& inherited) override;
    bool HasValidUIDs() override;
    // False when childID is not a branch of the dialog; else MoveBranch and true.
    bool MoveChild(int childID, bool up) override;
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
    // The index holding that very branch, -1 when none.
    int IndexOfBranch(const DialogBranch* branch) const;
    // A new branch with the source's contents, named as the source or, while a branch has that
    // name, the source's name followed by 1, 2...; null for a null source.
    Ptr<DialogBranch> DuplicateBranch(const DialogBranch* source);
    // Takes the id out of the list (later ones move down) and removes the branch from the resource.
    void RemoveBranchAt(int index);
    bool RemoveLastBranch();
    bool RemoveBranch(const DialogBranch* branch);
    // Swaps the branch with its neighbour; false when it is not here or already at that end.
    bool MoveBranch(const DialogBranch* branch, bool up);
    // Removes this dialog's branches, then copies the base part, the name and a duplicate of
    // each of other's branches (new ids, this resource).
    void CopyFrom(const DialogDialog& other);

    static void RegisterMetaClass(MetaClassDescription* description);
    // Operation eMetaOpCollectTyped: the members, then, with request flag kCollectThroughIds, every branch.
    static MetaOpResult MetaOperation_CollectTyped(void* object, MetaClassDescription* description,
                                                   MetaMemberDescription* member, void* userData);

    String mName;
    DArray<int> mBranches;
};
META_TYPE_NAME(DialogDialog, "class DialogDialog");
