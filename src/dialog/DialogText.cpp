#include "dialog/DialogText.h"

#include "dialog/DialogResource.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

void DialogText::CollectLangResIDs(DArray<int>& ids, bool linesOnly, bool) {
    if (!linesOnly)
        CollectProxy(mLangResProxy, ids);
}

void DialogText::CountLangResRefs(LangResRefCounts& counts, bool linesOnly, bool) {
    if (!linesOnly)
        CountProxy(mLangResProxy, counts);
}

int DialogText::GetID() {
    return mpResource != nullptr ? mpResource->GetTextID(this) : 0;
}

void DialogText::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DialogText> b(description);
    b.BaseClass<DialogBase>();
    b.Member<&DialogText::mName>("mName");
    b.Member<&DialogText::mLangResProxy>("mLangResProxy");
    b.Operation<eMetaOpReserved4>(&Meta::MetaOperation_Succeed);
}
