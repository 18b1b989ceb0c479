#include "dlg/data/DlgNodeScript.h"

#include "dlg/runtime/DlgNodeInstanceScript.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgNodeScript::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgNodeScript>();
}

const Flags& DlgNodeScript::GetClassFlags() const {
    static const Flags sFlags(0x01);
    return sFlags;
}

void DlgNodeScript::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgNodeScript> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<DlgNode>();
    b.Member<&DlgNodeScript::mScriptText>("mScriptText", kMetaMemberSetOnly20);
    b.Member<&DlgNodeScript::mbBlocking>("mbBlocking");
    b.Member<&DlgNodeScript::mbExecuteOnInstanceRetire>("mbExecuteOnInstanceRetire");
}

Ptr<DlgNodeInstance> DlgNodeScript::CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) {
    return MakeDlgNodeInstance<DlgNodeInstanceScript>(parent, dlg, this);
}
