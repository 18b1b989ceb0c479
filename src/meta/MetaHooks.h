#pragma once

#include "meta/MetaOperation.h"

class MetaClassDescription;
class PropertySet;
class Symbol;

// What meta asks of the libraries above it. Each hook is set by the Install<Lib>Hooks() of the
// library named beside it, through SetMetaHooks; start-up (src/startup) calls those installers.
//
// Set on the main thread while no job worker runs; read from any thread.
struct MetaHooks {
    // resources: the object cache's turn (load callbacks, progress call) during long loads,
    // run at the start of every default eMetaOpSerialize at every level. Null runs nothing.
    void (*mpUpdateLoading)() = nullptr;
    // containers: the containers' part of the default eMetaOpConvertFrom, asked first. It
    // answers eMetaOp_NotHandled unless both the target and the source are containers;
    // otherwise it appends each source element (and key) to the target, converted through the
    // element type's eMetaOpConvertFrom or the default, and answers eMetaOp_Succeed even when
    // single elements failed to convert. Null: containers do not convert.
    MetaOpResult (*mpConvertContainer)(void* target, MetaClassDescription* targetDescription, void* source,
                                       MetaClassDescription* sourceDescription) = nullptr;
    // propertyset: finds or creates the key in the set and stores a copy of the value (of the
    // given type), which notifies the key's own callbacks. What PropertyKeyFunction::Call1
    // does; null stores nothing.
    void (*mpStorePropertyKey)(PropertySet* propertySet, Symbol key, const void* value,
                               MetaClassDescription* type) = nullptr;

    // Each hook by name with whether it is set, for the start-up check.
    template <class Visit> void ForEach(Visit&& visit) const {
        visit("mpUpdateLoading", mpUpdateLoading != nullptr);
        visit("mpConvertContainer", mpConvertContainer != nullptr);
        visit("mpStorePropertyKey", mpStorePropertyKey != nullptr);
    }
};
static_assert(sizeof(MetaHooks) == 3 * sizeof(void (*)()), "a new hook needs its line in ForEach");

const MetaHooks& GetMetaHooks();
// Replaces every hook at once: an installer copies GetMetaHooks(), sets its own and passes it
// back. Install<Lib>Hooks() only (tests excepted).
void SetMetaHooks(const MetaHooks& hooks);

// Makes meta's engine types known to the registry, so lookups by hash find them before any other
// code asks for them: the intrinsic types (the number types, bool, String, DebugString, Symbol,
// Flags, Vector3, Quaternion), whose builders install their operations, then Color, Polar, Rect,
// TRange<float>, UID::Generator, UID::Owner and Vector2. Calling it again changes nothing, and
// after MetaClassDescription::FreeAll it registers them afresh.
void RegisterMetaTypes();
// Sets core's CoreHooks::mpGetConsoleLineDescription.
void InstallMetaHooks();
