#include "dlg/data/DlgChildSetChoice.h"

#include "dlg/data/DlgChoice.h"
#include "dlg/data/DlgChoicesChildPost.h"
#include "dlg/data/DlgChoicesChildPre.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgChildSetChoice::GetChildClassDescription() {
    return ::GetMetaClassDescription<DlgChoice>();
}

MetaClassDescription* DlgChildSetChoice::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgChildSetChoice>();
}

void DlgChildSetChoice::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgChildSetChoice> b(description);
    b.BaseClass<DlgChildSet>();
}

MetaClassDescription* DlgChildSetChoicesChildPre::GetChildClassDescription() {
    return ::GetMetaClassDescription<DlgChoicesChildPre>();
}

MetaClassDescription* DlgChildSetChoicesChildPre::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgChildSetChoicesChildPre>();
}

void DlgChildSetChoicesChildPre::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgChildSetChoicesChildPre> b(description);
    b.BaseClass<DlgChildSet>();
}

MetaClassDescription* DlgChildSetChoicesChildPost::GetChildClassDescription() {
    return ::GetMetaClassDescription<DlgChoicesChildPost>();
}

MetaClassDescription* DlgChildSetChoicesChildPost::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgChildSetChoicesChildPost>();
}

void DlgChildSetChoicesChildPost::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgChildSetChoicesChildPost> b(description);
    b.BaseClass<DlgChildSet>();
}
