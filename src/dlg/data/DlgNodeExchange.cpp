#include "dlg/data/DlgNodeExchange.h"
#include "dlg/runtime/DlgNodeInstanceExchange.h"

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

DlgNodeExchange::DlgNodeExchange(const DlgNodeExchange& other)
    : DlgNode(other), mhChore(other.mhChore), mEntries(other.mEntries) {
    // Copies own collections of their own: sharing them would delete them twice.
    if (other.mpNotes != nullptr)
        mpNotes = std::make_unique<NoteCollection>(*other.mpNotes);
    if (other.mpLines != nullptr)
        mpLines = std::make_unique<DlgLineCollection>(*other.mpLines);
}

DlgNodeExchange::~DlgNodeExchange() {
    ClearNotes(true);
    ClearLines(true);
}

NoteCollection& DlgNodeExchange::GetNoteCollection() {
    if (mpNotes == nullptr) {
        mpNotes = std::make_unique<NoteCollection>();
        mFlags.Set(eHasNotes);
    }
    return *mpNotes;
}

DlgLineCollection& DlgNodeExchange::GetLineCollection() {
    if (mpLines == nullptr) {
        mpLines = std::make_unique<DlgLineCollection>();
        mFlags.Set(eHasLines);
    }
    return *mpLines;
}

DlgLine* DlgNodeExchange::GetLine(int id) {
    return GetLineCollection().GetLine(id);
}

Ptr<Note> DlgNodeExchange::GetNote(int id) {
    return GetNoteCollection().GetNote(id);
}

void DlgNodeExchange::PurgeDanglingEntries() {
    int i = 0;
    while (i < mEntries.GetSize()) {
        const Entry& entry = mEntries[i];
        bool dangling = false;
        if (entry.mType == Entry::eNote)
            dangling = mpNotes == nullptr || !mpNotes->GetNote(entry.mID);
        else if (entry.mType == Entry::eLine)
            dangling = mpLines == nullptr || mpLines->GetLine(entry.mID) == nullptr;
        if (dangling)
            mEntries.RemoveElement(i);
        else
            ++i;
    }
}

template <class Collection>
void DlgNodeExchange::ClearCollection(std::unique_ptr<Collection>& collection, bool deleteCollection,
                                      std::uint32_t bit) {
    if (collection != nullptr) {
        if (deleteCollection)
            collection.reset();
        else
            collection->Clear();
        PurgeDanglingEntries();
    }
    if (deleteCollection)
        mFlags.Clear(bit);
}

void DlgNodeExchange::ClearNotes(bool deleteCollection) {
    ClearCollection(mpNotes, deleteCollection, eHasNotes);
}

void DlgNodeExchange::ClearLines(bool deleteCollection) {
    ClearCollection(mpLines, deleteCollection, eHasLines);
}

void DlgNodeExchange::GetFirstLineText(String& text) const {
    if (mpLines == nullptr)
        return;
    for (const Entry& entry : mEntries) {
        if (entry.mType != Entry::eLine)
            continue;
        if (const DlgLine* line = mpLines->GetLine(entry.mID)) {
            text = line->mLangResProxy.GetText(true);
            return;
        }
    }
}

int DlgNodeExchange::CollectLanguageResProxies(Set<LanguageResProxy*>& out) {
    if (mpLines == nullptr)
        return 0;
    for (auto& [id, line] : mpLines->mLines)
        out.insert(&line.mLangResProxy);
    return mpLines->GetNumberOfElements();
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
    if (node->mpNotes != nullptr && node->mpNotes->GetNumberOfElements() == 0)
        node->ClearNotes(true);
    if (node->mpLines != nullptr && node->mpLines->GetNumberOfElements() == 0)
        node->ClearLines(true);
    if (stream->IsRead()) {
        // The stored bits decide which collections follow; nothing held before survives.
        node->ClearNotes(true);
        node->ClearLines(true);
    }
    bool ok = Meta::MetaOperation_Serialize(object, description, member, userData) != eMetaOp_Fail;
    if (node->mFlags.Test(eHasNotes)) {
        NoteCollection& notes = node->GetNoteCollection();
        ok &= Meta::PerformSerialize(&notes, ::GetMetaClassDescription<NoteCollection>(), nullptr, *stream) !=
              eMetaOp_Fail;
    }
    if (node->mFlags.Test(eHasLines)) {
        DlgLineCollection& lines = node->GetLineCollection();
        ok &= Meta::PerformSerialize(&lines, ::GetMetaClassDescription<DlgLineCollection>(), nullptr, *stream) !=
              eMetaOp_Fail;
    }
    return ok && !stream->HasFailed() ? eMetaOp_Succeed : eMetaOp_Fail;
}

MetaOpResult DlgNodeExchange::MetaOperation_CollectTyped(void* object, MetaClassDescription* description,
                                                         MetaMemberDescription* member, void* userData) {
    auto* node = static_cast<DlgNodeExchange*>(object);
    Meta::MetaOperation_CollectTyped(object, description, member, userData);
    if (node == nullptr)
        return eMetaOp_Succeed;
    if (node->mpNotes != nullptr)
        Meta::PerformOperation(node->mpNotes.get(), ::GetMetaClassDescription<NoteCollection>(), nullptr,
                               eMetaOpCollectTyped, userData);
    if (node->mpLines != nullptr)
        Meta::PerformOperation(node->mpLines.get(), ::GetMetaClassDescription<DlgLineCollection>(), nullptr,
                               eMetaOpCollectTyped, userData);
    return eMetaOp_Succeed;
}

Ptr<DlgNodeInstance> DlgNodeExchange::CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) {
    return MakeDlgNodeInstance<DlgNodeInstanceExchange>(parent, dlg, this);
}
