#include "animation/AnimationMixer.h"

#include "core/Console.h"
#include "core/GameEngineCore.h"
#include "core/memory/EngineHeap.h"
#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"
#include "core/memory/ThreadMemory.h"

namespace {

MemoryPool& EntryPool() {
    return GetClassPool<AnimationMixerValueInfo, kAnimationMixerValueInfoPool>();
}

// A NaN product is below the threshold.
bool Counts(float effectiveWeight) {
    return effectiveWeight >= AnimationMixerBase::kActiveThreshold;
}

} // namespace

// AnimationMixerValueInfo ---------------------------------------------------------------------------

void* AnimationMixerValueInfo::operator new(std::size_t /*size*/) noexcept {
    return EntryPool().Alloc();
}

void AnimationMixerValueInfo::operator delete(void* block) noexcept {
    if (block != nullptr)
        EntryPool().Free(block);
}

void AnimationMixerValueInfo::ActiveWeightChanged(float oldWeight, float newWeight) {
    const bool was = Counts(oldWeight * mWeight);
    const bool is = Counts(newWeight * mWeight);
    if (was == is)
        return;
    if (was && mbActive) {
        mpMixer->MakeInactive(this);
        return;
    }
    mpMixer->mFlags |= AnimationValueInterfaceBase::kMixerResortPending;
}

void AnimationMixerValueInfo::PriorityChanged(int /*oldPriority*/, int /*newPriority*/) {
    if (!Counts(GetEffectiveWeight()) || !mbActive)
        return;
    // Re-inserted at its new place by the next SortValues, in front of its new equals.
    mpMixer->MakeInactive(this);
    mpMixer->mFlags |= AnimationValueInterfaceBase::kMixerResortPending;
}

// AnimationMixerBase --------------------------------------------------------------------------------

AnimationMixerBase::~AnimationMixerBase() {
    while (AnimationMixerValueInfo* entry = mActiveValues.RemoveHead())
        Release(entry);
    while (AnimationMixerValueInfo* entry = mInactiveValues.RemoveHead())
        Release(entry);
}

void AnimationMixerBase::AddValue(PlaybackController* controller, AnimationValueInterfaceBase* value, float weight,
                                  float /*start*/, float /*end*/) {
    if (controller == nullptr)
        return;
    AnimationMixerValueInfo* entry = nullptr;
    if (!mbInlineEntryUsed) {
        entry = ::new (static_cast<void*>(mInlineEntry)) AnimationMixerValueInfo();
        mbInlineEntryUsed = true;
    } else {
        entry = new AnimationMixerValueInfo();
    }
    if (entry == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kAnimation, "Out of mixer entries\n");
        return;
    }
    entry->mpMixer = this;
    entry->mpController = Ptr<PlaybackController>(controller);
    entry->mpValue = value;
    entry->mWeight = weight;
    if (Counts(entry->GetEffectiveWeight()))
        InsertActive(entry);
    else
        mInactiveValues.AddTail(entry);
    controller->AddMixerEntry(entry);
}

void AnimationMixerBase::RemoveValues(PlaybackController* controller) {
    for (LinkedList<AnimationMixerValueInfo, 0>* list : {&mActiveValues, &mInactiveValues}) {
        AnimationMixerValueInfo* entry = list->GetHead();
        while (entry != nullptr) {
            AnimationMixerValueInfo* next = LinkedList<AnimationMixerValueInfo, 0>::Next(entry);
            if (entry->mpController.Get() == controller) {
                list->Remove(entry);
                Release(entry);
            }
            entry = next;
        }
    }
    NoteActiveChanged();
}

void AnimationMixerBase::Release(AnimationMixerValueInfo* entry) {
    entry->mbActive = false;
    entry->mpController->RemoveMixerEntry(entry);
    // The one deleter of animated values: the block goes back where the value's class took it.
    if (entry->mpValue != nullptr && (entry->mpValue->mFlags & kValueOwnedByMixer) != 0)
        delete entry->mpValue;
    entry->mpValue = nullptr;
    entry->mpController = nullptr;
    AnimationMixerBase* mixer = entry->mpMixer;
    if (static_cast<void*>(entry) == static_cast<void*>(mixer->mInlineEntry)) {
        entry->~AnimationMixerValueInfo();
        mixer->mbInlineEntryUsed = false;
        return;
    }
    delete entry;
}

void AnimationMixerBase::InsertActive(AnimationMixerValueInfo* entry) {
    const int priority = entry->mpController->GetPriority();
    AnimationMixerValueInfo* position = mActiveValues.GetHead();
    while (position != nullptr && position->mpController->GetPriority() > priority)
        position = LinkedList<AnimationMixerValueInfo, 0>::Next(position);
    mActiveValues.Insert(position, entry);
    entry->mbActive = true;
    NoteActiveChanged();
}

void AnimationMixerBase::SortValues() {
    AnimationMixerValueInfo* entry = mInactiveValues.GetHead();
    while (entry != nullptr) {
        AnimationMixerValueInfo* next = LinkedList<AnimationMixerValueInfo, 0>::Next(entry);
        if (Counts(entry->GetEffectiveWeight())) {
            mInactiveValues.Remove(entry);
            InsertActive(entry);
        }
        entry = next;
    }
    mFlags &= ~kMixerResortPending;
}

void AnimationMixerBase::MakeInactive(AnimationMixerValueInfo* entry) {
    mActiveValues.Remove(entry);
    entry->mbActive = false;
    mInactiveValues.AddTail(entry);
    NoteActiveChanged();
}

void AnimationMixerBase::NoteActiveChanged() {
    AnimationMixerValueInfo* head = mActiveValues.GetHead();
    const bool sole = head != nullptr && LinkedList<AnimationMixerValueInfo, 0>::Next(head) == nullptr;
    mpSoleController = sole ? head->mpController.Get() : nullptr;
    mpSoleValue = sole ? head->mpValue : nullptr;
    mSoleWeight = sole ? head->mWeight : 0.0f;
    if (GetSoleMixer() != nullptr)
        mFlags |= kMixerSoleIsMixer;
    else
        mFlags &= ~kMixerSoleIsMixer;
}

// Scratch records -------------------------------------------------------------------------------------

void* AllocMixerScratch(std::size_t bytes, std::size_t alignment, std::uint32_t& mark, bool& heap) {
    mark = GameEngineCore::GetScratchMark();
    heap = false;
    const std::size_t padded = bytes + alignment - 1;
    if (padded <= ThreadMemory::kScratchBufferSize) {
        if (void* block = GameEngineCore::AllocScratch(static_cast<std::uint32_t>(padded))) {
            const auto address = reinterpret_cast<std::uintptr_t>(block);
            return reinterpret_cast<void*>((address + alignment - 1) / alignment * alignment);
        }
    }
    // More records than the free part holds: this computation uses a heap block instead.
    heap = true;
    return EngineHeap::Alloc(bytes == 0 ? 1 : bytes);
}

void FreeMixerScratch(void* block, std::uint32_t mark, bool heap) {
    if (heap)
        EngineHeap::Free(block);
    else
        GameEngineCore::SetScratchMark(mark);
}
