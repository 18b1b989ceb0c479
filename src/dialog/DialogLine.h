#pragma once

#include "dialog/DialogBase.h"
#include "language/LanguageResourceProxy.h"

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

    Handle<PropertySet> GetDefaultProps() override;
    // The record's id whatever the flags say, when the game database has it.
    void CollectLangResIDs(DArray<int>& ids, bool linesOnly, bool recurse) override;
    void CountLangResRefs(LangResRefCounts& counts, bool linesOnly, bool recurse) override;
    int GetID() override;

    static void RegisterMetaClass(MetaClassDescription* description);

    LanguageResourceProxy mLangResProxy;
};
META_TYPE_NAME(DialogLine, "class DialogLine");
