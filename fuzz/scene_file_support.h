#pragma once

// What the scene_file fuzz target and its seed writer share: the types a scene file names, the
// well-formed files beside the fuzzed one, and the engine's writer of scenes.
#include "meta/Meta.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "prop_file_support.h"
#include "propertyset/PropertySetHooks.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "testsupport/MemoryFileSystem.h"

#include <string>

namespace SceneFileFuzz {

// As start-up registers the engine's types and installs the property sets' hooks.
inline void RegisterTypes() {
    PropFileFuzz::RegisterTypes();
    RegisterSceneTypes();
    GetMetaClassDescription<Scene::AgentList>();
    InstallPropertySetHooks();
}

// The scene's file as the engine writes it; empty when the write failed.
inline std::string WriteScene(Scene& scene) {
    MemoryFileSystem files;
    {
        MetaStream stream;
        if (!stream.Open("mem/out.scene", MetaStream::eModeWrite))
            return std::string();
        if (Meta::PerformSerialize(&scene, GetMetaClassDescription<Scene>(), nullptr, stream) == eMetaOp_Fail ||
            stream.GetErrorFlags() != 0) {
            stream.Abandon();
            return std::string();
        }
    }
    return files.mFiles["out.scene"];
}

// A class set the fuzzed records may name as parent.
inline std::string ClassFile() {
    return PropFileFuzz::SetFile(PropFileFuzz::SetForm(
        2, 0, {}, LE32(1) + PropFileFuzz::Group(GetMetaClassDescription<bool>(), {{"Scene: Start Visibility", "1"}})));
}

// "hall.scene": a scene of two agents ("Door" and "Guard") that a fuzzed scene may reference.
inline std::string HallFile() {
    Scene hall;
    hall.mName = "hall";
    hall.AddAgent("Door", Handle<PropertySet>());
    hall.AddAgent("Guard", Handle<PropertySet>());
    return WriteScene(hall);
}

} // namespace SceneFileFuzz
