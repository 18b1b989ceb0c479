#include "scene/Selectable.h"

#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/Method1.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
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

} // namespace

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
