#pragma once

#include "containers/DCArray.h"
#include "containers/IntrusiveSet.h"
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

// The tag of the hook of Scene::mAgentInfoSet.
struct TagAgentInfoSet {};

// A scene resource ("scene"). So far what handles to scenes and agents need: the type with its
// extension and its leading stored members, so that Handle<Scene> and HandleLock<Scene> can be
// set by name, stored, read and converted; whether it is active and hidden; its agent records
// by name. Opening, closing, the agent list and the scene's own serialise come with the scene
// work. Ptr<Scene> counts nothing.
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
    class AgentInfo : public IntrusiveSetHook<TagAgentInfoSet> {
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

        const Symbol& GetIntrusiveSetKey() const { return mAgentNameSymbol; }

        AgentInfo* mpPrev = nullptr;
        AgentInfo* mpNext = nullptr;
        Ptr<Agent> mpAgent;
        String mAgentName;
        Symbol mAgentNameSymbol;
        PropertySet mAgentSceneProps;
        std::uint8_t mFlags = 0;
    };

    // The records by mAgentNameSymbol, one per name. The scene owns no record through it.
    using AgentInfoSet = IntrusiveSet<Symbol, AgentInfo, TagAgentInfoSet>;

    Scene() = default;
    // The copy has no records.
    Scene(const Scene&) = default;
    Scene& operator=(const Scene&) = delete;
    ~Scene() = default;

    static void RegisterMetaClass(MetaClassDescription* description);

    const String& GetName() const { return mName; }
    bool IsActive() const { return mbActive; }
    bool IsHidden() const { return mbHidden; }
    void SetHidden(bool hidden) { mbHidden = hidden; }

    // The record of that name, or null.
    AgentInfo* FindAgentInfo(const Symbol& name);
    // The scene's own agent: that of the record named like the scene; empty when there is none.
    Ptr<Agent> GetSceneAgent();

    float mTimeScale = 1.0f;
    bool mbActive = false;
    bool mbHidden = false;
    String mName;
    // The scenes this one keeps in memory while it is loaded.
    DCArray<HandleLock<Scene>> mReferencedScenes;
    AgentInfoSet mAgentInfoSet;
};
META_TYPE_NAME(Scene::AgentInfo, "class Scene::AgentInfo");
