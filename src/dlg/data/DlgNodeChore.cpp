#include "dlg/data/DlgNodeChore.h"
#include "dlg/runtime/DlgNodeInstanceChorePlayer.h"

#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"

MetaClassDescription* DlgNodeChore::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgNodeChore>();
}

const Flags& DlgNodeChore::GetClassFlags() const {
    static const Flags sFlags(0x01);
    return sFlags;
}

void DlgNodeChore::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgNodeChore> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.Member<&DlgNodeChore::mChore>("mChore");
    b.Member<&DlgNodeChore::mPriority>("mPriority");
    b.Member<&DlgNodeChore::mLooping>("mLooping");
    b.BaseClass<DlgNode>();
    b.Operation<eMetaOpSerialize>(&DlgNodeChore::MetaOperation_Serialize);
}

MetaOpResult DlgNodeChore::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                   MetaMemberDescription* member, void* userData) {
    return Meta::MetaOperation_Serialize(object, description, member, userData) != eMetaOp_Fail ? eMetaOp_Succeed
                                                                                                : eMetaOp_Fail;
}

Ptr<DlgNodeInstance> DlgNodeChore::CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) {
    return MakeDlgNodeInstance<DlgNodeInstanceChore>(parent, dlg, this);
}
