#pragma once

#include "containers/DCArray.h"
#include "containers/Ptr.h"
#include "core/DateStamp.h"
#include "core/String.h"
#include "core/UID.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "meta/UIDTypes.h"
#include "services/DateStampType.h"

// An authored note: a named list of dated entries. A note is a resource of its own (extension
// "note") or is stored inside the resource that holds it (a dialog's note collection).
//
// The generator base hands out the ids of the note's entries; the owner base is the note's own
// id in its collection (-1 = none). The note owns its entries: every Ptr in mEntries refers to
// an entry this note made and deletes. Copies never share entries.
class Note : public UID::Generator, public UID::Owner {
public:
    // One dated entry.
    class Entry : public UID::Owner {
    public:
        Entry() = default;
        // Takes the generator's next id (advancing it).
        explicit Entry(UID::Generator& generator) : UID::Owner(generator) {}

        static void RegisterMetaClass(MetaClassDescription* description);

        String mAuthor;
        DateStamp mStamp; // a new entry holds the time it was made
        String mCategory;
        String mText;
    };

    // The main preferences' key naming the author of new entries.
    static constexpr const char* kUserNameKey = "Note User Name";

    Note() = default;
    // Copies the name, every entry (as entries of its own, with the same ids and contents), the
    // note's id and the generator's next id.
    Note(const Note& other);
    // Deletes this note's entries first. A note assigned to itself is unchanged.
    Note& operator=(const Note& other);
    ~Note() override;

    void* GetThis() override { return this; }

    // A new entry with the generator's next id and the current time, appended; null when the heap
    // gives no room. Its author is the main preferences' kUserNameKey (parents searched); empty
    // when the preferences or the key are missing.
    Entry* AddEntry();
    // The first entry with the id, or null.
    Ptr<Entry> GetEntry(int id) const;
    // Deletes the first entry with the id; the later ones move down. Nothing when none has it.
    void RemoveEntry(int id);
    // Deletes every entry, front first.
    void ClearEntries();

    static void RegisterMetaClass(MetaClassDescription* description);

    // Operation eMetaOpSerialize (user data: the MetaStream). The default walk (generator, id, name), then the
    // entry count (u32) and each entry by its default walk. Reading appends the stored entries
    // with their stored ids and leaves the generator at its stored next id. A note read from a
    // file of its own whose stored name differs (ignoring case) from the file name takes the
    // file name, with a warning. 1 only when the walk and every entry succeeded.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    DCArray<Ptr<Entry>> mEntries;
    String mName;

private:
    // Appends a copy of each of other's entries.
    void CopyEntries(const Note& other);
    // Appends entry, or deletes it when the array cannot grow; false then.
    bool Append(Entry* entry);
};
META_TYPE_NAME(Note, "class Note");

// The note editor's preference file in the tool folder's "Preferences".
inline constexpr const char* kNoteToolPrefsFile = "tool_note.prop";
// Writes kNoteToolPrefsFile with the editor's defaults: "Note User Name" and "Note Current
// Category" empty, "Note Filter By Category" false, "Note Editor Position" left 100, right 600,
// top 100, bottom 450. False, with a console line, when it cannot be written.
bool CreateNoteToolPrefs();
META_TYPE_NAME(Note::Entry, "class Note::Entry");
