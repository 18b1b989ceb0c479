#include "services/NoteCollection.h"

#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

#include <cstdint>
#include <new>
#include <vector>

namespace {

// A stored note holds at least its next id, its own id, its name's length and its entry count.
constexpr std::uint32_t kMinStoredNoteBytes = 16;

} // namespace

NoteCollection::NoteCollection(const NoteCollection& other) : UID::Generator(other) {
    CopyFrom(other);
}

NoteCollection& NoteCollection::operator=(const NoteCollection& other) {
    CopyFrom(other);
    return *this;
}

NoteCollection::~NoteCollection() {
    Clear();
}

int NoteCollection::AddNote(Note** out) {
    auto* note = new (std::nothrow) Note();
    if (note == nullptr)
        return -1;
    note->miUniqueID = GetNextUniqueID(true);
    File(note);
    if (out != nullptr)
        *out = note;
    return note->miUniqueID;
}

bool NoteCollection::RemoveNote(int id) {
    auto it = mNotes.find(id);
    if (it == mNotes.end())
        return false;
    Note* note = it->second.Get();
    mNotes.erase(it);
    delete note;
    return true;
}

Ptr<Note> NoteCollection::GetNote(int id) const {
    const Ptr<Note>* note = mNotes.Find(id);
    return note != nullptr ? *note : nullptr;
}

void NoteCollection::Clear() {
    std::vector<Note*> doomed;
    for (auto& [id, note] : mNotes)
        doomed.push_back(note.Get());
    mNotes.clear();
    for (Note* note : doomed)
        delete note;
}

void NoteCollection::CopyFrom(const NoteCollection& other) {
    if (&other == this)
        return;
    Clear();
    for (const auto& [id, note] : other.mNotes) {
        if (auto* copy = new (std::nothrow) Note(*note)) {
            copy->miUniqueID = id;
            File(copy);
        }
    }
    miNextUniqueID = other.miNextUniqueID;
}

void NoteCollection::CollectNoteIDs(Set<int>& ids, bool clearFirst) const {
    if (clearFirst)
        ids.clear();
    for (const auto& [id, note] : mNotes)
        ids.insert(id);
}

bool NoteCollection::HasNoteInCategory(const String& category) const {
    for (const auto& [id, note] : mNotes) {
        for (const Ptr<Note::Entry>& entry : note->mEntries) {
            if (entry && entry->mCategory.EqualsNoCase(category))
                return true;
        }
    }
    return false;
}

void NoteCollection::File(Note* note) {
    Ptr<Note>& slot = mNotes[note->miUniqueID];
    Note* previous = slot.Get();
    slot = note;
    if (previous != note)
        delete previous;
}

void NoteCollection::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<NoteCollection> b(description);
    b.BaseClass<UID::Generator>();
    b.Member<&NoteCollection::mNotes>("mNotes");
    b.Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
}

MetaOpResult NoteCollection::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                     MetaMemberDescription* member, void* userData) {
    auto* notes = static_cast<NoteCollection*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (notes == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    MetaClassDescription* noteType = ::GetMetaClassDescription<Note>();
    if (stream->IsWrite()) {
        bool ok = Meta::MetaOperation_Serialize(object, description, member, userData) != eMetaOp_Fail;
        std::uint32_t count = static_cast<std::uint32_t>(notes->mNotes.size());
        ok &= stream->Serialize(count);
        for (auto& [id, note] : notes->mNotes)
            ok &= Meta::PerformSerialize(note.Get(), noteType, nullptr, *stream) != eMetaOp_Fail;
        return ok && !stream->HasFailed() ? eMetaOp_Succeed : eMetaOp_Fail;
    }

    notes->Clear();
    bool ok = Meta::MetaOperation_Serialize(object, description, member, userData) != eMetaOp_Fail;
    // The walk leaves the stored keys without notes; only the notes that follow fill them.
    notes->mNotes.clear();
    std::uint32_t count = 0;
    ok &= stream->Serialize(count);
    const std::uint32_t left = stream->GetBytesLeft();
    if (!ok || count > left / kMinStoredNoteBytes) {
        if (ok)
            stream->Fail("a note collection of %u notes where %u bytes are left", count, left);
        return eMetaOp_Fail;
    }
    for (std::uint32_t i = 0; i < count && !stream->HasFailed(); ++i) {
        auto* note = new (std::nothrow) Note();
        if (note == nullptr)
            return eMetaOp_Fail;
        if (Meta::PerformSerialize(note, noteType, nullptr, *stream) == eMetaOp_Fail) {
            delete note;
            ok = false;
            break;
        }
        notes->File(note);
    }
    return ok && !stream->HasFailed() ? eMetaOp_Succeed : eMetaOp_Fail;
}
