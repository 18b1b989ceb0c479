#pragma once

#include "core/String.h"
#include "dialog/DialogBase.h"
#include "language/LanguageResourceProxy.h"

// A named, free-standing text of the resource that scripts and text objects show.
class DialogText : public DialogBase {
public:
    DialogText() : DialogBase(nullptr, eText) {}
    DialogText(DialogResource* resource, const String& name) : DialogBase(resource, eText), mName(name) {}
    DialogText(const DialogText& other) : DialogBase(other.mpResource, eText) { CopyFrom(other); }
    DialogText& operator=(const DialogText& other) {
        CopyFrom(other);
        return *this;
    }
    // The base part, the name and the proxy.
    void CopyFrom(const DialogText& other) {
        if (&other == this)
            return;
        CopyBaseFrom(other);
        mName = other.mName;
        mLangResProxy = other.mLangResProxy;
    }

    // Texts have no default property set.
    Handle<PropertySet> GetDefaultProps() override { return Handle<PropertySet>(); }
    // The record's id, unless linesOnly, when the game database has it.
    void CollectLangResIDs(DArray<int>& ids, bool linesOnly, bool recurse) override;
    void CountLangResRefs(LangResRefCounts& counts, bool linesOnly, bool recurse) override;
    const String& GetName(bool) override { return mName; }
    int GetID() override;

    LanguageResourceProxy& GetLangResProxy() { return mLangResProxy; }

    static void RegisterMetaClass(MetaClassDescription* description);

    String mName;
    LanguageResourceProxy mLangResProxy;
};
META_TYPE_NAME(DialogText, "class DialogText");
