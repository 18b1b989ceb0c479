#include "dlg/data/DlgNodeJump.h"

#include "dlg/runtime/DlgNodeInstanceJump.h"

#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgNodeJump::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgNodeJump>();
}

const Flags& DlgNodeJump::GetClassFlags() const {
    static const Flags sFlags(0x02);
    return sFlags;
}

void DlgNodeJump::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgNodeJump> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<DlgNode>();
    b.Member<&DlgNodeJump::mJumpToLink>("mJumpToLink", kMetaMemberSetOnly20);
    b.Member<&DlgNodeJump::mJumpToName>("mJumpToName");
    b.EnumMember<&DlgNodeJump::mJumpTargetClass>("mJumpTargetClass", {{"eToName", eToName}, {"eToParent", eToParent}});
    b.EnumMember<&DlgNodeJump::mJumpBehavior>(
        "mJumpBehavior",
        {{"eJumpAndExecute", eJumpAndExecute}, {"eJumpExecuteAndReturn", eJumpExecuteAndReturn}, {"eReturn", eReturn}});
    b.Member<&DlgNodeJump::mhJumpToDlg>("mhJumpToDlg");
}

Ptr<DlgNodeInstance> DlgNodeJump::CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) {
    return MakeDlgNodeInstance<DlgNodeInstanceJump>(parent, dlg, this);
}
