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
