#include "dlg/data/DlgObjIDAndDlg.h"

#include "meta/MetaClassBuilder.h"

void DlgObjIDAndDlg::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgObjIDAndDlg> b(description);
    b.Member<&DlgObjIDAndDlg::mID>("mID");
    b.Member<&DlgObjIDAndDlg::mDlg>("mDlg");
}
