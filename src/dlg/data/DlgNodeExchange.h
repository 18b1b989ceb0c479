#pragma once

#include "chore/Chore.h"
#include "containers/DCArray.h"
#include "dlg/data/DlgLine.h"
#include "dlg/data/DlgNode.h"
#include "resources/Handle.h"
#include "services/NoteCollection.h"

#include <memory>

// A conversation exchange (type 4, class flags 0x51): the order of its lines and notes, and an
// authored chore that performs them. The node owns its line and note collections, made on first
// use; bits eHasNotes and eHasLines of mFlags say which exist. A copy holds copies of them.
class DlgNodeExchange : public DlgNode {
public:
    static constexpr int kType = 4;
    // Bits of mFlags telling which collections exist.
    enum : std::uint32_t { eHasNotes = 0x1, eHasLines = 0x2 };

    // One line or note of the exchange, by its id in its collection.
    class Entry {
    public:
        enum { eLine = 1, eNote = 2 };

        static void RegisterMetaClass(MetaClassDescription* description);

        int mID = 0;
        int mType = 0;
    };

    DlgNodeExchange() = default;
    DlgNodeExchange(const DlgNodeExchange& other);
    ~DlgNodeExchange() override;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    const Flags& GetClassFlags() const override;
    int GetType() const override { return kType; }
    Ptr<DlgNodeInstance> CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) override;

    // Appends the id of every entry of the type, in order; how many were appended.
    int GetEntryIDsOfType(int type, DCArray<int>& out) const;

    // The collections, made empty (and their bit set) on first call.
    NoteCollection& GetNoteCollection();
    DlgLineCollection& GetLineCollection();
    // The line or note with the id, or null; the collection is made when absent.
    DlgLine* GetLine(int id);
    Ptr<Note> GetNote(int id);
    bool HasNoteCollection() const { return mpNotes != nullptr; }
    bool HasLineCollection() const { return mpLines != nullptr; }
    // Removes every eNote entry whose note and every eLine entry whose line does not exist;
    // entries of other types stay.
    void PurgeDanglingEntries();
    // When the collection exists: deletes it (true) or empties it (false), then purges. With true
    // its bit is cleared in any case.
    void ClearNotes(bool deleteCollection);
    void ClearLines(bool deleteCollection);
    // The text of the first eLine entry whose line exists; text is untouched when none does.
    void GetFirstLineText(String& text) const;
    // Inserts the proxy of every line, in ascending id; the number of lines (0 without a
    // collection, none made).
    int CollectLanguageResProxies(Set<LanguageResProxy*>& out) override;

    static void RegisterMetaClass(MetaClassDescription* description);
    // 20: empty collections are dropped first (with their entries and bits); then the member
    // walk, then the note collection when eHasNotes is set and the line collection when eHasLines
    // is set (made when reading). 1 only when every part went through.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    // 28: the default collect walk over the members, then over each collection that exists; 1.
    static MetaOpResult MetaOperation_CollectTyped(void* object, MetaClassDescription* description,
                                                   MetaMemberDescription* member, void* userData);

    Handle<Chore> mhChore;
    DCArray<Entry> mEntries;

private:
    template <class Collection>
    void ClearCollection(std::unique_ptr<Collection>& collection, bool deleteCollection, std::uint32_t bit);

    std::unique_ptr<NoteCollection> mpNotes;
    std::unique_ptr<DlgLineCollection> mpLines;
};
META_TYPE_NAME(DlgNodeExchange, "class DlgNodeExchange");
META_TYPE_NAME(DlgNodeExchange::Entry, "class DlgNodeExchange::Entry");
