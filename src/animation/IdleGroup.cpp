#include "animation/IdleGroup.h"

#include "containers/DCArray.h"
#include "core/memory/EngineHeap.h"

IdleGroup::~IdleGroup() {
    RemoveAllIdleInstances();
}

void* IdleGroup::operator new(std::size_t size) noexcept {
    return EngineHeap::Alloc(size);
}

void IdleGroup::operator delete(void* memory) noexcept {
    EngineHeap::Free(memory);
}

IdleGroupMember* IdleGroup::FindIdleInstance(int slot) const {
    const auto found = mIdleInstances.find(slot);
    return found != mIdleInstances.end() ? found->second.Get() : nullptr;
}

bool IdleGroup::AddIdleInstance(int slot, IdleGroupMember* member) {
    if (member == nullptr || FindIdleInstance(slot) != nullptr)
        return false;
    mIdleInstances[slot] = member;
    return true;
}

bool IdleGroup::RemoveIdleInstance(int slot) {
    auto found = mIdleInstances.find(slot);
    if (found == mIdleInstances.end())
        return false;
    // The member's destructor may reach back into the group: its entry is empty by then.
    IdleGroupMember* member = found->second.Get();
    found->second = nullptr;
    delete member;
    found = mIdleInstances.find(slot);
    if (found != mIdleInstances.end())
        mIdleInstances.erase(found);
    return true;
}

void IdleGroup::RemoveAllIdleInstances() {
    DCArray<int> slots;
    for (const auto& [slot, member] : mIdleInstances)
        slots.AppendElement(slot);
    for (int i = 0; i < slots.GetSize(); ++i)
        RemoveIdleInstance(slots[i]);
}

int IdleGroup::GetActiveCount() const {
    int active = 0;
    for (const auto& [slot, member] : mIdleInstances) {
        if (member && member->IsActive())
            ++active;
    }
    return active;
}

void IdleGroup::TransitionOutAll(int kind, float time) {
    for (const auto& [slot, member] : mIdleInstances) {
        if (member)
            member->TransitionOut(kind, time);
    }
}
