#include "chore/PhonemeTable.h"

#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"

void PhonemeTable::PhonemeEntry::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<PhonemeEntry> b(description);
    b.Member<&PhonemeEntry::mAnimation>("mAnimation");
    b.Member<&PhonemeEntry::mRelativePriority>("mRelativePriority");
}

void PhonemeTable::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<PhonemeTable> b(description);
    b.Extension("ptable");
    b.Member<&PhonemeTable::mName>("mName", kMetaMemberSetOnly20);
    b.Member<&PhonemeTable::mAnimations>("mAnimations");
    b.Operation<eMetaOpSerialize>(&Meta::MetaOperation_Serialize);
    b.Operation<eMetaOpSetObjectName>(&MetaOperation_SetObjectName);
}

MetaOpResult PhonemeTable::MetaOperation_SetObjectName(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                       void* userData) {
    if (object == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    static_cast<PhonemeTable*>(object)->mName = *static_cast<const String*>(userData);
    return eMetaOp_Succeed;
}
