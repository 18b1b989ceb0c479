#include "dlg/data/DlgObjID.h"

#include "core/String.h"
#include "meta/MetaClassBuilder.h"

#include <cinttypes>
#include <cstdio>

namespace {
// Built on first use, so ids default-constructed during static initialisation see it too.
Symbol NullSymbol() {
    static const Symbol sNull("_*_**_TheEnd_**_*_");
    return sNull;
}
} // namespace

const DlgObjID DlgObjID::kNullID{NullSymbol()};

DlgObjID::DlgObjID() : mID(NullSymbol()) {}

void DlgObjID::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgObjID> b(description);
    b.Member<&DlgObjID::mID>("mID");
    b.Operation<eMetaOpToString>(&DlgObjID::MetaOperation_ToString);
}

MetaOpResult DlgObjID::MetaOperation_ToString(void* object, MetaClassDescription*, MetaMemberDescription*,
                                              void* userData) {
    if (object == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, static_cast<const DlgObjID*>(object)->mID.GetCRC());
    *static_cast<String*>(userData) = String(text);
    return eMetaOp_Succeed;
}
