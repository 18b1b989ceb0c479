#include "animation/AnimationValueInterfaceBase.h"

#include "core/memory/EngineHeap.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<const MetaClassDescription*>& StoredKinds() {
    static std::vector<const MetaClassDescription*> sKinds;
    return sKinds;
}

} // namespace

void* AnimationValueInterfaceBase::operator new(std::size_t size) noexcept {
    return EngineHeap::Alloc(size);
}

void AnimationValueInterfaceBase::operator delete(void* block) noexcept {
    EngineHeap::Free(block);
}

void AnimationValueInterfaceBase::MarkStoredKind(const MetaClassDescription* description) {
    std::vector<const MetaClassDescription*>& kinds = StoredKinds();
    if (description != nullptr && std::find(kinds.begin(), kinds.end(), description) == kinds.end())
        kinds.push_back(description);
}

bool AnimationValueInterfaceBase::IsStoredKind(const MetaClassDescription* description) {
    const std::vector<const MetaClassDescription*>& kinds = StoredKinds();
    return description != nullptr && std::find(kinds.begin(), kinds.end(), description) != kinds.end();
}

MetaClassDescription* AnimationValueInterfaceBase::GetMetaClassDescription() {
    return ::GetMetaClassDescription<AnimationValueInterfaceBase>();
}

MetaOpResult AnimationValueInterfaceBase::Serialize(AnimationLoadContext& context, std::uint16_t /*typeWord*/) {
    return Meta::PerformSerialize(GetThis(), GetMetaClassDescription(), nullptr, *context.mpStream);
}

MetaOpResult AnimationValueInterfaceBase::Serialize(MetaStream& stream) {
    AnimationLoadContext context(stream);
    return Serialize(context, 0);
}

void AnimationValueInterfaceBase::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<AnimationValueInterfaceBase> b(description);
    b.Member<&AnimationValueInterfaceBase::mName>("mName");
    b.Member<&AnimationValueInterfaceBase::mFlags, int>("mFlags");
}
