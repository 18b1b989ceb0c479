#include "dialog/DialogDialog.h"

#include "dialog/DialogResource.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

DialogDialog::DialogDialog(DialogResource* resource, const String& name) : DialogBase(resource, eDialog), mName(name) {
    if (Ptr<DialogBranch> start = AddBranch())
        start->mName = String("START");
}

Handle<PropertySet> DialogDialog::GetDefaultProps() {
    return FindDefaultProps(kDefaultPropsName);
}

void DialogDialog::RemoveAllChildren() {
    while (!mBranches.IsEmpty()) {
        const int id = mBranches[mBranches.GetSize() - 1];
        mBranches.RemoveElement(mBranches.GetSize() - 1);
        if (mpResource != nullptr)
            mpResource->RemoveResBranch(id);
    }
}

void DialogDialog::CollectLangResIDs(DArray<int>& ids, bool linesOnly, bool recurse) {
    if (!recurse || mpResource == nullptr)
        return;
    for (int id : mBranches) {
        if (Ptr<DialogBranch> branch = mpResource->GetBranch(id))
            branch->CollectLangResIDs(ids, linesOnly, recurse);
    }
}

void DialogDialog::CountLangResRefs(LangResRefCounts& counts, bool linesOnly, bool recurse) {
    if (!recurse || mpResource == nullptr)
        return;
    for (int id : mBranches) {
        if (Ptr<DialogBranch> branch = mpResource->GetBranch(id))
            branch->CountLangResRefs(counts, linesOnly, recurse);
    }
}

bool DialogDialog::HasValidUIDs() {
    bool valid = mUID != 0;
    for (int i = 0; i < mBranches.GetSize(); ++i) {
        Ptr<DialogBranch> branch = GetBranch(i);
        if (branch != nullptr && !branch->HasValidUIDs())
            valid = false;
    }
    return valid;
}

int DialogDialog::GetID() {
    return mpResource != nullptr ? mpResource->GetDialogID(this) : 0;
}

void DialogDialog::UpdateParentLinks() {
    for (int i = 0; i < mBranches.GetSize(); ++i) {
        if (Ptr<DialogBranch> branch = GetBranch(i)) {
            branch->mParentUID = mUID;
            branch->UpdateParentLinks();
        }
    }
}

Ptr<DialogBranch> DialogDialog::GetBranch(int index) const {
    if (mpResource == nullptr || index < 0 || index >= mBranches.GetSize())
        return nullptr;
    return mpResource->GetBranch(mBranches[index]);
}

Ptr<DialogBranch> DialogDialog::FindBranch(const String& name) const {
    for (int i = 0; i < mBranches.GetSize(); ++i) {
        Ptr<DialogBranch> branch = GetBranch(i);
        if (branch != nullptr && branch->mName.EqualsNoCase(name))
            return branch;
    }
    return nullptr;
}

bool DialogDialog::HasBranch(int id) const {
    return DialogIdListHolds(mBranches, id);
}

Ptr<DialogBranch> DialogDialog::AddBranch() {
    if (mpResource == nullptr)
        return nullptr;
    DialogBranch* branch = nullptr;
    const int id = mpResource->NewBranch(&branch);
    if (branch == nullptr || !mBranches.Add(id)) {
        mpResource->RemoveResBranch(id);
        return nullptr;
    }
    branch->mName = NumberedName(String("branch "), [this, branch](const String& candidate) {
        const Ptr<DialogBranch> found = FindBranch(candidate);
        return found != nullptr && found.Get() != branch;
    });
    branch->mParentUID = mUID;
    return branch;
}

int DialogDialog::IndexOfBranch(const DialogBranch* branch) const {
    return IndexOfChild(mpResource, mBranches, branch, &DialogResource::GetBranch);
}

Ptr<DialogBranch> DialogDialog::DuplicateBranch(const DialogBranch* source) {
    if (source == nullptr)
        return nullptr;
    // The source may be one of ours; its name and contents are taken before anything is added.
    const String name =
        FreeName(source->mName, [this](const String& candidate) { return FindBranch(candidate) != nullptr; });
    Ptr<DialogBranch> copy = AddBranch();
    if (copy == nullptr)
        return nullptr;
    copy->CopyFrom(*source);
    copy->mName = name;
    return copy;
}

void DialogDialog::RemoveBranchAt(int index) {
    const int id = DialogIdListTake(mBranches, index);
    if (id != 0 && mpResource != nullptr)
        mpResource->RemoveResBranch(id);
}

bool DialogDialog::RemoveLastBranch() {
    if (mBranches.IsEmpty())
        return false;
    RemoveBranchAt(mBranches.GetSize() - 1);
    return true;
}

bool DialogDialog::RemoveBranch(const DialogBranch* branch) {
    const int index = IndexOfBranch(branch);
    if (index < 0)
        return false;
    RemoveBranchAt(index);
    return true;
}

bool DialogDialog::MoveBranch(const DialogBranch* branch, bool up) {
    return DialogIdListSwap(mBranches, IndexOfBranch(branch), up);
}

bool DialogDialog::MoveChild(int childID, bool up) {
    if (!HasBranch(childID) || mpResource == nullptr)
        return false;
    MoveBranch(mpResource->GetBranch(childID).Get(), up);
    return true;
}

void DialogDialog::CopyFrom(const DialogDialog& other) {
    if (&other == this)
        return;
    RemoveAllChildren();
    CopyBaseFrom(other);
    mName = other.mName;
    DuplicateChildren(mpResource, other.mpResource, other.mBranches, mBranches, mUID, &DialogResource::GetBranch,
                      &DialogResource::DuplicateBranch, &DialogResource::RemoveResBranch);
}

void DialogDialog::RefreshStyleOverrides(void* context, int value, bool refreshResource) {
    DialogBase::RefreshStyleOverrides(context, value, refreshResource);
    for (int i = 0; i < mBranches.GetSize(); ++i) {
        if (Ptr<DialogBranch> branch = GetBranch(i))
            branch->RefreshStyleOverrides(context, value, false);
    }
}

void DialogDialog::UpdateStyleOverrides(const StyleOverrideMap& inherited) {
    StyleOverrideMap local;
    BuildLocalStyleOverrides(inherited, local);
    for (int i = 0; i < mBranches.GetSize(); ++i) {
        if (Ptr<DialogBranch> branch = GetBranch(i))
            branch->UpdateStyleOverrides(local);
    }
}

void DialogDialog::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DialogDialog> b(description);
    b.BaseClass<DialogBase>();
    b.Member<&DialogDialog::mName>("mName");
    b.Member<&DialogDialog::mBranches>("mBranches");
    b.Operation<eMetaOpReserved4>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpCollectTyped>(&DialogDialog::MetaOperation_CollectTyped);
}

MetaOpResult DialogDialog::MetaOperation_CollectTyped(void* object, MetaClassDescription* description,
                                                      MetaMemberDescription* member, void* userData) {
    auto* dialog = static_cast<DialogDialog*>(object);
    auto* request = static_cast<Meta::CollectTyped*>(userData);
    if (dialog == nullptr || request == nullptr)
        return eMetaOp_Fail;
    MetaOpResult result = Meta::MetaOperation_CollectTyped(object, description, member, userData);
    if ((request->mFlags & kCollectThroughIds) != 0)
        CollectChildren<DialogBranch>(dialog->mpResource, dialog->mBranches, &DialogResource::GetBranch, userData,
                                      result);
    return result;
}
