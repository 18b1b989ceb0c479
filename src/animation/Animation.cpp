#include "animation/Animation.h"

#include "core/Console.h"
#include "meta/CopyAsMostDerived.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

#include <cstddef>

namespace {

bool IsOwned(const AnimationValueInterfaceBase* value) {
    return (value->mFlags & AnimationValueInterfaceBase::kValueNotOwned) == 0;
}

// The text after the last '/' or '\'.
String FileNamePart(const String& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == String::npos ? path : String(path.substr(slash + 1));
}

} // namespace

Animation::Animation(const Animation& other) : Animation(other, kWithoutValues) {
    CopyValuesFrom(other, &CopyValue);
}

Animation::Animation(const Animation& other, WithoutValues)
    : mFlags(other.mFlags), mVersion(other.mVersion), mName(other.mName), mLength(other.mLength),
      mAdditiveMask(other.mAdditiveMask) {}

Animation::~Animation() {
    ClearValues();
}

MetaClassDescription* Animation::GetMetaClassDescription() {
    return ::GetMetaClassDescription<Animation>();
}

bool Animation::AddValue(AnimationValueInterfaceBase* value) {
    if (value == nullptr)
        return false;
    return mValues.AppendElement(Ptr<AnimationValueInterfaceBase>(value));
}

int Animation::FindValueIndex(const AnimationValueInterfaceBase* value) const {
    for (int i = 0; i < mValues.GetSize(); ++i) {
        if (mValues[i].Get() == value)
            return i;
    }
    return -1;
}

void Animation::ClearValues() {
    for (Ptr<AnimationValueInterfaceBase>& entry : mValues) {
        AnimationValueInterfaceBase* value = entry.Get();
        entry = nullptr;
        if (value != nullptr && IsOwned(value))
            DeleteValue(value);
    }
    mValues.ClearElements();
    mLength = 0.0f;
}

Vector<AnimationValueInterfaceBase*> Animation::CopyValuesFrom(const Animation& other, ValueCopier copier) {
    Vector<AnimationValueInterfaceBase*> placed;
    placed.reserve(static_cast<std::size_t>(other.mValues.GetSize()));
    for (const Ptr<AnimationValueInterfaceBase>& entry : other.mValues) {
        AnimationValueInterfaceBase* value = entry.Get();
        AnimationValueInterfaceBase* listed = nullptr;
        if (value != nullptr) {
            const bool owned = IsOwned(value);
            listed = owned ? copier(*value) : value;
            if (listed != nullptr && !AddValue(listed)) {
                if (owned)
                    DeleteValue(listed);
                listed = nullptr;
            }
            if (listed == nullptr) {
                ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kAnimation,
                           "Animation: a copy leaves out a value of type %s\n",
                           value->GetMetaClassDescription()->GetTypeName().c_str());
            }
        }
        placed.push_back(listed);
    }
    return placed;
}

AnimationValueInterfaceBase* Animation::CopyValue(AnimationValueInterfaceBase& value) {
    return CopyAsMostDerived(value);
}

void Animation::DeleteValue(AnimationValueInterfaceBase* value) {
    if (value == nullptr)
        return;
    // The block starts at the most-derived object, which for keyed values is not this part.
    void* block = dynamic_cast<void*>(value);
    value->~AnimationValueInterfaceBase();
    EngineHeap::Free(block);
}

void Animation::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Animation> b(description);
    b.Extension("anm");
    b.Member<&Animation::mVersion>("mVersion");
    b.Member<&Animation::mFlags>("mFlags");
    b.Member<&Animation::mName>("mName");
    b.Member<&Animation::mLength>("mLength");
    b.Member<&Animation::mAdditiveMask>("mAdditiveMask");
    b.Member<&Animation::mValues>("mValues", kMetaMemberNotSerialized);
    b.Operation<eMetaOpGetLength>(&MetaOperation_GetLength);
    b.Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
}

Animation* Animation::FromObject(void* object, MetaClassDescription* description) {
    MetaClassDescription* self = ::GetMetaClassDescription<Animation>();
    if (object == nullptr || description == nullptr || description == self)
        return static_cast<Animation*>(object);
    return static_cast<Animation*>(description->CastToBaseClass(object, self));
}

MetaOpResult Animation::MetaOperation_GetLength(void* object, MetaClassDescription* description, MetaMemberDescription*,
                                                void* userData) {
    Animation* animation = FromObject(object, description);
    if (animation == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    *static_cast<float*>(userData) = animation->mLength;
    return eMetaOp_Succeed;
}

MetaOpResult Animation::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData) {
    Animation* animation = FromObject(object, description);
    auto* stream = static_cast<MetaStream*>(userData);
    if (animation == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    if (stream->IsWrite())
        animation->mVersion = kCurrentVersion;
    const bool failedBefore = stream->HasFailed();
    const bool walked = Meta::MetaOperation_Serialize(animation, ::GetMetaClassDescription<Animation>(), member,
                                                      stream) != eMetaOp_Fail;
    stream->BeginBlock();
    std::uint32_t count = static_cast<std::uint32_t>(animation->mValues.GetSize());
    const bool counted = stream->Serialize(count);
    if (stream->IsRead() && count > 0 && !stream->HasFailed()) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kAnimation,
                   "Animation: \"%s\" holds %u values, which are not loaded\n", stream->GetFullName().c_str(),
                   static_cast<unsigned>(count));
    }
    stream->EndBlock();
    if (animation->mName.IsEmpty())
        animation->mName = Symbol(FileNamePart(stream->GetFileName()));
    // A file cut short or damaged here is no animation, though its name and length may be set.
    const bool failedHere = !failedBefore && stream->HasFailed();
    return walked && counted && !failedHere ? eMetaOp_Succeed : eMetaOp_Fail;
}
