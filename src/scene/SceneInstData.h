#pragma once

#include "containers/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"

#include <cstddef>

class Agent;
class Scene;

// The "scene" module's record on the scene's own agent: while it lives, 47 keys of the
// agent's runtime set are bound to fields of the scene (Scene::AddSceneKeyCallbacks), so that
// scripts and chores change scene-wide settings through that agent. Deleting it (with the
// agent's node data) removes every key callback the scene owns from the set.
//
// Description "class SceneInstData": no members, no operations; typed entries make nothing
// (only AttachToAgent does), Delete and Destroy run the destructor. Engine heap. Main thread only.
class SceneInstData {
public:
    SceneInstData(const Ptr<Agent>& agent, Scene* scene) : mpAgent(agent), mpScene(scene) {}
    SceneInstData(const SceneInstData&) = delete;
    SceneInstData& operator=(const SceneInstData&) = delete;
    ~SceneInstData();

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;

    // The module's attach step. Nothing for an agent taken over from a referenced scene, one
    // without the module, or one without scene or runtime set. Otherwise binds the keys, calls
    // each bound key that has a value once with it, and attaches the record to the node.
    static void AttachToAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile);

    static void RegisterMetaClass(MetaClassDescription* description);

    Ptr<Agent> mpAgent; // the scene's own agent; counts nothing
    Scene* mpScene;
};
META_TYPE_NAME(SceneInstData, "class SceneInstData");
