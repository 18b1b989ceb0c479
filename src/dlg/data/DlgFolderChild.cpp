#include "dlg/data/DlgFolderChild.h"

#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgFolderChild::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgFolderChild>();
}

const String& DlgFolderChild::GetTypeLabel() const {
    static const String sLabel("Chain:");
    return sLabel;
}

void DlgFolderChild::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgFolderChild> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<DlgChild>();
}
