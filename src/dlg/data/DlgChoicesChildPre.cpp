#include "dlg/data/DlgChoicesChildPre.h"

#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgChoicesChildPre::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgChoicesChildPre>();
}

const String& DlgChoicesChildPre::GetTypeLabel() const {
    static const String sLabel("Pre Choice:");
    return sLabel;
}

void DlgChoicesChildPre::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgChoicesChildPre> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<DlgChild>();
}
