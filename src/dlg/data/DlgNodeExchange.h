#pragma once

#include "chore/Chore.h"
#include "containers/DCArray.h"
#include "dlg/data/DlgNode.h"
#include "resources/Handle.h"

// A conversation exchange (type 4, class flags 0x51): the order of its lines and notes, and an
// authored chore that performs them. The line and note collections the entries name come with
// the dialog lines; until then an exchange has neither.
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
    DlgNodeExchange(const DlgNodeExchange&) = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    const Flags& GetClassFlags() const override;
    int GetType() const override { return kType; }

    // Appends the id of every entry of the type, in order; how many were appended.
    int GetEntryIDsOfType(int type, DCArray<int>& out) const;

    static void RegisterMetaClass(MetaClassDescription* description);
    // 20: the member walk (as 1 or 0). The collections the flags announce cannot be read yet, so
    // such data fails the stream with a console line instead of being misread; written flags never
    // announce them.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    // 28: the default collect walk over the members; 1.
    static MetaOpResult MetaOperation_CollectTyped(void* object, MetaClassDescription* description,
                                                   MetaMemberDescription* member, void* userData);

    Handle<Chore> mhChore;
    DCArray<Entry> mEntries;
};
META_TYPE_NAME(DlgNodeExchange, "class DlgNodeExchange");
META_TYPE_NAME(DlgNodeExchange::Entry, "class DlgNodeExchange::Entry");
