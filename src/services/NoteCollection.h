#pragma once

#include "containers/Map.h"
#include "containers/Ptr.h"
#include "containers/Set.h"
#include "core/String.h"
#include "core/UID.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "meta/UIDTypes.h"
#include "services/Note.h"

// The notes of one dialog exchange, by id. The generator base numbers new notes. The collection
// owns its notes: every Ptr in mNotes is a note it made and deletes, and no entry is null.
class NoteCollection : public UID::Generator {
public:
    NoteCollection() = default;
    NoteCollection(const NoteCollection& other);
    NoteCollection& operator=(const NoteCollection& other);
    ~NoteCollection() override;

    void* GetThis() override { return this; }

    // A new note under the next id; *out gets it when asked. The id, or -1 when no room.
    int AddNote(Note** out = nullptr);
    // Deletes the note with the id; false when there is none.
    bool RemoveNote(int id);
    Ptr<Note> GetNote(int id) const;
    // Deletes every note.
    void Clear();
    // Clears, then holds copies of other's notes under their ids and takes over its next id.
    void CopyFrom(const NoteCollection& other);
    void CollectNoteIDs(Set<int>& ids, bool clearFirst) const;
    // True when an entry of a note has the category (ASCII case ignored).
    bool HasNoteInCategory(const String& category) const;
    int GetNumberOfElements() const { return static_cast<int>(mNotes.size()); }

    static void RegisterMetaClass(MetaClassDescription* description);
    // eMetaOpSerialize: the member walk (the generator, then the map's count and keys), then a
    // u32 note count and each note in ascending id order. Reading replaces what was held and
    // files each note under its own stored id; a key the notes do not fill is dropped, and a
    // count the data cannot hold fails before anything is made. 1 only when everything read.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    Map<int, Ptr<Note>> mNotes;

private:
    // Files the note under its own id, replacing (deleting) a note already there.
    void File(Note* note);
};
META_TYPE_NAME(NoteCollection, "class NoteCollection");
