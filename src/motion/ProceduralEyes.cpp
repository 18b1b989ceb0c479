#include "motion/ProceduralEyes.h"

#include "animation/SkeletonInstance.h"
#include "chore/ChoreInst.h"
#include "meta/MetaClassBuilder.h"
#include "motion/Procedural_Eyes_Value.h"
#include "motion/Procedural_LookAt.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"

#include <algorithm>
#include <cmath>

namespace {

AnimationValueInterfaceBase* CopyEyeValue(AnimationValueInterfaceBase& value) {
    // The eyes' values name another type's description, so they cannot be copied through it.
    if (auto* eye = dynamic_cast<Procedural_Eyes_Value*>(&value))
        return Animation::NewValue<Procedural_Eyes_Value>(*eye);
    return Animation::CopyValue(value);
}

} // namespace

ProceduralEyes::ProceduralEyes() {
    mLength = 1.0f;
    Procedural_Eyes_Value** fields[] = {&mpEyeValue0, &mpEyeValue1, &mpFixedWeightValue};
    for (Procedural_Eyes_Value** field : fields) {
        auto* value = NewValue<Procedural_Eyes_Value>();
        if (value == nullptr)
            continue;
        if (!AddValue(value)) {
            DeleteValue(value);
            continue;
        }
        value->mpOwner = this;
        *field = value;
    }
    if (mpFixedWeightValue != nullptr)
        mpFixedWeightValue->mbScaledWeight = false;
}

ProceduralEyes::ProceduralEyes(const ProceduralEyes& other)
    : Animation(other, kWithoutValues), mpAgent(other.mpAgent), mFixedWeight(other.mFixedWeight),
      mMaxYaw(other.mMaxYaw), mMaxPitchUp(other.mMaxPitchUp), mMaxPitchDown(other.mMaxPitchDown) {
    const Vector<AnimationValueInterfaceBase*> placed = CopyValuesFrom(other, &CopyEyeValue);
    const auto copyOf = [&](const Procedural_Eyes_Value* source) -> Procedural_Eyes_Value* {
        const int index = other.FindValueIndex(source);
        if (source == nullptr || index < 0)
            return nullptr;
        return dynamic_cast<Procedural_Eyes_Value*>(placed[static_cast<std::size_t>(index)]);
    };
    mpEyeValue0 = copyOf(other.mpEyeValue0);
    mpEyeValue1 = copyOf(other.mpEyeValue1);
    mpFixedWeightValue = copyOf(other.mpFixedWeightValue);
    for (Ptr<AnimationValueInterfaceBase>& entry : mValues) {
        auto* eye = dynamic_cast<Procedural_Eyes_Value*>(entry.Get());
        if (eye != nullptr && eye->mpOwner == &other)
            eye->mpOwner = this;
    }
}

ProceduralEyes::~ProceduralEyes() {
    // The values are the animation's, which deletes them.
    mpEyeValue0 = nullptr;
    mpEyeValue1 = nullptr;
    mpFixedWeightValue = nullptr;
}

MetaClassDescription* ProceduralEyes::GetMetaClassDescription() {
    return ::GetMetaClassDescription<ProceduralEyes>();
}

void ProceduralEyes::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<ProceduralEyes> b(description);
    b.BaseClass<Animation>();
    b.Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
    b.Operation<eMetaOpGetLength>(&Animation::MetaOperation_GetLength);
    b.Operation<eMetaOpReserved2>(&MetaOperation_Reserved2);
    b.Operation<eMetaOpPlay>(&MetaOperation_Apply);
}

MetaOpResult ProceduralEyes::MetaOperation_Serialize(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

MetaOpResult ProceduralEyes::MetaOperation_Reserved2(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

MetaOpResult ProceduralEyes::MetaOperation_Apply(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                 void* userData) {
    auto* eyes = static_cast<ProceduralEyes*>(object);
    if (eyes == nullptr)
        return eMetaOp_Succeed;
    auto* context = static_cast<ChorePlayContext*>(userData);
    if (context != nullptr)
        eyes->mpAgent =
            context->mpWorldAgent != nullptr ? context->mpWorldAgent : static_cast<Agent*>(context->mpAgent);
    if (eyes->mpFixedWeightValue != nullptr)
        eyes->mpFixedWeightValue->mFixedValueWeight = eyes->mFixedWeight;
    if (context != nullptr && context->mpController != nullptr && context->mpAddAnimatedValue != nullptr) {
        Animation* animation = eyes;
        Animation::MetaOperation_Play(animation, ::GetMetaClassDescription<Animation>(), nullptr, context);
    }
    return eMetaOp_Succeed;
}

Quaternion ProceduralEyes::Solve() {
    SkeletonInstance* instance = SkeletonInstance::FindOnAgent(mpAgent.Get());
    SklNodeData* joint =
        instance != nullptr && mpEyeValue1 != nullptr ? instance->FindNodeData(mpEyeValue1->mName) : nullptr;
    Node* node = joint != nullptr ? joint->mpNode.Get() : nullptr;
    if (node == nullptr)
        return Quaternion();
    Vector3 target;
    if (Scene* scene = Scene::GetBottomScene()) {
        Ptr<Agent> camera = scene->GetCamera();
        if (Node* cameraNode = camera ? camera->GetNode() : nullptr)
            target = cameraNode->GetGlobalTransform().mTrans;
    }
    return RotationTowards(Procedural_LookAt::MeasureFromNeutral(*node, Quaternion(), target));
}

Quaternion ProceduralEyes::RotationTowards(const Vector3& direction) const {
    const float length = Length(direction);
    if (!(length > 0.0f) || !std::isfinite(length))
        return Quaternion();
    float yaw = 0.0f;
    const float horizontal = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    if (horizontal > 0.0f) {
        const float cosYaw = std::clamp(direction.z / horizontal, -1.0f, 1.0f);
        if (cosYaw < 1.0f) {
            yaw = std::min(std::acos(cosYaw), mMaxYaw);
            if (direction.x < 0.0f)
                yaw = -yaw;
        }
    }
    float pitch = std::asin(std::clamp(direction.y / length, -1.0f, 1.0f));
    pitch = std::min(std::max(pitch, -mMaxPitchDown), mMaxPitchUp);
    Quaternion result;
    result.SetEuler(-pitch, yaw, 0.0f);
    return result;
}
