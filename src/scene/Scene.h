#pragma once

#include "containers/DCArray.h"
#include "containers/Ptr.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"
#include "resources/HandleLock.h"
#include "scene/Agent.h"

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
    // One agent of a scene: its name, its scene-level properties and, once it exists, the live
    // agent. Records are linked into the scene's agent list through mpPrev and mpNext.
    //
    // Description "class Scene::AgentInfo": "mpAgent" (the shared pointer description, not
    // stored), "mAgentName", "mAgentSceneProps"; operation 20. The stored form is therefore the
    // name and the property set.
    class AgentInfo {
    public:
        AgentInfo() = default;
        // The copy keeps the links as they stand but starts with empty scene properties: the
        // properties belong to the scene the record was read into.
        AgentInfo(const AgentInfo& other);
        AgentInfo& operator=(const AgentInfo&) = delete;
        ~AgentInfo() = default;

        static void RegisterMetaClass(MetaClassDescription* description);
        // 20: the default member walk; reading then recomputes mAgentNameSymbol from the name.
        // 1, or 0 when the walk failed.
        static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                    MetaMemberDescription* member, void* userData);

        AgentInfo* mpPrev = nullptr;
        AgentInfo* mpNext = nullptr;
        Ptr<Agent> mpAgent;
        String mAgentName;
        Symbol mAgentNameSymbol;
        PropertySet mAgentSceneProps;
        std::uint8_t mFlags = 0;
    };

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
META_TYPE_NAME(Scene::AgentInfo, "class Scene::AgentInfo");
