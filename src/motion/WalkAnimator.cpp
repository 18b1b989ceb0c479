#include "motion/WalkAnimator.h"

namespace {

std::uint32_t gWalkAnimatorMode = 0;
std::int32_t gWalkAnimatorPriorities[2] = {WalkAnimator::kStartPriorities[0], WalkAnimator::kStartPriorities[1]};

} // namespace

std::uint32_t WalkAnimator::GetMode() {
    return gWalkAnimatorMode;
}

void WalkAnimator::SetModeBits(std::uint32_t bits) {
    gWalkAnimatorMode |= bits;
}

std::int32_t WalkAnimator::GetPriority(int index) {
    return index == 0 || index == 1 ? gWalkAnimatorPriorities[index] : 0;
}

void WalkAnimator::SetPriorities(std::int32_t walk, std::int32_t idle) {
    gWalkAnimatorPriorities[0] = walk;
    gWalkAnimatorPriorities[1] = idle;
}

void WalkAnimator::ResetShared() {
    gWalkAnimatorMode = 0;
    SetPriorities(kStartPriorities[0], kStartPriorities[1]);
}

// Nothing of it is stored: its state is rebuilt as the agent walks.
void WalkAnimator::RegisterMetaClass(MetaClassDescription* /*description*/) {}
