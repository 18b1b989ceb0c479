#pragma once

#include "core/String.h"
#include "core/UID.h"
#include "core/math/Color.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/UIDTypes.h"

// A category of designer notes: a name and a colour, with an id unique in the process. The
// categories live in one registry ordered by the byte-wise order of their names, filled by
// scripts ("NoteAddCategory") and emptied at the engine's shut-down. Main thread only.
class NoteCategory : public UID::Owner {
public:
    NoteCategory() = default;
    NoteCategory(UID::Generator& generator, const String& name, const Color& color)
        : UID::Owner(generator), mName(name), mColor(color) {}

    // Adds a category with the registry's next id, unless one has the name already (case
    // ignored): that one stays as it is, with a warning at level ConsoleLevel::kNotice.
    static void Add(const String& name, const Color& color);
    // The first category, in name order, whose name equals the text ignoring case; null when none.
    static NoteCategory* FindByName(const String& name);
    // The category with the id; null when none has it.
    static NoteCategory* FindByID(int id);
    // Empties the registry (shut-down); ids go on from where they were.
    static void ClearAll();
    static int GetCount();

    static void RegisterMetaClass(MetaClassDescription* description);

    String mName;
    Color mColor;
};
META_TYPE_NAME(NoteCategory, "class NoteCategory");
