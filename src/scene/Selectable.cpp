#include "scene/Selectable.h"

#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"
#include "meta/ColorType.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/Method1.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/Trigger.h"

#include <algorithm>

namespace {

MemoryPool& SelectablePool() {
    return GetClassPool<Selectable, kSelectablePool>();
}

// Records come from and go back to the pool, also when the registry makes or frees them.
void* NewSelectable() {
    return new Selectable();
}

void DeleteSelectable(void* object) {
    delete static_cast<Selectable*>(object);
}

constexpr MetaTypedEntries kSelectableEntries{
    &NewSelectable,
    &DeleteSelectable,
    &MetaClassDescription_Typed<Selectable>::Construct,
    &MetaClassDescription_Typed<Selectable>::CopyConstruct,
    &MetaClassDescription_Typed<Selectable>::Destroy,
    nullptr,
};

// How far the view ray reaches.
constexpr float kRayLength = 10000.0f;

float Axis(const Vector3& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// Per axis: below the minimum, above the maximum (x 4 and 8, y 2 and 1, z 0x10 and 0x20).
constexpr unsigned kBelow[3] = {4u, 2u, 0x10u};
constexpr unsigned kAbove[3] = {8u, 1u, 0x20u};

unsigned Outcode(const BoundingBox& box, const Vector3& p) {
    unsigned code = 0;
    for (int axis = 0; axis < 3; ++axis) {
        if (Axis(p, axis) < Axis(box.mMin, axis))
            code |= kBelow[axis];
        else if (Axis(p, axis) > Axis(box.mMax, axis))
            code |= kAbove[axis];
    }
    return code;
}

// The camera on the agent's scene's current camera agent, or null.
Camera* SceneCamera(const Agent* agent) {
    Scene* scene = agent != nullptr ? agent->GetScene() : nullptr;
    if (scene == nullptr)
        return nullptr;
    Ptr<Agent> cameraAgent = scene->GetCamera();
    Node* node = cameraAgent ? cameraAgent->GetNode() : nullptr;
    return node != nullptr ? node->GetObjData<Camera>(Symbol(), false) : nullptr;
}

// The view ray through the window pixel, as a segment in the record agent's frame.
bool ViewSegment(Camera* camera, Agent* agent, int x, int y, Vector3* from, Vector3* end) {
    Agent* cameraAgent = camera->GetAgent().Get();
    if (cameraAgent == nullptr || agent->GetNode() == nullptr)
        return false;
    const Vector2 viewport = Camera::WindowToViewportPos(Vector2(static_cast<float>(x), static_cast<float>(y)));
    const Vector3 dir = camera->ViewportPixelToWorldDir(static_cast<int>(viewport.x), static_cast<int>(viewport.y));
    const Vector3 origin = cameraAgent->GetWorldPosition();
    const Transform frame = agent->GetWorldTransform();
    const Quaternion back = frame.mRot.Conjugate();
    *from = (origin - frame.mTrans) * back;
    *end = *from + (dir * back) * kRayLength;
    return true;
}

} // namespace

bool Selectable::SegmentHitsBox(const BoundingBox& box, const Vector3& from, const Vector3& end, float* parameter) {
    const unsigned fromCode = Outcode(box, from);
    if (fromCode == 0)
        return false;
    const unsigned endCode = Outcode(box, end);
    if (endCode == 0) {
        *parameter = 1.0f;
        return true;
    }
    if ((fromCode & endCode) != 0)
        return false;
    const unsigned crossed = fromCode ^ endCode;
    float best = 2.0f;
    for (int axis = 0; axis < 3; ++axis) {
        for (bool above : {false, true}) {
            if ((crossed & (above ? kAbove[axis] : kBelow[axis])) == 0)
                continue;
            const float plane = Axis(above ? box.mMax : box.mMin, axis);
            const float t = (plane - Axis(from, axis)) / (Axis(end, axis) - Axis(from, axis));
            const Vector3 point = from + (end - from) * t;
            bool within = true;
            for (int other = 0; other < 3; ++other) {
                if (other != axis &&
                    (Axis(point, other) < Axis(box.mMin, other) || Axis(point, other) > Axis(box.mMax, other)))
                    within = false;
            }
            if (within && t < best)
                best = t;
        }
    }
    if (best >= 2.0f)
        return false;
    *parameter = best;
    return true;
}

Selectable* Selectable::FindAtScreenPos(int x, int y, bool gameSelectableOnly) {
    Selectable* best = nullptr;
    std::int32_t bestPriority = -10000;
    float bestParameter = 10000000.0f;
    for (Selectable* record = AllSelectables().GetHead(); record != nullptr; record = AllSelectables().Next(record)) {
        if (gameSelectableOnly && !record->mbGameSelectable)
            break;
        Agent* agent = record->mpAgent.Get();
        Scene* scene = agent != nullptr ? agent->GetScene() : nullptr;
        if (scene == nullptr || agent->IsHidden() || scene->IsHidden() || !scene->mbInputEnabled)
            continue;
        Camera* camera = SceneCamera(agent);
        if (camera == nullptr || camera->GetAgent().Get() == agent)
            continue;
        const std::int32_t priority = scene->GetRenderPriority();
        if (priority < bestPriority)
            continue;
        Vector3 from;
        Vector3 end;
        float parameter = 0.0f;
        if (!ViewSegment(camera, agent, x, y, &from, &end) ||
            !SegmentHitsBox(record->mBoundingBox, from, end, &parameter))
            continue;
        if (priority > bestPriority || parameter < bestParameter) {
            best = record;
            bestParameter = parameter;
            bestPriority = priority;
        }
    }
    return best;
}

bool Selectable::HitTest(int x, int y) {
    Agent* agent = mpAgent.Get();
    Camera* camera = SceneCamera(agent);
    if (camera == nullptr)
        return false;
    Vector3 from;
    Vector3 end;
    float parameter = 0.0f;
    return ViewSegment(camera, agent, x, y, &from, &end) && SegmentHitsBox(mBoundingBox, from, end, &parameter);
}

LinkedList<Selectable, 0>& Selectable::AllSelectables() {
    static LinkedList<Selectable, 0> sList;
    return sList;
}

void* Selectable::operator new(std::size_t) noexcept {
    return SelectablePool().Alloc(sizeof(Selectable), "Selectable");
}

void Selectable::operator delete(void* memory) noexcept {
    if (memory != nullptr)
        SelectablePool().Free(memory);
}

Selectable::Selectable() {
    AllSelectables().AddHead(this);
}

Selectable::Selectable(const Selectable& other)
    : ListNode<Selectable, 0>(), mBoundingBox(other.mBoundingBox), mpAgent(other.mpAgent),
      mSelectionOrder(other.mSelectionOrder), mbGameSelectable(other.mbGameSelectable) {
    if (mbGameSelectable)
        AllSelectables().AddHead(this);
    else
        AllSelectables().AddTail(this);
}

Selectable::~Selectable() {
    if (Agent* agent = mpAgent.Get()) {
        if (PropertySet* props = agent->GetRuntimeProperties())
            props->RemoveCallbacksForOwner(this);
    }
    AllSelectables().Remove(this);
    // No trigger may keep a record that is gone.
    Trigger::ForgetSelectable(this);
}

void Selectable::AddModuleKeys(PropertySet& file) {
    file.SetKeyValue(Symbol(kExtentsMinKey), Vector3(-0.5f, -0.5f, -0.5f), true);
    file.SetKeyValue(Symbol(kExtentsMaxKey), Vector3(0.5f, 0.5f, 0.5f), true);
    file.SetKeyValue(Symbol(kGameSelectableKey), true, true);
    file.SetKeyValue(Symbol(kSelectionColorKey), Color(1.0f, 1.0f, 0.0f, 1.0f), true);
}

void Selectable::AttachToAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile) {
    if (!AgentHasModule(agent.Get(), moduleFile))
        return;
    auto* record = new Selectable();
    if (record == nullptr)
        return;
    record->SetAgent(agent);
    if (agent->GetNode()->AddObjData(record, Symbol()) == nullptr)
        delete record;
}

void Selectable::SetAgent(const Ptr<Agent>& agent) {
    mpAgent = agent;
    if (PropertySet* props = agent ? agent->GetRuntimeProperties() : nullptr) {
        props->AddKeyCallback(Symbol(kExtentsMinKey),
                              new Method1<Selectable, Vector3>(this, &Selectable::SetExtentsMin));
        props->AddKeyCallback(Symbol(kExtentsMaxKey),
                              new Method1<Selectable, Vector3>(this, &Selectable::SetExtentsMax));
        props->AddKeyCallback(Symbol(kGameSelectableKey),
                              new Method1<Selectable, bool>(this, &Selectable::SetGameSelectable));
        props->CallCallbacksForOwner(this);
    }
    // A box without depth on an axis could never be hit.
    Vector3& min = mBoundingBox.mMin;
    Vector3& max = mBoundingBox.mMax;
    max.x = std::max(min.x + 0.001f, max.x);
    max.y = std::max(min.y + 0.001f, max.y);
    max.z = std::max(min.z + 0.001f, max.z);
}

void Selectable::SetGameSelectable(bool selectable) {
    if (mbGameSelectable == selectable)
        return;
    mbGameSelectable = selectable;
    AllSelectables().Remove(this);
    if (selectable)
        AllSelectables().AddHead(this);
    else
        AllSelectables().AddTail(this);
}

void Selectable::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Selectable> b(description);
    b.TypedEntries(&kSelectableEntries);
    b.Member<&Selectable::mbGameSelectable>("mbGameSelectable");
    b.Member<&Selectable::mSelectionOrder>("mSelectionOrder");
    b.Member<&Selectable::mBoundingBox>("mBoundingBox");
}
