#include "dlg/data/Dlg.h"

#include "meta/MetaClassBuilder.h"

void Dlg::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Dlg> b(description);
    b.Extension("dlog");
}
