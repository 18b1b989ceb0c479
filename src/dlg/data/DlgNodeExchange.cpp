#include "dlg/data/DlgNodeExchange.h"

#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

void DlgNodeExchange::Entry::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Entry> b(description);
    b.Member<&Entry::mID>("mID");
    b.EnumMember<&Entry::mType>("mType", {{"eLine", eLine}, {"eNote", eNote}});
}

MetaClassDescription* DlgNodeExchange::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgNodeExchange>();
}

const Flags& DlgNodeExchange::GetClassFlags() const {
    static const Flags sFlags(0x51);
    return sFlags;
}

int DlgNodeExchange::GetEntryIDsOfType(int type, DCArray<int>& out) const {
    int appended = 0;
    for (const Entry& entry : mEntries) {
        if (entry.mType == type && out.AppendElement(entry.mID))
            ++appended;
    }
    return appended;
}

void DlgNodeExchange::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgNodeExchange> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.Member<&DlgNodeExchange::mhChore>("mhChore");
    b.BaseClass<DlgNode>();
    b.Member<&DlgNodeExchange::mEntries>("mEntries", kMetaMemberSetOnly20);
    b.Operation<eMetaOpSerialize>(&DlgNodeExchange::MetaOperation_Serialize);
    b.Operation<eMetaOpCollectTyped>(&DlgNodeExchange::MetaOperation_CollectTyped);
}

MetaOpResult DlgNodeExchange::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                      MetaMemberDescription* member, void* userData) {
    auto* node = static_cast<DlgNodeExchange*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (node == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    // No collection exists, so none is announced.
    node->mFlags.Clear(eHasNotes | eHasLines);
    bool ok = Meta::MetaOperation_Serialize(object, description, member, userData) != eMetaOp_Fail;
    if (!stream->IsWrite() && node->mFlags.Test(eHasNotes | eHasLines)) {
        stream->FailWithLine(ConsoleChannel::kDlgSystem,
                             "%s: exchange holds line or note collections, which cannot be read here\n",
                             stream->GetFullName().c_str());
        node->mFlags.Clear(eHasNotes | eHasLines);
        ok = false;
    }
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

MetaOpResult DlgNodeExchange::MetaOperation_CollectTyped(void* object, MetaClassDescription* description,
                                                         MetaMemberDescription* member, void* userData) {
    Meta::MetaOperation_CollectTyped(object, description, member, userData);
    return eMetaOp_Succeed;
}
