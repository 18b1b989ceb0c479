#pragma once

// An engine cycle with the libraries the language library stands on: their hooks and the types
// every engine start registers again.
#include "animation/AnimationHooks.h"
#include "app/AppHooks.h"
#include "chore/ChoreHooks.h"
#include "containers/ContainersHooks.h"
#include "language/LanguageHooks.h"
#include "media/MediaHooks.h"
#include "meta/MetaHooks.h"
#include "playback/PlaybackHooks.h"
#include "propertyset/PropertySetHooks.h"
#include "render/RenderHooks.h"
#include "resources/ResourcesHooks.h"
#include "testsupport/EngineCycleFixture.h"

class LanguageEngineFixture : public EngineCycleFixture {
protected:
    static void RegisterTypesThroughLanguage() {
        RegisterMetaTypes();
        RegisterContainersTypes();
        RegisterPropertySetTypes();
        RegisterPlaybackTypes();
        RegisterRenderTypes();
        RegisterAnimationTypes();
        RegisterMediaTypes();
        RegisterChoreTypes();
        RegisterLanguageTypes();
    }

    void InstallStartup() override {
        InstallMetaHooks();
        InstallContainersHooks();
        InstallResourcesHooks();
        InstallPropertySetHooks();
        InstallAppHooks();
        InstallLanguageHooks();
        AppHooks app = GetAppHooks();
        app.mpRegisterEngineTypes = &RegisterTypesThroughLanguage;
        SetAppHooks(app);
        RegisterTypesThroughLanguage();
    }
};
