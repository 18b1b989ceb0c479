// The scene-wide keys of the scene's own agent and the record that binds them.
#include "scene/SceneInstData.h"

#include "core/FunctionBase.h"
#include "core/memory/EngineHeap.h"
#include "meta/ColorType.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/Method1.h"
#include "meta/SizeClassAllocation.h"
#include "playback/PlaybackConstants.h"
#include "playback/PlaybackController.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/RenderObjectInterface.h"
#include "scene/Scene.h"

#include <cstring>

namespace {

// A scene key whose value type belongs to a library above the scenes ("Walk Boxes", "Scene
// Audio Reverb"): the type is known here by its name only. While the type is not registered
// the key's value reaches Call1 whatever its type, which then passes on only the named one.
class SceneNamedTypeCallback : public FunctionBase {
public:
    using Setter = void (Scene::*)(const void* value, MetaClassDescription* type);

    SceneNamedTypeCallback(Scene* scene, Setter setter, const char* typeName) : mpScene(scene), mpSetter(setter) {
        String name(typeName);
        mType = Symbol(MetaClassDescription::NormalizeTypeName(name));
    }

    static void* operator new(std::size_t) noexcept {
        return SizeClassAllocation<SceneNamedTypeCallback>::Alloc("Method1");
    }
    static void operator delete(void* object) noexcept { SizeClassAllocation<SceneNamedTypeCallback>::Free(object); }

    bool Equals(const FunctionBase& other) const override {
        const auto* same = dynamic_cast<const SceneNamedTypeCallback*>(&other);
        return same != nullptr && same->mpScene == mpScene && same->mpSetter == mpSetter && same->mType == mType;
    }
    void* GetObject() const override { return mpScene; }
    void SetObject(void* object) override { mpScene = static_cast<Scene*>(object); }
    MetaClassDescription* GetArgumentDescription() const override { return MetaClassDescription::FindBySymbol(mType); }
    void Call1(const void* value, MetaClassDescription* type) override {
        if (mpScene == nullptr || value == nullptr || type == nullptr || type->mHash != mType.GetCRC())
            return;
        (mpScene->*mpSetter)(value, type);
    }

private:
    Scene* mpScene;
    Setter mpSetter;
    Symbol mType;
};

void DeleteInstData(void* object) {
    delete static_cast<SceneInstData*>(object);
}

void DestroyInstData(void* object) {
    if (object != nullptr)
        static_cast<SceneInstData*>(object)->~SceneInstData();
}

// Only AttachToAgent makes the record.
constexpr MetaTypedEntries kInstDataEntries{
    nullptr, &DeleteInstData, nullptr, nullptr, &DestroyInstData, nullptr,
};

} // namespace

// SceneInstData ------------------------------------------------------------------------------------

SceneInstData::~SceneInstData() {
    Agent* agent = mpAgent.Get();
    if (agent == nullptr || mpScene == nullptr)
        return;
    if (PropertySet* props = agent->GetRuntimeProperties())
        props->RemoveCallbacksForOwner(mpScene);
}

void* SceneInstData::operator new(std::size_t size) noexcept {
    return EngineHeap::Alloc(size);
}

void SceneInstData::operator delete(void* memory) noexcept {
    EngineHeap::Free(memory);
}

void SceneInstData::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<SceneInstData> b(description);
    b.TypedEntries(&kInstDataEntries);
}

void SceneInstData::AttachToAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile) {
    if (!agent || agent->mbReferenced || !AgentHasModule(agent.Get(), moduleFile))
        return;
    Scene* scene = agent->GetScene();
    PropertySet* props = agent->GetRuntimeProperties();
    if (scene == nullptr || props == nullptr)
        return;
    auto* data = new SceneInstData(agent, scene);
    if (data == nullptr)
        return;
    scene->AddSceneKeyCallbacks(*props);
    props->CallCallbacksForOwner(scene);
    if (agent->GetNode()->AddObjData(data, Symbol()) == nullptr)
        delete data;
}

// The scene keys ---------------------------------------------------------------------------------

void Scene::AddSceneKeyCallbacks(PropertySet& props) {
    const auto add = [&props](const char* key, FunctionBase* callback) { props.AddKeyCallback(Symbol(key), callback); };
    add("Ambient Color", new Method1<Scene, Color>(this, &Scene::StoreField<&Scene::mAmbientColor>));
    add("Shadow Color", new Method1<Scene, Color>(this, &Scene::StoreField<&Scene::mShadowColor>));
    add("Scene Enable Stop Motion", new Method1<Scene, bool>(this, &Scene::SetStopMotion));
    add("Active Camera", new Method1<Scene, String>(this, &Scene::SetActiveCamera));
    add("Walk Boxes", new SceneNamedTypeCallback(this, &Scene::SetWalkBoxesValue, "class Handle<class WalkBoxes>"));
    add("Scene Render Priority", new Method1<Scene, int>(this, &Scene::SetRenderPriority));
    add("Exclude From Save Games", new Method1<Scene, bool>(this, &Scene::SetExcludeFromSaveGames));
    add("Scene Time Scale", new Method1<Scene, float>(this, &Scene::SetTimeScale));
    add("Scene Input Enabled", new Method1<Scene, bool>(this, &Scene::StoreField<&Scene::mbInputEnabled>));
    add("Scene Audio: Master", new Method1<Scene, float>(this, &Scene::SetSoundGroupLevel<eSoundMaster>));
    add("Scene Audio: Voice", new Method1<Scene, float>(this, &Scene::SetSoundGroupLevel<eSoundVoice>));
    add("Scene Audio: SFX", new Method1<Scene, float>(this, &Scene::SetSoundGroupLevel<eSoundSFX>));
    add("Scene Audio: Music", new Method1<Scene, float>(this, &Scene::SetSoundGroupLevel<eSoundMusic>));
    add("Scene Audio: Ambient", new Method1<Scene, float>(this, &Scene::SetSoundGroupLevel<eSoundAmbient>));
    add("Scene Audio Reverb", new SceneNamedTypeCallback(this, &Scene::SetReverbPreset, "class SoundReverbPreset"));
    add("Scene Audio Reverb Scale", new Method1<Scene, float>(this, &Scene::SetReverbScale));
    add("Scene Preloadable", new Method1<Scene, bool>(this, &Scene::StoreField<&Scene::mbPreloadable>));
    add("After Effects Enabled", new Method1<Scene, bool>(this, &Scene::StoreField<&Scene::mbAfterEffectEnabled>));
    add("Glow Clear Color", new Method1<Scene, Color>(this, &Scene::StoreField<&Scene::mGlowClearColor>));
    add("2D Shadow Enabled", new Method1<Scene, bool>(this, &Scene::StoreField<&Scene::mb2DShadowEnabled>));
    add("2D Shadow Size", new Method1<Scene, float>(this, &Scene::StoreField<&Scene::m2DShadowSize>));
    add("2D Shadow Background Intensity",
        new Method1<Scene, float>(this, &Scene::StoreField<&Scene::m2DShadowBIntensity>));
    add("2D Shadow Contour Intensity",
        new Method1<Scene, float>(this, &Scene::StoreField<&Scene::m2DShadowCIntensity>));
    add("2D Shadow Min Z", new Method1<Scene, float>(this, &Scene::StoreField<&Scene::m2DShadowZMin>));
    add("2D Shadow Max Z", new Method1<Scene, float>(this, &Scene::StoreField<&Scene::m2DShadowZMax>));
    add("FX Color Enabled", new Method1<Scene, bool>(this, &Scene::StoreField<&Scene::mFXColorActive>));
    add("FX Color Tint", new Method1<Scene, Color>(this, &Scene::StoreField<&Scene::mFXColor>));
    add("FX Color Opacity", new Method1<Scene, float>(this, &Scene::StoreField<&Scene::mFXColorOpacity>));
    add("FX Levels Enabled", new Method1<Scene, bool>(this, &Scene::StoreField<&Scene::mFXLevelsActive>));
    add("FX Levels Black Point", new Method1<Scene, float>(this, &Scene::StoreField<&Scene::mFXLevelsBlack>));
    add("FX Levels White Point", new Method1<Scene, float>(this, &Scene::StoreField<&Scene::mFXLevelsWhite>));
    add("FX Levels Intensity", new Method1<Scene, float>(this, &Scene::StoreField<&Scene::mFXLevelsIntensity>));
    add("FX Levels Saturation R", new Method1<Scene, float>(this, &Scene::StoreField<&Scene::mFXLevelsSaturationR>));
    add("FX Levels Saturation G", new Method1<Scene, float>(this, &Scene::StoreField<&Scene::mFXLevelsSaturationG>));
    add("FX Levels Saturation B", new Method1<Scene, float>(this, &Scene::StoreField<&Scene::mFXLevelsSaturationB>));
    add("FX Levels Saturation RGB",
        new Method1<Scene, float>(this, &Scene::StoreField<&Scene::mFXLevelsSaturationRGB>));
    // The render objects' refresh after a fog or specular change comes with the render objects.
    add("Fog Enabled", new Method1<Scene, bool>(this, &Scene::StoreMaterialField<&Scene::mbFogEnabled>));
    add("Fog Color", new Method1<Scene, Color>(this, &Scene::StoreMaterialField<&Scene::mFogColor>));
    add("Fog Near Plane", new Method1<Scene, float>(this, &Scene::StoreMaterialField<&Scene::mFogNear>));
    add("Fog Far Plane", new Method1<Scene, float>(this, &Scene::StoreMaterialField<&Scene::mFogFar>));
    add("FX Cartoon Enabled", new Method1<Scene, bool>(this, &Scene::StoreField<&Scene::mbFXCartoonActive>));
    add("FX Cartoon Size", new Method1<Scene, float>(this, &Scene::StoreField<&Scene::mFXCartoonSize>));
    add("FX Cartoon Color Size", new Method1<Scene, float>(this, &Scene::StoreField<&Scene::mFXCartoonColorSize>));
    add("Specular Multiplier Enabled", new Method1<Scene, bool>(this, &Scene::SetSpecularEnabled));
    add("Specular Color Multiplier",
        new Method1<Scene, float>(this, &Scene::StoreMaterialField<&Scene::mSpecularColorMultiplier>));
    add("Specular Intensity Multiplier",
        new Method1<Scene, float>(this, &Scene::StoreMaterialField<&Scene::mSpecularIntensityMultiplier>));
    add("Specular Exponent Multiplier",
        new Method1<Scene, float>(this, &Scene::StoreMaterialField<&Scene::mSpecularExponentMultiplier>));
}

Scene::AudioSettings& Scene::GetAudioSettings() {
    static AudioSettings sSettings;
    return sSettings;
}

template <Scene::SoundGroup kGroup> void Scene::SetSoundGroupLevel(float level) {
    if (level >= 0.0f)
        GetAudioSettings().mLevels[kGroup] = level;
}

void Scene::RefreshRenderObjects() {
    for (RenderObjectInterface* object = mRenderObjects.GetHead(); object != nullptr;
         object = mRenderObjects.Next(object)) {
        Agent* agent = object->GetAgent();
        if (agent == nullptr || !agent->IsHidden())
            object->ParametersChanged();
    }
}

void Scene::SetReverbScale(float scale) {
    if (scale >= 0.0f)
        GetAudioSettings().mReverbScale = scale;
}

void Scene::SetReverbPreset(const void* value, MetaClassDescription* type) {
    // The preset is the type's leading int.
    if (type->mClassSize < sizeof(std::int32_t))
        return;
    std::int32_t preset = 0;
    std::memcpy(&preset, value, sizeof(preset));
    if (preset >= 0)
        GetAudioSettings().mReverbPreset = preset;
}

void Scene::SetSceneFlag(std::uint32_t flag, bool on) {
    mSceneFlags = on ? (mSceneFlags | flag) : (mSceneFlags & ~flag);
}

void Scene::SetRenderPriority(std::int32_t priority) {
    mRenderPriority = priority;
    if (!mbActive)
        return;
    LinkedList<Scene, 0>& scenes = ActiveScenes();
    scenes.Remove(this);
    Scene* before = scenes.GetHead();
    while (before != nullptr && before->mRenderPriority <= priority)
        before = scenes.Next(before);
    scenes.Insert(before, this);
}

void Scene::SetTimeScale(float scale) {
    if (scale == mTimeScale)
        return;
    mTimeScale = scale;
    WeakPointerID* self = this;
    for (PlaybackController* controller = PlaybackController::GetFirstController(); controller != nullptr;
         controller = PlaybackController::GetNextController(controller)) {
        if (controller->GetScene() == self)
            controller->SetFlags(PlaybackFlags::kResynchronise);
    }
}

void Scene::SetWalkBoxesValue(const void* value, MetaClassDescription*) {
    // Every handle type is a HandleBase at the value's address.
    SetWalkBoxes(*static_cast<const HandleBase*>(value));
}

void Scene::SetWalkBoxes(const HandleBase& walkBoxes) {
    HandleObjectInfo* record = walkBoxes.GetObjectInfo();
    if (record != nullptr)
        record->ModifyLockCount(1);
    if (HandleObjectInfo* old = mhWalkBoxes.GetObjectInfo())
        old->ModifyLockCount(-1);
    mhWalkBoxes = walkBoxes;
    if (record != nullptr && !mhWalkBoxes.IsLoaded())
        record->Load(String());
}
