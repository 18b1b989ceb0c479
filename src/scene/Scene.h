#pragma once

#include "containers/DCArray.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "resources/Handle.h"
#include "resources/HandleLock.h"

class Scene;
META_TYPE_NAME(Scene, "class Scene");

// A scene resource ("scene"). So far only what handles to scenes need: the type with its
// extension and its leading stored members, so that Handle<Scene> and HandleLock<Scene> can be
// set by name, stored, read and converted. Agents, their list and the scene's own serialise
// come with the scene work.
//
// Description "class Scene": members "mTimeScale", "mbActive", "mbHidden", "mName",
// "mReferencedScenes", stored through the default member walk.
class Scene {
public:
    Scene() = default;
    Scene(const Scene&) = default;
    Scene& operator=(const Scene&) = default;
    ~Scene() = default;

    static void RegisterMetaClass(MetaClassDescription* description);

    float mTimeScale = 1.0f;
    bool mbActive = false;
    bool mbHidden = false;
    String mName;
    // The scenes this one keeps in memory while it is loaded.
    DCArray<HandleLock<Scene>> mReferencedScenes;
};
