#include "dlg/data/DlgLine.h"

#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgLine::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgLine>();
}

void DlgLine::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgLine> b(description);
    b.BaseClass<UID::Owner>();
    b.Member<&DlgLine::mLangResProxy>("mLangResProxy");
}

MetaClassDescription* DlgLineCollection::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgLineCollection>();
}

DlgLine* DlgLineCollection::GetLine(int id) {
    return mLines.Find(id);
}

DlgLine* DlgLineCollection::AddLine() {
    const int id = GetNextUniqueID(true);
    DlgLine& line = mLines[id];
    line = DlgLine();
    line.miUniqueID = id;
    return &line;
}

void DlgLineCollection::Clear() {
    mLines.clear();
    Reset();
}

void DlgLineCollection::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgLineCollection> b(description);
    b.BaseClass<UID::Generator>();
    b.Member<&DlgLineCollection::mLines>("mLines");
}
