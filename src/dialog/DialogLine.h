#pragma once

#include "dialog/DialogBase.h"
#include "language/LanguageResourceProxy.h"

// What an export row of a line carries besides its six columns; all false: none of the optional
// work. mbUnused has no effect (kept so the flags keep their places).
struct DialogLineExportOptions {
    bool bRemoveActing = false;
    bool bListActing = false;
    bool bRemoveLooking = false;
    bool bListLooking = false;
    bool bRemoveRemarks = false;
    bool bListRemarks = false;
    bool bCheckVoice = false;
    bool mbUnused = false;
    bool bOnlyKnownActors = false;
};

// One spoken line of an exchange, by its record in the game language database.
class DialogLine : public DialogBase {
public:
    static constexpr const char* kDefaultPropsName = "Default_Dialog_Line.prop";

    DialogLine() : DialogBase(nullptr, eLine) {}
    explicit DialogLine(DialogResource* resource) : DialogBase(resource, eLine) {}
    DialogLine(const DialogLine& other) : DialogBase(other.mpResource, eLine) { CopyFrom(other); }
    DialogLine& operator=(const DialogLine& other) {
        CopyFrom(other);
        return *this;
    }
    // The base part and the proxy.
    void CopyFrom(const DialogLine& other);
    // Writes "Swap"; the proxy's record id becomes newID when it was oldID. The id held before.
    int SwapLangResID(int oldID, int newID);

    // The report header and one "- <direction>" line per stage direction that does not parse with
    // the speaker as actor; true with an empty report when every one parses (or there is none).
    bool CheckActingCommands(String& report);
    // id, resource name, speaker, text (after the removals options ask for), number padded with
    // '0' to width, shared flag, tab-separated, then the columns options ask for. Empty when
    // options want only known actors and the speaker is not one.
    void BuildExportRow(String& row, int number, int width, const DialogLineExportOptions* options);

    Handle<PropertySet> GetDefaultProps() override;
    // The record's id whatever the flags say, when the game database has it.
    void CollectLangResIDs(DArray<int>& ids, bool linesOnly, bool recurse) override;
    void CountLangResRefs(LangResRefCounts& counts, bool linesOnly, bool recurse) override;
    int GetID() override;

    static void RegisterMetaClass(MetaClassDescription* description);

    LanguageResourceProxy mLangResProxy;
};
META_TYPE_NAME(DialogLine, "class DialogLine");
