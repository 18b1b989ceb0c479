#include "animation/Skeleton.h"

#include "meta/MetaClassBuilder.h"

void Skeleton::Entry::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Entry> b(description);
    b.Member<&Entry::mJointName>("mJointName");
    b.Member<&Entry::mParentName>("mParentName");
    b.Member<&Entry::mParentIndex>("mParentIndex");
    b.Member<&Entry::mBoneLength>("mBoneLength", kMetaMemberNotSerialized);
    b.Member<&Entry::mLocalPos>("mLocalPos");
    b.Member<&Entry::mLocalQuat>("mLocalQuat");
    b.Member<&Entry::mRestXform>("mRestXform");
    b.Member<&Entry::mGlobalTranslationScale>("mGlobalTranslationScale");
    b.Member<&Entry::mLocalTranslationScale>("mLocalTranslationScale");
    b.Member<&Entry::mAnimTranslationScale>("mAnimTranslationScale");
    b.Member<&Entry::mResourceGroupMembership>("mResourceGroupMembership");
    b.Member<&Entry::mFlags>("mFlags");
}

void Skeleton::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Skeleton> b(description);
    b.Extension("skl");
    b.Member<&Skeleton::mEntries>("mEntries");
}
