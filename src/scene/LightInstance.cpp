#include "scene/LightInstance.h"

#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"
#include "meta/ColorType.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/Method1.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/LightGroup.h"
#include "scene/Scene.h"

#include <algorithm>
#include <string>

namespace {

MemoryPool& LightPool() {
    return GetClassPool<LightInstance, kLightInstancePool>();
}

// Lights come from and go back to the pool, also when the registry makes or frees them.
void* NewLight() {
    return new LightInstance();
}

void DeleteLight(void* object) {
    delete static_cast<LightInstance*>(object);
}

constexpr MetaTypedEntries kLightEntries{
    &NewLight,
    &DeleteLight,
    &MetaClassDescription_Typed<LightInstance>::Construct,
    nullptr,
    &MetaClassDescription_Typed<LightInstance>::Destroy,
    nullptr,
};

constexpr const char* kShadowCameraInfix = "LIGHT_CAM_";

bool IsShadowCastingKind(int type) {
    return type == LightType::eDirectionalShadows || type == LightType::ePointShadows;
}

} // namespace

void* LightInstance::operator new(std::size_t) noexcept {
    return LightPool().Alloc(sizeof(LightInstance), "LightInstance");
}

void LightInstance::operator delete(void* memory) noexcept {
    if (memory != nullptr)
        LightPool().Free(memory);
}

void LightInstance::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<LightInstance> b(description);
    b.TypedEntries(&kLightEntries);
    b.Member<&LightInstance::mpAgent>("mpAgent");
    b.Member<&LightInstance::mColor>("mColor");
    b.Member<&LightInstance::mIntensity>("mIntensity");
    b.Member<&LightInstance::mMaxDistance>("mMaxDistance");
    b.Member<&LightInstance::mDimmer>("mDimmer");
    b.Member<&LightInstance::mLightType>("mLightType");
    b.Member<&LightInstance::mGroups>("mGroups");
    b.Member<&LightInstance::mbDynamicOnLightMap>("mbDynamicOnLightMap");
}

LightInstance::LightInstance(const Ptr<Agent>& agent) : mpAgent(agent) {
    Agent* owner = mpAgent.Get();
    if (owner == nullptr)
        return;
    if (PropertySet* props = owner->GetRuntimeProperties()) {
        using L = LightInstance;
        props->AddKeyCallback(Symbol(kColorKey), new Method1<L, Color>(this, &L::SetColor));
        props->AddKeyCallback(Symbol(kBumpLightKey), new Method1<L, bool>(this, &L::SetBumpLight));
        props->AddKeyCallback(Symbol(kIntensityKey), new Method1<L, float>(this, &L::SetIntensity));
        props->AddKeyCallback(Symbol(kBumpIntensityKey), new Method1<L, float>(this, &L::SetBumpIntensity));
        props->AddKeyCallback(Symbol(kMaxDistanceKey), new Method1<L, float>(this, &L::SetMaxDistance));
        props->AddKeyCallback(Symbol(kMinDistanceKey), new Method1<L, float>(this, &L::SetMinDistance));
        props->AddKeyCallback(Symbol(kDimmerKey), new Method1<L, float>(this, &L::SetDimmer));
        props->AddKeyCallback(Symbol(kTypeKey), new Method1<L, LightType>(this, &L::SetLightType));
        props->AddKeyCallback(Symbol(kGroupsKey), new Method1<L, Set<String>>(this, &L::SetGroups));
        props->AddKeyCallback(Symbol(kTurnedOnKey), new Method1<L, bool>(this, &L::SetOn));
        props->AddKeyCallback(Symbol(kDynamicOnLightMapKey), new Method1<L, bool>(this, &L::SetDynamicOnLightMap));
        props->CallCallbacksForOwner(this);
    }
    if (Scene* scene = owner->GetScene())
        scene->AddLightInstance(this);
    if (Node* node = owner->GetNode())
        node->AddListener(this);
}

LightInstance::~LightInstance() {
    if (Agent* agent = mpAgent.Get()) {
        if (Scene* scene = agent->GetScene())
            scene->RemoveLightInstance(this);
        if (PropertySet* props = agent->GetRuntimeProperties())
            props->RemoveCallbacksForOwner(this);
    }
    mGroups.clear();
    mpAgent = nullptr;
    DetachFromNode();
}

void LightInstance::AttachToAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile) {
    if (!AgentHasModule(agent.Get(), moduleFile))
        return;
    auto* light = new LightInstance(agent);
    if (light == nullptr)
        return;
    light->mbKeyLight = agent->GetName().ContainsNoCase(String("key"));
    if (agent->GetNode()->AddObjData(light, Symbol()) == nullptr)
        delete light;
}

void LightInstance::AddModuleKeys(PropertySet& file) {
    Set<String> groups;
    groups.insert(String(kDefaultGroup));
    LightType point;
    point.mLightType = LightType::ePoint;
    file.SetKeyValue(Symbol(kColorKey), Color(1.0f, 1.0f, 1.0f, 1.0f), true);
    file.SetKeyValue(Symbol(kIntensityKey), 1.0f, true);
    file.SetKeyValue(Symbol(kBumpIntensityKey), 1.0f, true);
    file.SetKeyValue(Symbol(kMaxDistanceKey), 2.0f, true);
    file.SetKeyValue(Symbol(kMinDistanceKey), 0.01f, true);
    file.SetKeyValue(Symbol(kDimmerKey), 1.0f, true);
    file.SetKeyValue(Symbol(kTypeKey), point, true);
    file.SetKeyValue(Symbol(kBumpLightKey), true, true);
    file.SetKeyValue(Symbol(kGroupsKey), groups, true);
    file.SetKeyValue(Symbol(kDynamicOnLightMapKey), false, true);
    file.SetKeyValue(Symbol(kTurnedOnKey), true, true);
}

void LightInstance::SetMaxDistance(float distance) {
    mMaxDistance = std::max(distance, mMinDistance);
}

void LightInstance::SetMinDistance(float distance) {
    mMinDistance = std::min(distance, mMaxDistance);
}

void LightInstance::SetGroups(const Set<String>& groups) {
    Agent* agent = mpAgent.Get();
    Scene* scene = agent != nullptr ? agent->GetScene() : nullptr;
    if (scene != nullptr) {
        for (const String& name : mGroups) {
            if (LightGroup* group = scene->GetLightGroup(Symbol(name), false))
                group->RemoveLight(this);
        }
    }
    if (&groups != &mGroups)
        mGroups = groups;
    // A closing scene has deleted its groups; none is made again for a light about to go.
    if (scene == nullptr || scene->IsShuttingDown())
        return;
    for (const String& name : mGroups) {
        if (LightGroup* group = scene->GetLightGroup(Symbol(name), true))
            group->AddLight(this);
    }
}

const Transform& LightInstance::GetWorldTransform() {
    if (mbTransformDirty) {
        Agent* agent = mpAgent.Get();
        if (Node* node = agent != nullptr ? agent->GetNode() : nullptr)
            mWorldTransform = node->GetGlobalTransform();
        mbTransformDirty = false;
    }
    return mWorldTransform;
}

Vector3 LightInstance::GetDirection() {
    return Vector3(0.0f, 0.0f, 1.0f) * GetWorldTransform().mRot;
}

Vector3 LightInstance::GetLightPosition() {
    switch (mLightType.mLightType) {
    case LightType::eDirectional:
        return GetWorldTransform().mTrans - GetDirection() * kDirectionalDistance;
    case LightType::ePoint:
    case LightType::eLocalAmbient:
        return GetWorldTransform().mTrans;
    default:
        return Vector3(0.0f, 0.0f, 0.0f);
    }
}

// Shadow cameras ------------------------------------------------------------------------------------

Camera* LightInstance::GetShadowCamera(std::uint32_t index) const {
    return index < kMaxShadowCameras ? mShadowCameras[index].Get() : nullptr;
}

void LightInstance::SetShadowCameraActive(std::uint32_t index, bool active) {
    if (index < kMaxShadowCameras)
        mShadowCameraActive[index] = active;
}

bool LightInstance::IsShadowCameraActive(std::uint32_t index) const {
    return index < kMaxShadowCameras && mShadowCameraActive[index];
}

void LightInstance::ActivateAllShadowCameras() {
    std::fill(std::begin(mShadowCameraActive), std::end(mShadowCameraActive), true);
}

Camera* LightInstance::CreateShadowCamera(const String& suffix) {
    Agent* owner = mpAgent.Get();
    if (owner == nullptr)
        return nullptr;
    String name = owner->GetName();
    name += kShadowCameraInfix;
    name += suffix;
    Ptr<Agent> agent = Agent::FindAgent(Symbol(name));
    if (!agent) {
        Scene* scene = owner->GetScene();
        if (scene == nullptr)
            return nullptr;
        // Transient: the cameras are made again on demand, so no scene or save keeps them.
        agent = scene->CreateAgent(name, Handle<PropertySet>(String(Camera::kModuleFile)), Vector3(0.0f, 0.0f, 0.0f),
                                   Quaternion(0.0f, 0.0f, 0.0f, 1.0f), true);
        if (!agent)
            return nullptr;
    }
    Node* node = agent->GetNode();
    Camera* camera = node != nullptr ? node->GetObjData<Camera>(Symbol(), false) : nullptr;
    if (camera == nullptr)
        return nullptr;
    if (IsShadowCastingKind(mLightType.mLightType))
        camera->SetOrthographic(true);
    camera->SetHFOV(180.0f);
    return camera;
}

bool LightInstance::EnsureShadowCameras(std::int32_t count) {
    if (count >= 1) {
        mShadowCameraCount = count;
        for (std::int32_t i = 0; i < count && i < kMaxShadowCameras; ++i) {
            if (mShadowCameras[i].Get() == nullptr)
                mShadowCameras[i] = CreateShadowCamera(String(std::to_string(i).c_str()));
        }
        return true;
    }
    mShadowCameraCount = 0;
    if (mpShadowCamera.Get() != nullptr)
        return true;
    mpShadowCamera = CreateShadowCamera(String());
    return mpShadowCamera.Get() != nullptr;
}

bool LightInstance::UpdateShadowCameras(std::int32_t count) {
    count = std::min(count, static_cast<std::int32_t>(kMaxShadowCameras));
    if (!EnsureShadowCameras(count))
        return false;
    Agent* owner = mpAgent.Get();
    Node* lightNode = owner != nullptr ? owner->GetNode() : nullptr;
    if (lightNode == nullptr)
        return false;
    const std::int32_t placed = count < 1 ? 1 : count;
    for (std::int32_t i = 0; i < placed; ++i) {
        Camera* camera = count < 1 ? mpShadowCamera.Get() : mShadowCameras[i].Get();
        if (camera == nullptr)
            return false;
        Agent* cameraAgent = camera->GetAgent().Get();
        Node* node = cameraAgent != nullptr ? cameraAgent->GetNode() : nullptr;
        if (node == nullptr)
            return false;
        const Transform light = lightNode->GetGlobalTransform();
        if (Node* parent = node->mpParent) {
            const Transform& frame = parent->GetGlobalTransform();
            const Quaternion inverse = frame.mRot.Conjugate();
            node->mLocalRotation = inverse * light.mRot;
            node->mLocalPosition = (light.mTrans - frame.mTrans) * inverse;
        } else {
            node->mLocalRotation = light.mRot;
            node->mLocalPosition = light.mTrans;
        }
        node->Invalidate();
    }
    return true;
}
