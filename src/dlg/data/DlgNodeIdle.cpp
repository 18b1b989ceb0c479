#include "dlg/data/DlgNodeIdle.h"

#include "dlg/runtime/DlgNodeInstanceIdle.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgNodeIdle::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgNodeIdle>();
}

const Flags& DlgNodeIdle::GetClassFlags() const {
    static const Flags sFlags(0x01);
    return sFlags;
}

void DlgNodeIdle::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgNodeIdle> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<DlgNode>();
    b.Member<&DlgNodeIdle::mhIdle>("mhIdle");
    b.EnumMember<&DlgNodeIdle::mOverrideOptionTime>("mOverrideOptionTime",
                                                    {{"eUseDefaults", eUseDefaults}, {"eOverride", eOverride}});
    b.EnumMember<&DlgNodeIdle::mOverrideOptionStyle>("mOverrideOptionStyle",
                                                     {{"eUseDefaults", eUseDefaults}, {"eOverride", eOverride}});
    b.Member<&DlgNodeIdle::mTransitionTimeOverride>("mTransitionTimeOverride");
    b.Member<&DlgNodeIdle::mTransitionStyleOverride>("mTransitionStyleOverride", kMetaMemberSetOnly20);
    b.Member<&DlgNodeIdle::mIdleSlot>("mIdleSlot", kMetaMemberSetOnly20);
}

Ptr<DlgNodeInstance> DlgNodeIdle::CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) {
    return MakeDlgNodeInstance<DlgNodeInstanceIdle>(parent, dlg, this);
}
