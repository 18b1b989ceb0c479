#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

// A dialog document (extension "dlog"). So far only what handles to it need: its name and its
// description; its folders, nodes and members come with the document itself.
class Dlg {
public:
    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(Dlg, "class Dlg");
