#include "chore/ChoreResource.h"

#include "meta/MetaClassBuilder.h"

#include <algorithm>

ChoreResource::ChoreResource(const ChoreResource& other)
    : WeakPointerID(), mResName(other.mResName), mResLength(other.mResLength), mPriority(other.mPriority),
      mFlags(other.mFlags), mhObject(other.mhObject), mControlAnimation(other.mControlAnimation),
      mBlocks(other.mBlocks), mbEnabled(other.mbEnabled), mResourceProperties(other.mResourceProperties) {}

AnimationValueInterfaceBase* ChoreResource::FindValue(const Symbol& name) const {
    return mControlAnimation.FindValue(name, nullptr, 0);
}

float ChoreResource::GetLatestEnd() const {
    float end = 0.0f;
    if (!mBlocks.IsEmpty())
        end = std::max(end, mBlocks[mBlocks.GetSize() - 1].mEndTime);
    for (const Ptr<AnimationValueInterfaceBase>& value : mControlAnimation.mValues) {
        if (value)
            end = std::max(end, value->GetEndTime());
    }
    return end;
}

const ChoreResource::Block* ChoreResource::FindBlockAt(float time) const {
    for (const Block& block : mBlocks) {
        if (time >= block.mStartTime && time <= block.mEndTime)
            return &block;
    }
    return nullptr;
}

void ChoreResource::Block::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Block> b(description);
    b.Member<&Block::mStartTime>("mStartTime");
    b.Member<&Block::mEndTime>("mEndTime");
    b.Member<&Block::mbLoopingBlock>("mbLoopingBlock");
    b.Member<&Block::mScale>("mScale");
}

void ChoreResource::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<ChoreResource> b(description);
    b.Member<&ChoreResource::mResName>("mResName");
    b.Member<&ChoreResource::mResLength>("mResLength");
    b.Member<&ChoreResource::mPriority>("mPriority");
    b.Member<&ChoreResource::mFlags>("mFlags");
    b.Member<&ChoreResource::mhObject>("mhObject");
    b.Member<&ChoreResource::mControlAnimation>("mControlAnimation");
    b.Member<&ChoreResource::mBlocks>("mBlocks");
    b.Member<&ChoreResource::mbEnabled>("mbEnabled");
    b.Member<&ChoreResource::mResourceProperties>("mResourceProperties");
}

void PtrModifyRefCount(ChoreResource* resource, int delta) {
    resource->mRefCount += delta;
    if (resource->mRefCount == 0)
        delete resource;
}
