#pragma once

#include "containers/DCArray.h"
#include "containers/IntrusiveSet.h"
#include "containers/Ptr.h"
#include "containers/WeakPointerID.h"
#include "containers/WeakPtr.h"
#include "core/LinkedList.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/math/Color.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "core/memory/StdAllocator.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "propertyset/PropertySet.h"
#include "render/RenderPassLists.h"
#include "resources/Handle.h"
#include "resources/HandleBase.h"
#include "resources/HandleLock.h"
#include "resources/HandleObjectInfo.h"
#include "scene/Agent.h"
#include "scene/RenderObjectInterface.h"
#include "scene/RenderObject_Viewport.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class LightGroup;
class LightInstance;
class MetaStream;
class ShadowLightMap;

class Scene;
META_TYPE_NAME(Scene, "class Scene");

// The tag of the hook of Scene::mAgentInfoSet.
struct TagAgentInfoSet {};

// A scene resource ("scene"): the agents of one place of the game world by name, each with its
// scene-level property set; the scenes it takes agents over from ("referenced" scenes); and
// scene-wide render settings. Opening it (Open) creates its agents and makes it active; active
// scenes form one list by render priority (ActiveScenes), which the frame update and the
// renderer walk. The scene's own agent (the one named like the scene) carries the scene-wide
// keys: its "scene" module binds them to the fields below (SceneInstData).
//
// While open a scene owns its agents, their records, its light groups and camera layers, and
// holds one lock on its own cache record, one on every scene reachable through its references
// and one on its walk boxes. Closing deletes the agents and keeps or releases each agent's
// runtime property set (AgentInfo::ReleaseRuntimeProperties), so an agent's changed state
// survives until the scene opens again.
//
// The file is outside input: its member walk, then one size block holding a record count and
// the records. A count the bytes cannot hold, a damaged record or a short file give a console
// line and a failed read that leaves no record of it in the scene.
//
// Ptr<Scene> counts nothing. Main thread only; nothing locks.
class Scene : public WeakPointerID, public ListNode<Scene, 0> {
public:
    // mSceneFlags bits.
    static constexpr std::uint32_t kFlagExcludeFromSaveGames = 0x1;
    static constexpr std::uint32_t kFlagStopMotion = 0x2;
    // mPropertyFlags bits: a record's scene-level set (set when its agent is created); a class
    // set whose own parents stand in for it (SetAgentClassProperties); a runtime set left out
    // of save games.
    static constexpr std::uint32_t kPropsAgentSceneSet = 0x1;
    static constexpr std::uint32_t kPropsClassUsesParents = 0x2;
    static constexpr std::uint32_t kPropsNotSaved = 0x200;

    // The sound groups whose levels the scene keys set (shared by all scenes).
    enum SoundGroup : int { eSoundMaster, eSoundVoice, eSoundSFX, eSoundMusic, eSoundAmbient, eSoundGroupCount };

    // What the audio keys of every scene store, read by the sound update. Levels start at 1.0,
    // the reverb preset at 0, the reverb scale at 1.0 (which nothing reads).
    struct AudioSettings {
        float mLevels[eSoundGroupCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
        std::int32_t mReverbPreset = 0;
        float mReverbScale = 1.0f;
    };

    // One agent of a scene: its name, its scene-level properties, its runtime set once it was
    // made, the referenced scene it inherits from, and, while it exists, the live agent.
    // Records come from the engine heap; the scene links them into mAgentList (creation
    // order) and mAgentInfoSet (by name; destroying a record takes it out of the set, never out
    // of the list).
    //
    // The stored form is therefore the name and the property set.
    class AgentInfo : public ListNode<AgentInfo, 0>, public IntrusiveSetHook<TagAgentInfoSet> {
    public:
        AgentInfo() = default;
        // The copy keeps the links as they stand but starts with empty scene properties: the
        // properties belong to the scene the record was read into.
        AgentInfo(const AgentInfo& other);
        AgentInfo& operator=(const AgentInfo&) = delete;
        ~AgentInfo() = default;

        static void* operator new(std::size_t size) noexcept;
        static void operator delete(void* memory) noexcept;

        static void RegisterMetaClass(MetaClassDescription* description);
        // 20: the default member walk. Writing a record linked to a referenced scene stores its
        // own parents only (the inherited ones are taken off and put back around the walk);
        // reading recomputes mAgentNameSymbol. Either way the set gets kFlagLoadedFromFile.
        // 1, or 0 when the walk failed.
        static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                    MetaMemberDescription* member, void* userData);

        // "Scene: Transient" of the scene-level set, parents searched; false when absent.
        bool IsTransient();
        // After the agent is gone: a transient record's runtime set loses every key; the set
        // is released (the handle emptied, the cached set no longer persistent and unused
        // since frame 0, so a purge may flush it) when the scene is excluded from save games,
        // the record is transient, or nothing is left in it but a "Runtime: Visible" equal to
        // "Scene: Start Visibility" once keys equal to the parents' are pruned; otherwise it is
        // kept, with its keys, for the next opening. Either way it loses its parents.
        void ReleaseRuntimeProperties(Scene* scene);
        // Adds, along the chain of referenced records from this one, each next record's
        // scene-level set as a parent of the one before (no callbacks fire). A chain that comes
        // back to a scene already passed ends there.
        void AddReferencedParents();
        // The reverse: the chain's inherited parents (scene-level sets of records) come off.
        void RemoveReferencedParents();

        const Symbol& GetIntrusiveSetKey() const { return mAgentNameSymbol; }

        Ptr<Agent> mpAgent; // counts nothing
        String mAgentName;
        Symbol mAgentNameSymbol;
        PropertySet mAgentSceneProps;
        Handle<PropertySet> mhRuntimeProps;
        Handle<Scene> mhReferencedScene;
        std::uint8_t mFlags = 0;
    };

    // The records by mAgentNameSymbol, one per name. The scene owns no record through it.
    using AgentInfoSet = IntrusiveSet<Symbol, AgentInfo, TagAgentInfoSet>;

    // The scene's records in creation order; the list owns them (DeleteAll, its destruction).
    class AgentList : public LinkedList<AgentInfo, 0> {
    public:
        AgentList() = default;
        ~AgentList() { DeleteAll(); }

        // A size block holding the u32 count and each record through its operation eMetaOpSerialize.
        // Reading appends the records read at the tail (nothing for a count of 0); a count the
        // bytes left cannot hold fails the stream (with a console line) before anything is
        // made. False when a record or the stream failed.
        bool Serialize(MetaStream& stream);

        static void RegisterMetaClass(MetaClassDescription* description);
        // 15: the record type's operation eMetaOpObjectState (or the default walk) on every record; every
        // record is visited, 0 when any failed.
        static MetaOpResult MetaOperation_ObjectState(void* object, MetaClassDescription* description,
                                                      MetaMemberDescription* member, void* userData);
    };

    // One queued request to add a scene, with the script command to run once it opened.
    struct AddSceneInfo {
        String mSceneName;
        String mCommand;

        static void RegisterMetaClass(MetaClassDescription* description);
    };

    // A layer of cameras of the scene; Open adds the base layer (named like the scene, owner
    // 0), a playing chore one of its own. The layer holds its cameras weakly, the most recent on
    // top: a camera that is gone is pruned when the layer is next asked. Until cameras are
    // built a layer holds the agents that carry them. From the pool "Scene::CameraLayer".
    class CameraLayer : public ListNode<CameraLayer, 0> {
    public:
        static void* operator new(std::size_t size) noexcept;
        static void operator delete(void* memory) noexcept;

        // The live top camera; dead entries on top are dropped. Null for an empty layer.
        Ptr<Agent> GetCamera();
        // Puts the camera on top unless it is null or on top already, then tells the scene.
        void PushCamera(Agent* camera);
        // Erases the newest entry of the camera; the scene is told when it was the current one.
        void RemoveCamera(Agent* camera);
        // Makes the camera the layer's only entry (none for null) and tells the scene; a layer
        // whose only entry is the camera already stays as it is.
        void SetCamera(Agent* camera);
        // SetCamera with the agent of the scene's record of that name; null when there is no
        // record. A record without agent changes nothing.
        void SetCameraByAgentName(const String& name);
        int GetCameraCount() const { return static_cast<int>(mCameras.size()); }

        Scene* mpScene = nullptr;
        String mName;
        std::int32_t mOwnerID = 0;
        // The newest at the back.
        std::vector<WeakPtr<Agent>, StdAllocator<WeakPtr<Agent>>> mCameras;
    };

    Scene();
    // A new scene: nothing of the source is copied.
    Scene(const Scene& other);
    Scene& operator=(const Scene&) = delete;
    // Closes the scene, then frees what it owns; agents of the scene still alive are deleted.
    ~Scene() override;

    // Scenes live on the engine heap, as the cache's typed entries make and free them.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;

    // Operations eMetaOpSerialize, eMetaOpGetLength (1.0), 22 (the name), 24 ("Scene: " and the name), 0 (keeps the
    // cache record), 2.
    static void RegisterMetaClass(MetaClassDescription* description);
    // 20: the member walk, then the agent list with the property-set links of its records held
    // until it is read (PropertySet::PostLoadBatch). Reading then files the new records by name
    // (a name already filed stays in the list only) and drops every record without agent that
    // is transient. A failed read removes the records it added and answers 0.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    static MetaOpResult MetaOperation_GetLength(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    static MetaOpResult MetaOperation_SetObjectName(void* object, MetaClassDescription* description,
                                                    MetaMemberDescription* member, void* userData);
    static MetaOpResult MetaOperation_GetObjectName(void* object, MetaClassDescription* description,
                                                    MetaMemberDescription* member, void* userData);
    static MetaOpResult MetaOperation_AddToCache(void* object, MetaClassDescription* description,
                                                 MetaMemberDescription* member, void* userData);

    // Life (Scene_Life.cpp) ------------------------------------------------------------------------

    // Makes the scene active: its cache record gains a reference and a lock, the base camera
    // layer is added, the scene's own agent is made first, then the agents taken over from the
    // referenced scenes, then those of the other records (not transient ones, not ones linked
    // to a referenced scene); the scene joins ActiveScenes at its priority, the new agents are
    // set up and the light group "default" exists. Opening an active scene only writes
    // "Scene "<name>" is already active, can't initialize twice!".
    void Open();
    // Deactivates the scene: deletes its light groups, releases the reference locks and the
    // inherited parents, carries out the queued deletions, deletes every agent (keeping or
    // releasing its runtime set; transient records go with them), leaves ActiveScenes, deletes
    // the camera layers and gives back what Open took. mbShuttingDown stays set until the next
    // Open, so deletion requests are refused meanwhile. A scene never opened only gets the flag.
    void Close();
    // Resets the acting, dialog, trigger and physics state, then closes every active scene.
    static void RemoveAll();

    // The requests scripts make, carried out by the frame update.
    static void SetPendingOpen(const String& name, const String& command);
    // Queues a scene to add unless a request of exactly that name is queued.
    static void QueueAdd(const String& name, const String& command);
    // Calls the script function "EngineOnScenePreOpen", only when there is one, with the name of
    // the scene about to be opened, then delivers property changes.
    static void CallPreOpenHook(const String& sceneName);
    static constexpr const char* kPreOpenFunctionName = "EngineOnScenePreOpen";
    static String& PendingOpenName();
    static String& PendingOpenCommand();
    static DCArray<AddSceneInfo>& PendingAdds();
    static DCArray<String>& PendingRemovals();

    // The active scenes in ascending render priority (equal priorities in opening order).
    static LinkedList<Scene, 0>& ActiveScenes();

    // Agents (Scene_Agents.cpp) --------------------------------------------------------------------

    // The agent of the name, made with its record when needed and set up when the scene is
    // active. A name whose record has an agent writes "An agent named "<name>" already
    // exists!" and gives that agent; an inactive scene writes its warning and the agent waits
    // for its set-up. Empty only when no agent could be made.
    Ptr<Agent> CreateAgent(const String& name, const Handle<PropertySet>& classProps, const Vector3& position,
                           const Quaternion& rotation, bool transient);
    // The record of the name. An existing one is changed only for a transient request (start
    // placement, transient key and class parents); a new one gets the scene keys' defaults,
    // the placement and the class parents and goes at the tail of the list.
    AgentInfo* FindOrCreateAgentInfo(const String& name, const Handle<PropertySet>& classProps, const Vector3& position,
                                     const Quaternion& rotation, bool transient);
    // FindOrCreateAgentInfo at the origin, not transient; makes no agent.
    AgentInfo* AddAgent(const String& name, const Handle<PropertySet>& classProps);
    // The record's scene-level set gets the class set as its only parent, or the class set's
    // own parents when the class set carries kPropsClassUsesParents.
    void SetAgentClassProperties(AgentInfo* info, const Handle<PropertySet>& classProps);
    // Makes the record's agent: its runtime set (kept from an earlier opening, else the cached
    // set of its name, made when missing) below the record's scene-level set, the inherited
    // parents of a referenced record, and the start placement. Not set up here.
    void CreateAgentInternal(AgentInfo* info);
    // For every record of every referenced scene, in order: links same-named records across
    // the reference tree, then makes this scene's agent of that name (with a record of its own
    // when needed). A name whose agent exists already writes the two
    // "Scene::CreateReferencedAgents" lines.
    void CreateReferencedAgents();
    // Adds a scene that exists and is not referenced yet; an active scene also locks it; then
    // CreateReferencedAgents.
    void AddReferencedScene(const Handle<Scene>& scene);
    // Locks once every scene reachable through the references (loading them), each at most
    // once; Unlock gives back exactly what the last Lock took.
    void LockReferencedScenes();
    void UnlockReferencedScenes();
    // RemoveReferencedParents on every record linked to a referenced scene.
    void RemoveAllReferencedParents();
    // Refused while the scene is closing ("Unable to delete agent; scene is shutting down.").
    void QueueAgentForDeletion(const Ptr<Agent>& agent);
    // Deletes the queued agents with their records, in queue order. An agent already deleted
    // (also one queued twice) or whose record is gone is skipped.
    void DestroyQueuedAgents();
    int GetQueuedDeletionCount() const { return static_cast<int>(mAgentsToDelete.size()); }

    // A double quote, the agent's name, ":", the scene's name, a double quote and " Runtime
    // Properties"; the same ending in " Scene Properties".
    String GetAgentRuntimePropertiesName(const AgentInfo& info) const;
    String GetAgentScenePropertiesName(const AgentInfo& info) const;

    // The record of that name, or null.
    AgentInfo* FindAgentInfo(const Symbol& name);
    // The scene's own agent: that of the record named like the scene; empty when there is none.
    Ptr<Agent> GetSceneAgent();

    // Lights and camera layers (Scene_Life.cpp) -----------------------------------------------------

    // A new group of that name at the tail of the light groups; null when the pool gives none.
    LightGroup* CreateLightGroup(const Symbol& name);
    // The first group of that name; without one, a new one when create is set, else null.
    LightGroup* GetLightGroup(const Symbol& name, bool create);
    void AddLightInstance(LightInstance* light);
    // Unlinks the light and takes it out of each group it names that exists (none is made:
    // while the scene closes the groups are gone).
    void RemoveLightInstance(LightInstance* light);
    // A new layer at the head of the layers; null when the pool gives none. A chore's owner
    // id comes from NewCameraLayerOwnerID.
    CameraLayer* AddCameraLayer(const String& name, std::int32_t ownerID);
    // Removes the newest layer of that name and owner; the scene is told when its top camera
    // was the current one, and the next frame's drawing is skipped (render delay at least 1).
    void RemoveCameraLayer(const String& name, std::int32_t ownerID);
    // A layer owner id never given before (never 0, which is the base layer's).
    static std::int32_t NewCameraLayerOwnerID();
    // The oldest layer (the tail); null when there is none.
    CameraLayer* GetBaseCameraLayer() const { return mCameraLayers.GetTail(); }
    // The current camera: the cached one while it lives, else the live top camera of the
    // newest layer that has one (cached); null when none has.
    Ptr<Agent> GetCamera();
    // The base layer's PushCamera, RemoveCamera and SetCamera; nothing without layers.
    void PushCamera(Agent* camera);
    void PopCamera(Agent* camera);
    void ActivateCamera(Agent* camera);
    // Forgets the cached camera, then calls each non-empty camera-change function with the
    // current camera's agent name (when there are a script state and a camera), without a
    // script thread; failing and missing functions are silent.
    void OnCameraChanged();

    // Frame (Scene_Frame.cpp) ---------------------------------------------------------------------

    // The scene step of every frame in which game time advances: the queued deletions of the
    // active scenes, then the pending open (every scene closed, the new one opened, its
    // command, "EngineOnSceneOpenFinished", preloading) and adds (opened unless active, their
    // command, "EngineOnSceneAddFinished"), which wait for a script state, then the removals
    // (names ignoring case), which never wait.
    static void UpdateAll();
    // A preloadable scene writes "Preloading Scene '<name>' on frame <n>..." and prepares its
    // render objects.
    void Preload();
    // Prepares the render objects of visible agents once per opening.
    void PrepareToRender();
    // PrepareToRender of every active scene that is not hidden (the engine frame's step).
    static void PrepareActiveToRender();
    // Nothing while hidden. Hands the scene's post-effect values to the renderer (the tint and
    // levels only with after effects on, the camera's own when it enables them), collects the visible render objects
    // for the camera (none without one), then renders the visible viewports.
    void Render(Agent* camera, std::int32_t cullingMode, std::uint32_t passMask);
    // Like Render for the one object, whether its agent is hidden or not, without viewports.
    void RenderSingleObject(RenderObjectInterface* object, Agent* camera, std::int32_t cullingMode,
                            std::uint32_t passMask);
    // RenderSingleObject without sorting the pass lists: a caller collecting many objects
    // finalises the lists once (mPassLists.Finalise) instead of once per object. False when
    // nothing was collected (hidden scene, no camera or object).
    bool CollectSingleObject(RenderObjectInterface* object, Agent* camera, std::int32_t cullingMode,
                             std::uint32_t passMask);
    // Resets the pass lists, then each viewport's.
    void EndRender();
    // EndRender of every active scene, hidden ones included (the engine frame's step).
    static void EndRenderActive();
    void AddViewport(RenderObject_Viewport* viewport);
    void RemoveViewport(RenderObject_Viewport* viewport);
    // The viewports whose agent is not hidden.
    std::int32_t CountVisibleViewports() const;
    // Files the object after the last one of a layer not greater than its own, so that equal
    // layers keep their order of insertion.
    void AddRenderObject(RenderObjectInterface* object);
    void RemoveRenderObject(RenderObjectInterface* object);
    LinkedList<RenderObjectInterface, 0>& GetRenderObjects() { return mRenderObjects; }

    // Queries (Scene_Queries.cpp) ----------------------------------------------------------------

    // A new handle on the record's scene-level set; empty without a record.
    Handle<PropertySet> GetAgentSceneProperties(const String& name);
    // The record's runtime set handle; empty without a record.
    Handle<PropertySet> GetAgentRuntimeProperties(const String& name);
    // Every record's name in list order, added to the container.
    template <class Container> void GetAgentNames(Container& names) {
        for (AgentInfo* info = mAgentList.GetHead(); info != nullptr; info = AgentList::Next(info))
            names.insert(names.end(), info->mAgentName);
    }
    std::int32_t GetRenderPriority() const { return mRenderPriority; }
    void SetName(const String& name) { mName = name; }
    std::uint32_t& GetSceneFlags() { return mSceneFlags; }
    // The first active scene that is not hidden; null when there is none.
    static Scene* GetBottomScene();
    static String GetBottomSceneName();
    // The first active scene of that name, ignoring case; null when none.
    static Scene* FindActiveScene(const String& name);
    static bool IsSceneActive(const String& name) { return FindActiveScene(name) != nullptr; }

    // Capture and restore flags: the placement (position, rotation, attachment), the
    // visibility.
    static constexpr std::uint32_t kAgentInfoPlacement = 0x1;
    static constexpr std::uint32_t kAgentInfoVisibility = 0x2;
    // Writes the agent's placement and/or visibility into its record's scene-level set (the
    // keys made local).
    void CaptureAgentInfo(const Ptr<Agent>& agent, std::uint32_t flags);
    // Puts the agent back to what its runtime set (and so the record) says; missing keys give
    // the origin, no turn and visible. An attach target that is gone leaves the parent as it is.
    void RestoreAgent(const Ptr<Agent>& agent, std::uint32_t flags);
    void RestoreAllAgents(std::uint32_t flags);
    // Renames the agent, its record and the cache names of the record's sets; agents hanging
    // directly from its node get the new attach names.
    void RenameAgent(const Ptr<Agent>& agent, const String& newName);
    // Moves the record of name before the first record named before (exactly); nothing when
    // either is missing or they are the same.
    void MoveAgentBefore(const String& name, const String& before);

    // Scene keys (SceneInstData.cpp) --------------------------------------------------------------

    // Adds the scene's 47 key callbacks (owner this scene) to the set, in their order.
    void AddSceneKeyCallbacks(PropertySet& props);
    // Stores the priority; an active scene moves before the first scene of greater priority.
    void SetRenderPriority(std::int32_t priority);
    // A value that differs from mTimeScale (NaN always does) is stored, and every playback
    // controller whose root plays in this scene is told to resynchronise its sounds.
    void SetTimeScale(float scale);
    // The "Active Camera" key: "<layer>:<camera agent>" (the whole value for both without a
    // colon). Every layer of that name takes the agent's camera; the base layer is left alone
    // when the agent name is empty.
    void SetActiveCamera(String value);
    // The "Walk Boxes" key: locks the new walk boxes before unlocking the old ones and loads
    // them at once.
    void SetWalkBoxes(const HandleBase& walkBoxes);
    // Sets or clears one bit of mSceneFlags.
    void SetSceneFlag(std::uint32_t flag, bool on);
    static AudioSettings& GetAudioSettings();

    // The cache record's handle; empty when the scene is not cached.
    Handle<Scene> GetHandle() const;
    const String& GetName() const { return mName; }
    bool IsActive() const { return mbActive; }
    bool IsHidden() const { return mbHidden; }
    void SetHidden(bool hidden) { mbHidden = hidden; }
    bool IsShuttingDown() const { return mbShuttingDown; }
    ShadowLightMap* GetShadowLightMap() const { return mpShadowLightMap; }
    const HandleBase& GetWalkBoxes() const { return mhWalkBoxes; }

    DCArray<String> mCameraChangeCallbacks;
    float mTimeScale = 1.0f;
    bool mbActive = false;
    bool mbHidden = false;
    bool mbInputEnabled = true;
    bool mbPreparedToRender = false;
    bool mbShuttingDown = false;
    bool mbPreloadable = true;
    String mName;
    RenderPassLists mPassLists;
    ShadowLightMap* mpShadowLightMap = nullptr; // owned
    AgentList mAgentList;
    AgentInfoSet mAgentInfoSet;
    // The scenes this one takes agents over from; each element holds one lock.
    DCArray<HandleLock<Scene>> mReferencedScenes;
    std::uint32_t mSceneFlags = 0;
    Color mAmbientColor;
    Color mShadowColor;
    std::int32_t mRenderPriority = 0;
    LinkedList<CameraLayer, 0> mCameraLayers; // newest first
    WeakPtr<Agent> mCurrentCamera;
    LinkedList<RenderObjectInterface, 0> mRenderObjects; // by render layer; not owned
    LinkedList<RenderObject_Viewport, 0> mViewports;     // creation order; not owned
    LinkedList<LightInstance, 0> mLightInstances;
    LinkedList<LightGroup, 0> mLightGroups; // owned
    Ptr<HandleObjectInfo> mpObjectInfo;     // counts nothing
    bool mbAfterEffectEnabled = false;
    Color mGlowClearColor;
    bool mb2DShadowEnabled = false;
    float m2DShadowSize = 0.0f;
    float m2DShadowCIntensity = 0.0f;
    float m2DShadowBIntensity = 0.0f;
    float m2DShadowZMin = 0.0f;
    float m2DShadowZMax = 0.0f;
    bool mFXColorActive = false;
    Color mFXColor;
    float mFXColorOpacity = 0.0f;
    bool mbFXCartoonActive = false;
    float mFXCartoonSize = 0.0f;
    float mFXCartoonColorSize = 0.0f;
    bool mFXLevelsActive = false;
    float mFXLevelsBlack = 0.0f;
    float mFXLevelsWhite = 0.0f;
    float mFXLevelsIntensity = 0.0f;
    float mFXLevelsSaturationR = 0.0f;
    float mFXLevelsSaturationG = 0.0f;
    float mFXLevelsSaturationB = 0.0f;
    float mFXLevelsSaturationRGB = 0.0f;
    bool mbFogEnabled = false;
    Color mFogColor;
    float mFogNear = 0.0f;
    float mFogFar = 0.0f;
    float mSpecularEnabled = 0.0f;
    float mSpecularColorMultiplier = 0.0f;
    float mSpecularIntensityMultiplier = 0.0f;
    float mSpecularExponentMultiplier = 0.0f;

private:
    // Stores a key's value into one field.
    template <auto kField> void StoreField(typename MetaLayout::MemberPointer<decltype(kField)>::Member value) {
        this->*kField = value;
    }
    // Stores the value, then tells every shown render object that its material inputs changed
    // (the fog and specular keys).
    template <auto kField> void StoreMaterialField(typename MetaLayout::MemberPointer<decltype(kField)>::Member value) {
        this->*kField = value;
        RefreshRenderObjects();
    }
    void RefreshRenderObjects();
    template <SoundGroup kGroup> void SetSoundGroupLevel(float level);
    void SetStopMotion(bool on) { SetSceneFlag(kFlagStopMotion, on); }
    void SetExcludeFromSaveGames(bool on) { SetSceneFlag(kFlagExcludeFromSaveGames, on); }
    void SetReverbPreset(const void* value, MetaClassDescription* type);
    void SetReverbScale(float scale);
    void SetWalkBoxesValue(const void* value, MetaClassDescription* type);
    void SetSpecularEnabled(bool on) {
        mSpecularEnabled = on ? 1.0f : 0.0f;
        RefreshRenderObjects();
    }

    // Steps 1 and 2 of Render: false while hidden, else the post-effect values are handed on
    // (the camera agent's own tint and levels, when enabled, over the scene's).
    bool BeginRender(Agent* cameraAgent);
    // Collects one object for the camera and finalises the passes.
    void CollectObject(RenderObjectInterface* object, Agent* camera, std::int32_t cullingMode, std::uint32_t passMask);

    // Deletes the records after last (every record for null), which a failed read added.
    void DeleteRecordsAfter(AgentInfo* last);
    // Records linked to a referenced scene: each same-named record in the tree below scene
    // links to the last scene it references directly that has the name.
    void ResolveReferencedScenes(const AgentInfo& source, Scene* scene, const Handle<Scene>& handle, AgentInfo* target,
                                 std::vector<Scene*, StdAllocator<Scene*>>& visited);
    // Deletes the record's agent with what closing or a deletion does first.
    void DeleteRecordAgent(AgentInfo* info);

    // Queued deletions; a deleted agent reads null.
    std::vector<WeakPtr<Agent>, StdAllocator<WeakPtr<Agent>>> mAgentsToDelete;
    // The locks LockReferencedScenes and AddReferencedScene took while the scene is active.
    std::vector<HandleLock<Scene>, StdAllocator<HandleLock<Scene>>> mReachableLocks;
    // The lock and reference Open takes on the scene's own record.
    HandleLock<Scene> mOwnLock;
    // The walk boxes, locked while set ("Walk Boxes"; the type belongs to the movement code).
    HandleBase mhWalkBoxes;
};
META_TYPE_NAME(Scene::AgentInfo, "class Scene::AgentInfo");
META_TYPE_NAME(Scene::AgentList, "class LinkedList<class Scene::AgentInfo,0>");
META_TYPE_NAME(Scene::AddSceneInfo, "struct Scene::AddSceneInfo");

// The time scale a playback controller tree plays at in the scene it was given (a Scene).
float GetSceneTimeScale(WeakPointerID* scene);
