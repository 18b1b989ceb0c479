#pragma once

#include "dlg/data/Dlg.h"
#include "dlg/data/DlgObjID.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "resources/Handle.h"

// A dialog object together with the document that holds it: the element of a run's return
// stack and of the visitors' results. Default: the null id and an empty handle.
class DlgObjIDAndDlg {
public:
    DlgObjIDAndDlg() = default;
    DlgObjIDAndDlg(const DlgObjID& id, const Handle<Dlg>& dlg) : mID(id), mDlg(dlg) {}

    bool operator==(const DlgObjIDAndDlg& other) const {
        return mID == other.mID && mDlg.GetObjectName() == other.mDlg.GetObjectName();
    }

    static void RegisterMetaClass(MetaClassDescription* description);

    DlgObjID mID;
    Handle<Dlg> mDlg;
};
META_TYPE_NAME(DlgObjIDAndDlg, "class DlgObjIDAndDlg");
