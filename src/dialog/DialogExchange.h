#pragma once

#include "containers/DArray.h"
#include "core/String.h"
#include "dialog/DialogBase.h"
#include "language/LanguageResourceProxy.h"
#include "render/Z4Texture.h"
#include "services/NoteCollection.h"

class DialogLine;

// One step of an item: its lines and notes in playing order, and the chore that plays it.
// Lines are the resource's, notes the exchange's own.
class DialogExchange : public DialogBase {
public:
    static constexpr const char* kDefaultPropsName = "Default_Dialog_Exchange.prop";

    // One entry of mElems.
    struct ExchangeElem {
        enum : std::int32_t {
            eLine = 1, // mID names a line of the resource
            eNote = 2, // mID names a note of mNotes
        };
        static void RegisterMetaClass(MetaClassDescription* description);

        std::int32_t mID = 0;
        std::int32_t mType = 0;
    };

    DialogExchange() : DialogBase(nullptr, eExchange) {}
    explicit DialogExchange(DialogResource* resource) : DialogBase(resource, eExchange) {}
    // Bound to other's resource, then CopyFrom(other).
    DialogExchange(const DialogExchange& other) : DialogBase(other.mpResource, eExchange) { CopyFrom(other); }
    DialogExchange& operator=(const DialogExchange& other) {
        CopyFrom(other);
        return *this;
    }

    Handle<PropertySet> GetDefaultProps() override;
    // Removes the line elements last first, through the resource; then drops the note elements
    // and the notes.
    void RemoveAllChildren() override;
    void CollectLangResIDs(DArray<int>& ids, bool linesOnly, bool recurse) override;
    void CountLangResRefs(LangResRefCounts& counts, bool linesOnly, bool recurse) override;
    // The display text, else the first line's text, else empty.
    const String& GetName(bool refreshText) override;
    void RefreshStyleOverrides(void*, int, bool) override {}
    // Keeps the element's own references merged over inherited as mStyleOverrides.
    void UpdateStyleOverrides(const StyleOverrideMap& inherited) override;
    bool HasValidUIDs() override;
    int GetID() override;
    void UpdateParentLinks() override;

    // The mID of every element of the type, in order (out emptied first).
    void GetElemIDsOfType(std::int32_t type, DArray<int>& out) const;
    int GetNumLines() const;
    // The index-th line element's line (counting lines only); null out of range or when unknown.
    Ptr<DialogLine> GetLine(int index) const;
    bool HasLine(int lineID) const;

    // Editing. Makes this exchange a deep copy of other: this one's lines leave the resource,
    // other's lines are duplicated under new ids parented here, notes keep their ids, and
    // mhTexture stays this exchange's own.
    void CopyFrom(const DialogExchange& other);
    // Moves other's lines (as new lines of this resource) and notes here; other ends empty.
    void TakeElementsFrom(DialogExchange& other);
    // A new line of the resource parented here and appended; null when none could be made.
    Ptr<DialogLine> AddLine();
    // AddLine assigned from source; nothing for a null source.
    Ptr<DialogLine> AddLineCopy(const DialogLine* source);
    // A new note under the next note id, named after the resource, appended; its id (0 when none
    // could be made).
    int AddNote(Note** out = nullptr);
    // The index-th line (counting lines only) out of the list and the resource; nothing when none.
    void RemoveLineAt(int index);
    bool RemoveLastLine();
    bool RemoveLastNote();

    static void RegisterMetaClass(MetaClassDescription* description);

    DArray<ExchangeElem> mElems;
    String mBranchLink;
    String mEnterScript;
    String mExitScript;
    LanguageResourceProxy mDispTextProxy;
    std::int32_t mExitTrigger = 0;
    Handle<Chore> mhChore;
    Handle<Z4Texture> mhTexture;
    NoteCollection mNotes;

    // Run-time: the style override per actor for this exchange's lines.
    StyleOverrideMap mStyleOverrides;

private:
    // Takes the line element at that place of mElems out and removes its line; false when none.
    bool RemoveLineElem(int at);
};
META_TYPE_NAME(DialogExchange, "class DialogExchange");
META_TYPE_NAME(DialogExchange::ExchangeElem, "struct DialogExchange::ExchangeElem");
