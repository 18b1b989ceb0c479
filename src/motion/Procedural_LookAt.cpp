#include "motion/Procedural_LookAt.h"

#include "animation/SkeletonInstance.h"
#include "app/DefaultPropertyFile.h"
#include "app/GameEngine.h"
#include "chore/ChoreInst.h"
#include "chore/ChoreResource.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/Method1.h"
#include "motion/Procedural_LookAt_Value.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSysBase.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"

#include <cmath>

namespace {

constexpr const char* kLookAtPrivateSuffix = ":procedural look";
constexpr const char* kLookAtCameraName = "cam";
constexpr const char* kLookAtUsePrivateNodeKey = "Use Private Node";
constexpr const char* kLookAtTargetAgentKey = "Target Agent";
constexpr const char* kLookAtTargetNodeKey = "Target Agent Node";
constexpr const char* kLookAtTargetOffsetKey = "Target Agent Node Offset";
constexpr const char* kLookAtHostNodeKey = "Host Agent Node";
constexpr const char* kLookAtConstraintsKey = "Constraints";
constexpr float kLookAtDegreesPerRadian = 57.29578f;
constexpr float kLookAtRadiansPerDegree = 0.017453292f;

float LookAtClamp(float value, float low, float high) {
    return value < low ? low : (value > high ? high : value);
}

// One axis of the constraint choice: a window holding the angle wins at once (best 0), else
// the nearest so far; answers whether this window improved the axis.
bool LookAtImproveAxis(float angle, float low, float high, float& best, float& out) {
    if (!(best > 0.0f) || high == low)
        return false;
    if (low <= angle && angle <= high) {
        best = 0.0f;
        out = angle;
        return true;
    }
    const float distance = angle < low ? low - angle : angle - high;
    if (!(distance < best))
        return false;
    best = distance;
    out = LookAtClamp(angle, low, high);
    return true;
}

} // namespace

Procedural_LookAt::Procedural_LookAt() {
    mLength = 1.0f;
}

Procedural_LookAt::Procedural_LookAt(const Procedural_LookAt& other)
    : Animation(other), mpProps(other.mpProps), mpAgent(other.mpAgent), mHostNode(other.mHostNode),
      mTargetAgent(other.mTargetAgent), mTargetNode(other.mTargetNode), mbUsePrivateNode(other.mbUsePrivateNode),
      mTargetOffset(other.mTargetOffset), mNeutralRotation(other.mNeutralRotation),
      mForcedConstraint(other.mForcedConstraint), mConstraints(other.mConstraints) {
    // The copied value still names the source, which may go first.
    ClaimFirstValue();
}

Procedural_LookAt::~Procedural_LookAt() {
    if (PropertySet* props = mpProps.Get())
        props->RemoveCallbacksForOwner(this);
    mpProps.Reset();
}

MetaClassDescription* Procedural_LookAt::GetMetaClassDescription() {
    return ::GetMetaClassDescription<Procedural_LookAt>();
}

Procedural_LookAt* Procedural_LookAt::Create() {
    MetaClassDescription* description = ::GetMetaClassDescription<Procedural_LookAt>();
    auto* lookAt = static_cast<Procedural_LookAt*>(description->New());
    if (lookAt == nullptr)
        return nullptr;
    auto* value = NewValue<Procedural_LookAt_Value>();
    if (value == nullptr || !lookAt->AddValue(value)) {
        DeleteValue(value);
        description->Delete(lookAt);
        return nullptr;
    }
    lookAt->ClaimFirstValue();
    return lookAt;
}

Procedural_LookAt_Value* Procedural_LookAt::GetLookAtValue() const {
    if (mValues.IsEmpty())
        return nullptr;
    // A file decides what its first value is; only a look-at value has an owner to set.
    return dynamic_cast<Procedural_LookAt_Value*>(mValues[0].Get());
}

void Procedural_LookAt::ClaimFirstValue() {
    if (Procedural_LookAt_Value* value = GetLookAtValue())
        value->mpOwner = this;
}

void Procedural_LookAt::Constraint::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Constraint> b(description);
    b.Member<&Constraint::mMaxLeftRight>("mMaxLeftRight");
    b.Member<&Constraint::mMinLeftRight>("mMinLeftRight");
    b.Member<&Constraint::mMaxUp>("mMaxUp");
    b.Member<&Constraint::mMinUp>("mMinUp");
    b.Member<&Constraint::mLeftRightFixedOffsset>("mLeftRightFixedOffsset");
    b.Member<&Constraint::mUpDownFixedOffsset>("mUpDownFixedOffsset");
}

void Procedural_LookAt::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Procedural_LookAt> b(description);
    b.BaseClass<Animation>();
    b.Member<&Procedural_LookAt::mHostNode>("mHostNode");
    b.Member<&Procedural_LookAt::mTargetAgent>("mTargetAgent");
    b.Member<&Procedural_LookAt::mTargetNode>("mTargetNode");
    b.Member<&Procedural_LookAt::mTargetOffset>("mTargetOffset");
    b.Member<&Procedural_LookAt::mbUsePrivateNode>("mbUsePrivateNode");
    b.Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
    b.Operation<eMetaOpGetLength>(&Animation::MetaOperation_GetLength);
    b.Operation<eMetaOpReserved2>(&MetaOperation_Reserved2);
    b.Operation<eMetaOpPlay>(&MetaOperation_Apply);
}

MetaOpResult Procedural_LookAt::MetaOperation_Serialize(void* object, MetaClassDescription*,
                                                        MetaMemberDescription* member, void* userData) {
    auto* lookAt = static_cast<Procedural_LookAt*>(object);
    if (lookAt == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    Animation* animation = lookAt;
    const MetaOpResult result =
        Animation::MetaOperation_Serialize(animation, ::GetMetaClassDescription<Animation>(), member, userData);
    lookAt->ClaimFirstValue();
    return result;
}

MetaOpResult Procedural_LookAt::MetaOperation_Reserved2(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

MetaOpResult Procedural_LookAt::MetaOperation_Apply(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                    void* userData) {
    auto* lookAt = static_cast<Procedural_LookAt*>(object);
    if (lookAt == nullptr)
        return eMetaOp_Succeed;
    lookAt->ClaimFirstValue();
    auto* context = static_cast<ChorePlayContext*>(userData);
    if (context == nullptr)
        return eMetaOp_Succeed;
    Agent* agent = context->mpWorldAgent != nullptr ? context->mpWorldAgent : static_cast<Agent*>(context->mpAgent);
    lookAt->mpAgent = agent;
    if (PropertySet* props = lookAt->mpProps.Get())
        props->RemoveCallbacksForOwner(lookAt);
    lookAt->mpProps.Set(context->mpResource);
    if (PropertySet* props = lookAt->mpProps.Get()) {
        props->RemoveCallbacksForOwner(lookAt);
        using Self = Procedural_LookAt;
        props->AddKeyCallback(Symbol(kLookAtUsePrivateNodeKey),
                              new Method1<Self, bool>(lookAt, &Self::SetUsePrivateNode));
        props->AddKeyCallback(Symbol(kLookAtTargetAgentKey), new Method1<Self, String>(lookAt, &Self::SetTargetAgent));
        props->AddKeyCallback(Symbol(kLookAtTargetNodeKey), new Method1<Self, String>(lookAt, &Self::SetTargetNode));
        props->AddKeyCallback(Symbol(kLookAtTargetOffsetKey),
                              new Method1<Self, Vector3>(lookAt, &Self::SetTargetOffset));
        props->AddKeyCallback(Symbol(kLookAtHostNodeKey), new Method1<Self, String>(lookAt, &Self::SetHostNode));
        props->AddKeyCallback(Symbol(kLookAtConstraintsKey),
                              new Method1<Self, DCArray<Constraint>>(lookAt, &Self::SetConstraints));
        props->CallCallbacksForOwner(lookAt);
    }
    lookAt->SetupPrivateNode();
    if (context->mpController != nullptr && context->mpAddAnimatedValue != nullptr) {
        Animation* animation = lookAt;
        Animation::MetaOperation_Play(animation, ::GetMetaClassDescription<Animation>(), nullptr, context);
    }
    return eMetaOp_Succeed;
}

void Procedural_LookAt::SetTargetAgent(const String* name) {
    if (name != nullptr)
        mTargetAgent = *name;
}

void Procedural_LookAt::SetTargetNode(const String* name) {
    if (name != nullptr)
        mTargetNode = *name;
}

void Procedural_LookAt::SetTargetOffset(const Vector3* offset) {
    if (offset != nullptr)
        mTargetOffset = *offset;
}

void Procedural_LookAt::SetHostNode(const String* name) {
    if (name == nullptr)
        return;
    mHostNode = *name;
    if (Procedural_LookAt_Value* value = GetLookAtValue())
        value->mName = Symbol(mbUsePrivateNode ? GetPrivateNodeName() : mHostNode);
}

void Procedural_LookAt::SetConstraints(const DCArray<Constraint>& constraints) {
    mConstraints = constraints;
}

String Procedural_LookAt::GetPrivateNodeName() const {
    return mHostNode + kLookAtPrivateSuffix;
}

Node* Procedural_LookAt::GetLookNode() {
    SkeletonInstance* instance = SkeletonInstance::FindOnAgent(mpAgent.Get());
    if (instance == nullptr)
        return nullptr;
    if (!mbUsePrivateNode) {
        SklNodeData* joint = instance->FindNodeData(Symbol(mHostNode));
        return joint != nullptr ? joint->mpNode.Get() : nullptr;
    }
    SklExtraNodeData* extra = instance->FindOrAddNode(Symbol(GetPrivateNodeName()), true);
    if (extra == nullptr || !extra->mpNode)
        return nullptr;
    if (extra->mpNode->mpFirstChild == nullptr)
        SetupPrivateNode();
    return extra->mpNode.Get();
}

void Procedural_LookAt::SetupPrivateNode() {
    SkeletonInstance* instance = SkeletonInstance::FindOnAgent(mpAgent.Get());
    Skeleton* skeleton = instance != nullptr ? instance->GetSkeleton() : nullptr;
    if (skeleton == nullptr || mHostNode.empty())
        return;
    const int index = skeleton->FindEntryIndex(Symbol(mHostNode));
    if (index < 0 || index >= instance->GetJointCount())
        return;
    Node* host = instance->mNodes[index].mpNode.Get();
    SklExtraNodeData* extra = instance->FindOrAddNode(Symbol(GetPrivateNodeName()), true);
    if (host == nullptr || extra == nullptr || !extra->mpNode)
        return;
    extra->mFlags &= ~SklNodeData::eBlendFromBase;
    Node* privateNode = extra->mpNode.Get();
    if (privateNode->mpParent == nullptr) {
        // A new private node is the identity, so the host stays where it is in the world.
        Node* parent = host->mpParent;
        host->AttachTo(privateNode, false);
        if (parent != nullptr)
            privateNode->AttachTo(parent, false);
        extra->mResourceGroupMembership = skeleton->mEntries[index].mResourceGroupMembership;
        instance->SortExtraNodes();
    }
    mNeutralRotation = Quaternion();
}

Quaternion Procedural_LookAt::Solve() {
    Agent* agent = mpAgent.Get();
    if (agent == nullptr)
        return Quaternion();
    Node* host = GetLookNode();
    if (host == nullptr)
        host = agent->GetNode();
    if (host == nullptr)
        return Quaternion();

    Ptr<Agent> target;
    if (mTargetAgent == kLookAtCameraName) {
        if (Scene* scene = Scene::GetBottomScene())
            target = scene->GetCamera();
    } else {
        target = Agent::FindAgent(Symbol(mTargetAgent));
    }
    Node* targetNode = target ? target->GetNode() : nullptr;
    if (targetNode == nullptr)
        return Quaternion();
    if (!mTargetNode.empty()) {
        if (SkeletonInstance* instance = SkeletonInstance::FindOnAgent(target.Get())) {
            const Symbol name(mTargetNode);
            SklNodeData* found = instance->FindOrAddNode(name, false);
            if (found == nullptr)
                found = instance->FindNodeData(name);
            if (found != nullptr && found->mpNode)
                targetNode = found->mpNode.Get();
        }
    }
    const Transform& targetWorld = targetNode->GetGlobalTransform();
    const Vector3 point = targetWorld.mTrans + mTargetOffset * targetWorld.mRot;

    return RotationTowards(MeasureFromNeutral(*host, mNeutralRotation, point));
}

Vector3 Procedural_LookAt::MeasureFromNeutral(Node& node, const Quaternion& neutral, const Vector3& point) {
    const Quaternion saved = node.mLocalRotation;
    node.mLocalRotation = neutral;
    node.Invalidate();
    const Transform world = node.GetGlobalTransform();
    const Vector3 direction = (point - world.mTrans) * world.mRot.Conjugate();
    node.mLocalRotation = saved;
    node.Invalidate();
    return direction;
}

Quaternion Procedural_LookAt::RotationTowards(const Vector3& direction) const {
    const float length = Length(direction);
    if (!(length > 0.0f) || !std::isfinite(length))
        return Quaternion();
    const float horizontal = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    // Straight above or below there is no horizontal direction: yaw is left alone.
    const bool hasYaw = horizontal > 0.0f;
    float yaw = 0.0f;
    if (hasYaw) {
        // Rounding can put the cosine just outside [-1, 1], where acos has no value.
        const float cosYaw = LookAtClamp(direction.z / horizontal, -1.0f, 1.0f);
        yaw = std::acos(cosYaw) * (direction.x > 0.0f ? 1.0f : -1.0f) * kLookAtDegreesPerRadian;
    }
    const float pitch = std::asin(LookAtClamp(direction.y / length, -1.0f, 1.0f)) * kLookAtDegreesPerRadian;

    const int count = mConstraints.GetSize();
    // A forced index that names no constraint (scripts set it) restricts nothing.
    const int forced = mForcedConstraint >= 0 && mForcedConstraint < count ? mForcedConstraint : -1;
    float bestLeftRight = 99999.0f;
    float bestUpDown = 99999.0f;
    float yawOut = 0.0f;
    float pitchOut = 0.0f;
    int chosen = forced;
    for (int i = 0; i < count; ++i) {
        if (forced != -1 && forced != i)
            continue;
        const Constraint& c = mConstraints[i];
        if (hasYaw && LookAtImproveAxis(yaw, c.mMinLeftRight, c.mMaxLeftRight, bestLeftRight, yawOut))
            chosen = i;
        if (LookAtImproveAxis(pitch, c.mMinUp, c.mMaxUp, bestUpDown, pitchOut))
            chosen = i;
    }
    if (chosen >= 0) {
        yawOut += mConstraints[chosen].mLeftRightFixedOffsset;
        pitchOut += mConstraints[chosen].mUpDownFixedOffsset;
    }
    Quaternion result;
    result.SetEuler(pitchOut * -kLookAtRadiansPerDegree, yawOut * kLookAtRadiansPerDegree, 0.0f);
    return result;
}

bool Procedural_LookAt::WriteModuleProperties() {
    return WriteDefaultPropertyFile(FileSysBase::kRootGameData, "game data folder", "Properties\\Modules\\",
                                    "module_procedual_look_at.prop", [](PropertySet& set) {
                                        set.SetKeyValue<String>(Symbol(kLookAtTargetAgentKey), String(), true);
                                        set.SetKeyValue<String>(Symbol(kLookAtTargetNodeKey), String("LookHere"), true);
                                        set.SetKeyValue<Vector3>(Symbol(kLookAtTargetOffsetKey), Vector3(), true);
                                        set.SetKeyValue<bool>(Symbol(kLookAtUsePrivateNodeKey), true, true);
                                        DCArray<Constraint> constraints;
                                        constraints.AppendElement(Constraint());
                                        set.SetKeyValue<DCArray<Constraint>>(Symbol(kLookAtConstraintsKey), constraints,
                                                                             true);
                                        String host;
                                        Handle<PropertySet>* prefs = GameEngine::GetPrefs();
                                        if (PropertySet* main = prefs != nullptr ? prefs->GetObject() : nullptr)
                                            main->GetKeyValue<String>(Symbol("Default LookAt Host Node"), host, true);
                                        set.SetKeyValue<String>(Symbol(kLookAtHostNodeKey), host, true);
                                    });
}
