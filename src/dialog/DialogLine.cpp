#include "dialog/DialogLine.h"

#include "core/Console.h"
#include "dialog/DialogResource.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

Handle<PropertySet> DialogLine::GetDefaultProps() {
    return FindDefaultProps(kDefaultPropsName);
}

void DialogLine::CollectLangResIDs(DArray<int>& ids, bool, bool) {
    CollectProxy(mLangResProxy, ids);
}

void DialogLine::CountLangResRefs(LangResRefCounts& counts, bool, bool) {
    CountProxy(mLangResProxy, counts);
}

void DialogLine::CopyFrom(const DialogLine& other) {
    if (&other == this)
        return;
    CopyBaseFrom(other);
    mLangResProxy = other.mLangResProxy;
}

int DialogLine::SwapLangResID(int oldID, int newID) {
    ConsoleLog(ConsoleLevel::kMessage, nullptr, "Swap\n");
    const int held = mLangResProxy.mLangID;
    if (held == oldID)
        mLangResProxy.mLangID = newID;
    return held;
}

int DialogLine::GetID() {
    return mpResource != nullptr ? mpResource->GetLineID(this) : 0;
}

void DialogLine::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DialogLine> b(description);
    b.BaseClass<DialogBase>();
    b.Member<&DialogLine::mLangResProxy>("mLangResProxy");
    b.Operation<eMetaOpSerialize>(&Meta::MetaOperation_Serialize);
}
