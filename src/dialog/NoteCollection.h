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

// The notes of one classic dialog exchange, by id. The generator base numbers the notes.
//
// The collection owns its notes: it deletes each one it removes, and all of them when cleared,
// read over or destroyed. Main thread only.
class NoteCollection : public UID::Generator {
public:
    NoteCollection() = default;
    NoteCollection(const NoteCollection&) = delete;
    NoteCollection& operator=(const NoteCollection&) = delete;
    ~NoteCollection() override { Clear(); }

    void* GetThis() override { return this; }

    // A new note under the generator's next id (also its miUniqueID), handed out when out is
    // given; answers the id, or -1 when the heap has no room.
    int AddNote(Note** out = nullptr);
    // False when no note has the id; else deletes it.
    bool RemoveNote(int id);
    Ptr<Note> GetNote(int id) const;
    // Deletes every note.
    void Clear();
    // Copies of other's notes under the same ids, and other's next id. Nothing for itself.
    void CopyFrom(const NoteCollection& other);
    void CollectNoteIDs(Set<int>& ids, bool clearFirst) const;
    // Some entry of some note is of that category (case ignored).
    bool HasNoteInCategory(const String& category) const;

    static void RegisterMetaClass(MetaClassDescription* description);
    // Operation eMetaOpSerialize: the walk (generator, the map's count and keys), then a u32 note count
    // and each note in ascending id order. Reading replaces the notes held; each note read is
    // filed under its own id, and keys without a note are dropped. A count the bytes left
    // cannot hold fails the read before any note is made.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    Map<int, Ptr<Note>> mNotes;
};
META_TYPE_NAME(NoteCollection, "class NoteCollection");
