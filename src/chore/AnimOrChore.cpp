#include "chore/AnimOrChore.h"

#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaConversion.h"

namespace {

HandleObjectInfo* LockRecord(const HandleBase& handle) {
    HandleObjectInfo* record = handle.GetObjectInfo();
    if (record != nullptr)
        record->ModifyLockCount(1);
    return record;
}

void UnlockRecord(Ptr<HandleObjectInfo>& record) {
    if (record)
        record->ModifyLockCount(-1);
    record = nullptr;
}

} // namespace

AnimOrChore::AnimOrChore(const AnimOrChore& other) : mhAnim(other.mhAnim), mhChore(other.mhChore) {
    if (other.mbLocked)
        Lock();
}

AnimOrChore& AnimOrChore::operator=(const AnimOrChore& other) {
    if (this == &other)
        return *this;
    Unlock();
    mhAnim = other.mhAnim;
    mhChore = other.mhChore;
    if (other.mbLocked)
        Lock();
    return *this;
}

AnimOrChore::~AnimOrChore() {
    Unlock();
}

void AnimOrChore::Lock() {
    if (mbLocked)
        return;
    mbLocked = true;
    mpLockedAnim = LockRecord(mhAnim);
    mpLockedChore = LockRecord(mhChore);
}

void AnimOrChore::Unlock() {
    if (!mbLocked)
        return;
    mbLocked = false;
    UnlockRecord(mpLockedAnim);
    UnlockRecord(mpLockedChore);
}

template <class Change> void AnimOrChore::Relock(Change change) {
    const bool locked = mbLocked;
    Unlock();
    change();
    if (locked)
        Lock();
}

void AnimOrChore::SetAnimation(const Handle<Animation>& animation) {
    Relock([&] {
        mhAnim = animation;
        mhChore.Clear();
    });
}

void AnimOrChore::SetChore(const Handle<Chore>& chore) {
    Relock([&] {
        mhChore = chore;
        mhAnim.Clear();
    });
}

void AnimOrChore::SetByName(const String& name) {
    const String text(name); // name may be one of this reference's own names
    Unlock();
    Clear();
    MetaClassDescription* type = MetaClassDescription::FindByExtension(text.Extension().c_str());
    if (type == nullptr)
        return;
    if (type == GetMetaClassDescription<Chore>())
        mhChore = Handle<Chore>(text);
    else if (type == GetMetaClassDescription<Animation>())
        mhAnim = Handle<Animation>(text);
}

void AnimOrChore::Clear() {
    Relock([&] {
        mhAnim.Clear();
        mhChore.Clear();
    });
}

const String& AnimOrChore::GetName() const {
    return !mhAnim.IsEmpty() ? mhAnim.GetObjectName() : mhChore.GetObjectName();
}

bool AnimOrChore::operator==(const AnimOrChore& other) const {
    return mhAnim.EqualTo(other.mhAnim) && mhChore.EqualTo(other.mhChore);
}

void AnimOrChore::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<AnimOrChore> b(description);
    b.Flags(kMetaClassSetOnly4);
    b.Member<&AnimOrChore::mhAnim>("mhAnim");
    b.Member<&AnimOrChore::mhChore>("mhChore");
    b.Operation<eMetaOpConvertFrom>(&MetaOperation_ConvertFrom);
    b.Operation<eMetaOpToString>(&MetaOperation_ToString);
    b.Operation<eMetaOpFromString>(&MetaOperation_FromString);
    b.Operation<eMetaOpEquivalence>(&MetaOperation_Equivalence);
    b.Operation<eMetaOpLoadDependencies>(&MetaOperation_LoadDependencies);
}

MetaOpResult AnimOrChore::MetaOperation_ConvertFrom(void* object, MetaClassDescription* description,
                                                    MetaMemberDescription* member, void* userData) {
    auto* target = static_cast<AnimOrChore*>(object);
    const auto* source = static_cast<const Meta::ConvertFrom*>(userData);
    if (target == nullptr || source == nullptr || source->mpFromObject == nullptr)
        return eMetaOp_Fail;
    MetaClassDescription* from = source->mpFromObjDescription;
    if (from == GetMetaClassDescription<AnimOrChore>()) {
        *target = *static_cast<const AnimOrChore*>(source->mpFromObject);
    } else if (from == GetMetaClassDescription<Handle<Animation>>()) {
        target->SetAnimation(*static_cast<const Handle<Animation>*>(source->mpFromObject));
    } else if (from == GetMetaClassDescription<Handle<Chore>>()) {
        target->SetChore(*static_cast<const Handle<Chore>*>(source->mpFromObject));
    } else if (from == GetMetaClassDescription<String>()) {
        target->SetByName(*static_cast<const String*>(source->mpFromObject));
    } else if (from != nullptr && (from->mFlags & kMetaClassHandle) != 0) {
        target->SetByName(static_cast<const HandleBase*>(source->mpFromObject)->GetObjectName());
    } else {
        return Meta::MetaOperation_ConvertFrom(object, description, member, userData);
    }
    return eMetaOp_Succeed;
}

MetaOpResult AnimOrChore::MetaOperation_ToString(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                 void* userData) {
    if (object == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    *static_cast<String*>(userData) = static_cast<const AnimOrChore*>(object)->GetName();
    return eMetaOp_Succeed;
}

MetaOpResult AnimOrChore::MetaOperation_FromString(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                   void* userData) {
    if (object == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    static_cast<AnimOrChore*>(object)->SetByName(*static_cast<const String*>(userData));
    return eMetaOp_Succeed;
}

MetaOpResult AnimOrChore::MetaOperation_Equivalence(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                    void* userData) {
    auto* equivalence = static_cast<Meta::Equivalence*>(userData);
    if (object == nullptr || equivalence == nullptr || equivalence->mpOther == nullptr)
        return eMetaOp_Fail;
    equivalence->mbEqual =
        *static_cast<const AnimOrChore*>(object) == *static_cast<const AnimOrChore*>(equivalence->mpOther);
    return eMetaOp_Succeed;
}

MetaOpResult AnimOrChore::MetaOperation_LoadDependencies(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                         void*) {
    auto* reference = static_cast<AnimOrChore*>(object);
    if (reference == nullptr)
        return eMetaOp_Fail;
    // Copies keep the records alive whatever the loads release.
    Handle<Animation> animation(reference->mhAnim);
    Handle<Chore> chore(reference->mhChore);
    bool ok = true;
    if (!animation.IsEmpty())
        ok &= Meta::PerformOperation(&animation, GetMetaClassDescription<Handle<Animation>>(), nullptr,
                                     eMetaOpLoadDependencies, nullptr) != eMetaOp_Fail;
    if (!chore.IsEmpty())
        ok &= Meta::PerformOperation(&chore, GetMetaClassDescription<Handle<Chore>>(), nullptr, eMetaOpLoadDependencies,
                                     nullptr) != eMetaOp_Fail;
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}
