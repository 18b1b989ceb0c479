#pragma once

#include "app/AppHooks.h"
#include "containers/ContainersHooks.h"
#include "meta/MetaHooks.h"
#include "playback/PlaybackHooks.h"
#include "propertyset/PropertySetHooks.h"
#include "render/RenderHooks.h"
#include "resources/ResourcesHooks.h"

// The start-up as far as app reaches, in the order src/startup keeps: the hooks of app and of the
// libraries below it installed, and their types registered at every start of an engine cycle.
// The suite stops at app; the whole start-up runs in the executable's tests.
inline void RegisterTypesBelowStartup() {
    RegisterMetaTypes();
    RegisterContainersTypes();
    RegisterPropertySetTypes();
    RegisterPlaybackTypes();
    RegisterRenderTypes();
}

inline void InstallAppStartup() {
    InstallMetaHooks();
    InstallContainersHooks();
    InstallResourcesHooks();
    InstallPropertySetHooks();
    InstallAppHooks();
    AppHooks app = GetAppHooks();
    app.mpRegisterEngineTypes = &RegisterTypesBelowStartup;
    SetAppHooks(app);
    RegisterTypesBelowStartup();
}
