#include "dialog/NoteCollection.h"

#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

#include <new>

int NoteCollection::AddNote(Note** out) {
    auto* note = new (std::nothrow) Note();
    if (note == nullptr)
        return -1;
    const int id = GetNextUniqueID(true);
    note->miUniqueID = id;
    Ptr<Note>& slot = mNotes[id];
    delete slot.Get();
    slot = note;
    if (out != nullptr)
        *out = note;
    return id;
}

bool NoteCollection::RemoveNote(int id) {
    const auto found = mNotes.find(id);
    if (found == mNotes.end())
        return false;
    Note* note = found->second.Get();
    mNotes.erase(found);
    delete note;
    return true;
}

Ptr<Note> NoteCollection::GetNote(int id) const {
    const auto found = mNotes.find(id);
    return found != mNotes.end() ? found->second : Ptr<Note>();
}

void NoteCollection::Clear() {
    for (auto& entry : mNotes)
        delete entry.second.Get();
    mNotes.clear();
}

void NoteCollection::CopyFrom(const NoteCollection& other) {
    if (&other == this)
        return;
    Clear();
    for (const auto& [id, note] : other.mNotes) {
        if (note == nullptr)
            continue;
        auto* copy = new (std::nothrow) Note(*note);
        if (copy != nullptr)
            mNotes[id] = copy;
    }
    miNextUniqueID = other.miNextUniqueID;
}

void NoteCollection::CollectNoteIDs(Set<int>& ids, bool clearFirst) const {
    if (clearFirst)
        ids.clear();
    for (const auto& entry : mNotes)
        ids.insert(entry.first);
}

bool NoteCollection::HasNoteInCategory(const String& category) const {
    for (const auto& entry : mNotes) {
        if (entry.second == nullptr)
            continue;
        for (const Ptr<Note::Entry>& noteEntry : entry.second->mEntries) {
            if (noteEntry != nullptr && noteEntry->mCategory.EqualsNoCase(category))
                return true;
        }
    }
    return false;
}

void NoteCollection::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<NoteCollection> b(description);
    b.BaseClass<UID::Generator>();
    b.Member<&NoteCollection::mNotes>("mNotes");
    b.Operation<eMetaOpSerialize>(&NoteCollection::MetaOperation_Serialize);
}

MetaOpResult NoteCollection::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                     MetaMemberDescription* member, void* userData) {
    auto* notes = static_cast<NoteCollection*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (notes == nullptr || stream == nullptr)
        return eMetaOp_Fail;

    MetaClassDescription* noteType = GetMetaClassDescription<Note>();
    if (stream->IsWrite()) {
        // A key without a note would not read back as one.
        for (auto it = notes->mNotes.begin(); it != notes->mNotes.end();) {
            if (it->second == nullptr)
                it = notes->mNotes.erase(it);
            else
                ++it;
        }
        bool ok = Meta::MetaOperation_Serialize(object, description, member, userData) != eMetaOp_Fail;
        std::uint32_t count = static_cast<std::uint32_t>(notes->mNotes.size());
        ok &= stream->Serialize(count);
        for (auto& entry : notes->mNotes)
            ok &= Meta::PerformSerialize(entry.second.Get(), noteType, nullptr, *stream) != eMetaOp_Fail;
        return ok && !stream->HasFailed() ? eMetaOp_Succeed : eMetaOp_Fail;
    }

    notes->Clear();
    bool ok = Meta::MetaOperation_Serialize(object, description, member, userData) != eMetaOp_Fail;
    // The walk leaves keys with no note yet; only the notes read below fill the map.
    notes->mNotes.clear();
    std::uint32_t count = 0;
    ok &= stream->Serialize(count);
    if (ok && count > stream->GetBytesLeft()) {
        stream->Fail("%u notes cannot fit in the bytes left", count);
        return eMetaOp_Fail;
    }
    for (std::uint32_t i = 0; ok && i < count && !stream->HasFailed(); ++i) {
        auto* note = new (std::nothrow) Note();
        if (note == nullptr)
            return eMetaOp_Fail;
        if (Meta::PerformSerialize(note, noteType, nullptr, *stream) == eMetaOp_Fail || stream->HasFailed()) {
            delete note;
            ok = false;
            break;
        }
        Ptr<Note>& slot = notes->mNotes[note->miUniqueID];
        delete slot.Get();
        slot = note;
    }
    return ok && !stream->HasFailed() ? eMetaOp_Succeed : eMetaOp_Fail;
}
