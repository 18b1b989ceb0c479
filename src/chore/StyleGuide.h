#pragma once

#include "chore/AnimOrChore.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/Ptr.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "playback/PlaybackController.h"
#include "resources/Handle.h"

#include <cstdint>

class PropertySet;

// One mood of a palette class: its name, its id within the class and the idle (animation or
// chore) an actor in that mood plays.
class ActingPaletteGroup {
public:
    static void RegisterMetaClass(MetaClassDescription* description);

    String mName;
    std::int32_t mUID = 0;
    AnimOrChore mIdle;
};
META_TYPE_NAME(ActingPaletteGroup, "class ActingPaletteGroup");

// A class of acting palettes in a style guide: its name, the other names it answers to, its
// groups and the id of the group used when none is named.
//
// Statuses: the acting a palette class started on an actor, kept in one process-wide table by
// actor name, each with the dialog instance that started it and the controller it plays on.
// Main thread only.
class ActingPaletteClass {
public:
    class PaletteClassStatus {
    public:
        PaletteClassStatus() = default;
        PaletteClassStatus(const PaletteClassStatus&) = delete;
        PaletteClassStatus& operator=(const PaletteClassStatus&) = delete;

        String mActorName;
        std::int32_t mDialogInstanceID = 0;
        Ptr<PlaybackController> mpController;
        int mRefCount = 0;
    };

    static void RegisterMetaClass(MetaClassDescription* description);

    // The group whose name equals name ignoring case, else null.
    ActingPaletteGroup* FindGroup(const String& name);
    // The group whose id is mDefaultPaletteGroupID, else the first group; null without groups.
    ActingPaletteGroup* GetDefaultGroup();

    // A new status of the actor for the dialog instance, playing on controller (which may be
    // null); it stays in the table until ended or deleted.
    static PaletteClassStatus* StartStatus(const String& actorName, std::int32_t dialogInstanceID,
                                           PlaybackController* controller);
    // Ends every status the dialog instance started: a controller still playing gets its
    // completion callbacks and is stopped and killed; an actor left without statuses leaves the
    // table.
    static void EndDialogStatuses(std::int32_t dialogInstanceID);
    // Deletes every status without touching its controller (teardown, after the controllers
    // were killed).
    static void DeleteAllStatuses();
    static int GetStatusCount(const String& actorName);
    static int GetActorCount();

    String mName;
    std::int32_t mUID = 0;
    DCArray<String> mAlternateNames;
    DCArray<ActingPaletteGroup> mPaletteGroups;
    std::int32_t mDefaultPaletteGroupID = 0;
};
META_TYPE_NAME(ActingPaletteClass, "class ActingPaletteClass");
META_TYPE_NAME(ActingPaletteClass::PaletteClassStatus, "class ActingPaletteClass::PaletteClassStatus");

// The deleting count of a status: the last reference deletes it.
void PtrModifyRefCount(ActingPaletteClass::PaletteClassStatus* status, int delta);

// An acting style resource: one style guide per actor, named after the actor (extension
// "style"). Stored form, a layout chosen here: the one member "mPaletteClasses" by the default
// walk; a class is "mName", "mUID", "mAlternateNames", "mPaletteGroups",
// "mDefaultPaletteGroupID"; a group is "mName", "mUID", "mIdle". Main thread only.
class StyleGuide {
public:
    // The preference naming the override map ("sgm" file).
    static constexpr const char* kOverrideMapPrefKey = "Style Guide Override Map";

    static void RegisterMetaClass(MetaClassDescription* description);

    // The class whose name equals name ignoring case, else the first class listing name among
    // its alternate names (same comparison), else null.
    ActingPaletteClass* FindPaletteClass(const String& name);

    // The guide the override map of the main preferences puts in place of guide: see the
    // overload, with the main preferences (none outside an engine cycle).
    static Handle<StyleGuide> ApplyOverrideMap(const Handle<StyleGuide>& guide);
    // Without the key "Style Guide Override Map" in prefs (or its parents), or without prefs,
    // logs "warning: style guide map not specified in prefs" and answers an empty handle.
    // Otherwise the map named there (a String or a Handle<StyleGuideMapper>) is loaded and the
    // handle it stores for guide's name is answered; empty when the map cannot be loaded or
    // has no entry.
    static Handle<StyleGuide> ApplyOverrideMap(const Handle<StyleGuide>& guide, PropertySet* prefs);

    DCArray<ActingPaletteClass> mPaletteClasses;
};
META_TYPE_NAME(StyleGuide, "class StyleGuide");

using StyleGuideMap = Map<Handle<StyleGuide>, Handle<StyleGuide>, std::less<Handle<StyleGuide>>>;

// A style-guide override file ("sgm"): exactly the map from style guides to their
// replacements, keyed by resource name. Stored by the default walk of its one member.
class StyleGuideMapper {
public:
    static void RegisterMetaClass(MetaClassDescription* description);

    StyleGuideMap mStyleGuideMap;
};
META_TYPE_NAME(StyleGuideMapper, "class StyleGuideMapper");
