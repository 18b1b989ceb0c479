#include "dialog/DialogExchange.h"

#include "dialog/DialogResource.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

Handle<PropertySet> DialogExchange::GetDefaultProps() {
    return FindDefaultProps(kDefaultPropsName);
}

void DialogExchange::RemoveAllChildren() {
    for (int i = mElems.GetSize() - 1; i >= 0; --i) {
        if (mElems[i].mType != ExchangeElem::eLine)
            continue;
        const int id = mElems[i].mID;
        mElems.RemoveElement(i);
        if (mpResource != nullptr)
            mpResource->RemoveResLine(id);
    }
    mElems.Clear();
    mNotes.Clear();
}

void DialogExchange::CollectLangResIDs(DArray<int>& ids, bool linesOnly, bool recurse) {
    if (!linesOnly)
        CollectProxy(mDispTextProxy, ids);
    if (!recurse)
        return;
    for (int i = 0; i < GetNumLines(); ++i) {
        if (Ptr<DialogLine> line = GetLine(i))
            line->CollectLangResIDs(ids, linesOnly, recurse);
    }
}

void DialogExchange::CountLangResRefs(LangResRefCounts& counts, bool linesOnly, bool recurse) {
    if (!linesOnly)
        CountProxy(mDispTextProxy, counts);
    if (!recurse)
        return;
    for (int i = 0; i < GetNumLines(); ++i) {
        if (Ptr<DialogLine> line = GetLine(i))
            line->CountLangResRefs(counts, linesOnly, recurse);
    }
}

const String& DialogExchange::GetName(bool refreshText) {
    const String& display = mDispTextProxy.GetText(refreshText);
    if (!display.empty())
        return display;
    if (GetNumLines() > 0) {
        if (Ptr<DialogLine> line = GetLine(0))
            return line->mLangResProxy.GetText(refreshText);
    }
    return DialogBase::GetName(refreshText);
}

bool DialogExchange::HasValidUIDs() {
    bool valid = mUID != 0;
    for (int i = 0; i < GetNumLines(); ++i) {
        Ptr<DialogLine> line = GetLine(i);
        if (line != nullptr && !line->HasValidUIDs())
            valid = false;
    }
    return valid;
}

int DialogExchange::GetID() {
    return mpResource != nullptr ? mpResource->GetExchangeID(this) : 0;
}

void DialogExchange::UpdateParentLinks() {
    for (int i = 0; i < GetNumLines(); ++i) {
        if (Ptr<DialogLine> line = GetLine(i))
            line->mParentUID = mUID;
    }
}

void DialogExchange::GetElemIDsOfType(std::int32_t type, DArray<int>& out) const {
    out.Clear();
    for (const ExchangeElem& elem : mElems) {
        if (elem.mType == type)
            out.Add(elem.mID);
    }
}

int DialogExchange::GetNumLines() const {
    int count = 0;
    for (const ExchangeElem& elem : mElems) {
        if (elem.mType == ExchangeElem::eLine)
            ++count;
    }
    return count;
}

Ptr<DialogLine> DialogExchange::GetLine(int index) const {
    if (mpResource == nullptr || index < 0)
        return nullptr;
    for (const ExchangeElem& elem : mElems) {
        if (elem.mType != ExchangeElem::eLine)
            continue;
        if (index-- == 0)
            return mpResource->GetLine(elem.mID);
    }
    return nullptr;
}

bool DialogExchange::HasLine(int lineID) const {
    for (const ExchangeElem& elem : mElems) {
        if (elem.mType == ExchangeElem::eLine && elem.mID == lineID)
            return true;
    }
    return false;
}

void DialogExchange::UpdateStyleOverrides(const StyleOverrideMap& inherited) {
    mStyleOverrides.clear();
    UpdateActorStyleOverrides(inherited, mStyleOverrides);
}

void DialogExchange::CopyFrom(const DialogExchange& other) {
    if (&other == this)
        return;
    RemoveAllChildren();
    CopyBaseFrom(other);
    mBranchLink = other.mBranchLink;
    mEnterScript = other.mEnterScript;
    mExitScript = other.mExitScript;
    mDispTextProxy = other.mDispTextProxy;
    mNotes.CopyFrom(other.mNotes);
    mExitTrigger = other.mExitTrigger;
    mhChore = other.mhChore;
    for (const ExchangeElem& elem : other.mElems) {
        if (elem.mType != ExchangeElem::eLine) {
            mElems.Add(elem);
            continue;
        }
        if (mpResource == nullptr || other.mpResource == nullptr)
            continue;
        DialogLine* copy = nullptr;
        const int id = mpResource->DuplicateLine(other.mpResource->GetLine(elem.mID).Get(), &copy);
        if (id == 0)
            continue;
        copy->mParentUID = mUID;
        mElems.Add({id, ExchangeElem::eLine});
    }
}

void DialogExchange::TakeElementsFrom(DialogExchange& other) {
    if (&other == this)
        return;
    RemoveAllChildren();
    for (const ExchangeElem& elem : other.mElems) {
        if (elem.mType != ExchangeElem::eLine) {
            mElems.Add(elem);
            continue;
        }
        Ptr<DialogLine> from = other.mpResource != nullptr ? other.mpResource->GetLine(elem.mID) : nullptr;
        if (from == nullptr)
            continue;
        if (Ptr<DialogLine> line = AddLine())
            line->CopyFrom(*from);
    }
    mNotes.CopyFrom(other.mNotes);
    other.RemoveAllChildren();
}

Ptr<DialogLine> DialogExchange::AddLine() {
    if (mpResource == nullptr)
        return nullptr;
    DialogLine* line = nullptr;
    const int id = mpResource->NewLine(&line);
    if (id == 0)
        return nullptr;
    if (!mElems.Add({id, ExchangeElem::eLine})) {
        mpResource->RemoveResLine(id);
        return nullptr;
    }
    line->mParentUID = mUID;
    return line;
}

Ptr<DialogLine> DialogExchange::AddLineCopy(const DialogLine* source) {
    if (source == nullptr)
        return nullptr;
    Ptr<DialogLine> line = AddLine();
    if (line != nullptr)
        line->CopyFrom(*source);
    return line;
}

int DialogExchange::AddNote(Note** out) {
    Note* note = nullptr;
    const int id = mNotes.AddNote(&note);
    if (out != nullptr)
        *out = nullptr;
    if (id <= 0 || note == nullptr)
        return 0;
    if (!mElems.Add({id, ExchangeElem::eNote})) {
        mNotes.RemoveNote(id);
        return 0;
    }
    if (out != nullptr)
        *out = note;
    return id;
}

namespace {

// The index of the position-th element of the type in elems (-1 counts from the end); -1 when none.
int FindElemOfType(const DArray<DialogExchange::ExchangeElem>& elems, std::int32_t type, int position) {
    if (position == -1) {
        for (int i = elems.GetSize() - 1; i >= 0; --i) {
            if (elems[i].mType == type)
                return i;
        }
        return -1;
    }
    for (int i = 0; i < elems.GetSize(); ++i) {
        if (elems[i].mType == type && position-- == 0)
            return i;
    }
    return -1;
}

} // namespace

void DialogExchange::RemoveLineAt(int index) {
    if (index >= 0)
        RemoveLineElem(FindElemOfType(mElems, ExchangeElem::eLine, index));
}

bool DialogExchange::RemoveLastLine() {
    return RemoveLineElem(FindElemOfType(mElems, ExchangeElem::eLine, -1));
}

bool DialogExchange::RemoveLineElem(int at) {
    if (at < 0 || at >= mElems.GetSize())
        return false;
    const int id = mElems[at].mID;
    mElems.RemoveElement(at);
    if (mpResource != nullptr)
        mpResource->RemoveResLine(id);
    return true;
}

bool DialogExchange::RemoveLastNote() {
    const int at = FindElemOfType(mElems, ExchangeElem::eNote, -1);
    if (at < 0)
        return false;
    const int id = mElems[at].mID;
    mElems.RemoveElement(at);
    mNotes.RemoveNote(id);
    return true;
}

void DialogExchange::ExchangeElem::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<ExchangeElem> b(description);
    b.Member<&ExchangeElem::mID>("mID");
    b.EnumMember<&ExchangeElem::mType>("mType");
}

void DialogExchange::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DialogExchange> b(description);
    b.BaseClass<DialogBase>();
    b.Member<&DialogExchange::mElems>("mElems");
    b.Member<&DialogExchange::mBranchLink>("mBranchLink");
    b.Member<&DialogExchange::mEnterScript>("mEnterScript");
    b.Member<&DialogExchange::mExitScript>("mExitScript");
    b.Member<&DialogExchange::mDispTextProxy>("mDispTextProxy");
    b.Member<&DialogExchange::mExitTrigger>("mExitTrigger");
    b.Member<&DialogExchange::mhChore>("mhChore");
    b.Member<&DialogExchange::mhTexture>("mhTexture");
    b.Member<&DialogExchange::mNotes>("mNotes");
    b.Operation<eMetaOpReserved4>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpSerialize>(&Meta::MetaOperation_Serialize);
}
