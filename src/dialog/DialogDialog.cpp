#include "dialog/DialogDialog.h"

#include "dialog/DialogResource.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

#include <cstdio>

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
    for (int n = 1;; ++n) {
        char text[32];
        std::snprintf(text, sizeof(text), "branch %d", n);
        const String name(text);
        if (FindBranch(name) == nullptr) {
            branch->mName = name;
            break;
        }
    }
    branch->mParentUID = mUID;
    return branch;
}

void DialogDialog::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DialogDialog> b(description);
    b.BaseClass<DialogBase>();
    b.Member<&DialogDialog::mName>("mName");
    b.Member<&DialogDialog::mBranches>("mBranches");
    b.Operation<eMetaOpReserved4>(&Meta::MetaOperation_Succeed);
}
