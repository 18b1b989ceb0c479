#pragma once

#include "containers/Map.h"
#include "core/UID.h"
#include "language/LanguageResProxy.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/UIDTypes.h"

// One spoken line of an exchange: its id in the exchange's collection (the owner base) and the
// language record that holds its text, voice and animation.
class DlgLine : public UID::Owner {
public:
    DlgLine() = default;
    DlgLine(const DlgLine&) = default;
    DlgLine& operator=(const DlgLine&) = default;

    virtual MetaClassDescription* GetMetaClassDescription();
    void* GetThis() override { return this; }

    static void RegisterMetaClass(MetaClassDescription* description);

    LanguageResProxy mLangResProxy;
};
META_TYPE_NAME(DlgLine, "class DlgLine");

// The lines of one exchange by id, ascending; the generator base numbers new lines.
class DlgLineCollection : public UID::Generator {
public:
    DlgLineCollection() = default;
    DlgLineCollection(const DlgLineCollection&) = default;
    DlgLineCollection& operator=(const DlgLineCollection&) = default;

    virtual MetaClassDescription* GetMetaClassDescription();
    void* GetThis() override { return this; }

    // The line under the id, or null; valid until the collection changes.
    DlgLine* GetLine(int id);
    // A new line under the next id, its owner id set.
    DlgLine* AddLine();
    // Removes every line and restarts the ids at 1.
    void Clear();
    int GetNumberOfElements() const { return static_cast<int>(mLines.size()); }

    static void RegisterMetaClass(MetaClassDescription* description);

    Map<int, DlgLine> mLines;
};
META_TYPE_NAME(DlgLineCollection, "class DlgLineCollection");
