#include "dlg/data/DlgChoicesChildPost.h"

#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgChoicesChildPost::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgChoicesChildPost>();
}

const String& DlgChoicesChildPost::GetTypeLabel() const {
    static const String sLabel("Post Choice:");
    return sLabel;
}

void DlgChoicesChildPost::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgChoicesChildPost> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<DlgChild>();
}
