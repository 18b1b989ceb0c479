#pragma once

#include "core/String.h"
#include "meta/MetaOperation.h"

#include <cstdint>

class HandleObjectInfo;
class MetaClassDescription;

// What resources asks of the libraries above it. Each hook is set by the Install<Lib>Hooks() of the library named
// beside it, through SetResourcesHooks; start-up (src/startup) calls those installers.
//
// Set on the main thread while no job worker runs; read from any thread.
struct ResourcesHooks {
    // animation: a new computed value of a handle type for the animation mixers, what
    // eMetaOpCreateComputedValue of every Handle<T> answers. Null: that operation gives null.
    void* (*mpCreateComputedValue)(MetaClassDescription* handleDescription) = nullptr;
    // animation: eMetaOpCreateAnimMixer of the Handle<T> that carry it, given the request (the
    // animation layer's MixerRequest) and answering for the operation. Null: the operation fails
    // and leaves the request alone.
    MetaOpResult (*mpCreateMixer)(MetaClassDescription* handleDescription, void* request) = nullptr;
    // script (not there yet): runs a script command at once (not as a script thread), results
    // discarded; the object cache's loading-progress call goes through it. Null runs nothing.
    void (*mpRunLoadingCall)(const String& command) = nullptr;
    // media (not there yet: movies): releases what no longer plays before a memory reclaim.
    // Null releases nothing.
    void (*mpReleaseForReclaim)() = nullptr;
    // app (not there yet: the user's preference file): the record of the main preferences, and
    // what saves the game preferences, which HandleObjectInfo::QuickSave of that record calls.
    // Null: the record is saved like any other.
    HandleObjectInfo* (*mpGetPrefsRecord)() = nullptr;
    bool (*mpSavePrefs)() = nullptr;

    // Each hook by name with whether it is set, for the start-up check.
    template <class Visit> void ForEach(Visit&& visit) const {
        visit("mpCreateComputedValue", mpCreateComputedValue != nullptr);
        visit("mpCreateMixer", mpCreateMixer != nullptr);
        visit("mpRunLoadingCall", mpRunLoadingCall != nullptr);
        visit("mpReleaseForReclaim", mpReleaseForReclaim != nullptr);
        visit("mpGetPrefsRecord", mpGetPrefsRecord != nullptr);
        visit("mpSavePrefs", mpSavePrefs != nullptr);
    }
};
static_assert(sizeof(ResourcesHooks) == 6 * sizeof(void (*)()), "a new hook needs its line in ForEach");

const ResourcesHooks& GetResourcesHooks();
// Replaces every hook at once: an installer copies GetResourcesHooks(), sets its own and passes
// it back. Install<Lib>Hooks() only (tests excepted).
void SetResourcesHooks(const ResourcesHooks& hooks);

// Sets meta's MetaHooks::mpUpdateLoading and rendercounters'
// RenderCountersHooks::mpRenderStart: the object cache's loading update and loading-call advance,
// which do nothing while no cache exists.
void InstallResourcesHooks();
