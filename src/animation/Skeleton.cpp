#include "animation/Skeleton.h"

#include "animation/SkeletonInstance.h"
#include "meta/MetaClassBuilder.h"
#include "scene/Node.h"

#include <algorithm>
#include <cmath>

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

int Skeleton::FindEntryIndex(const Symbol& jointName) const {
    for (int i = 0; i < mEntries.GetSize(); ++i) {
        if (mEntries[i].mJointName == jointName)
            return i;
    }
    return -1;
}

void Skeleton::ComputeHomogenousInfo() {
    if (mbHomogenousInfoComputed)
        return;
    // The rest transforms come from a temporary instance of nodes, which places every joint
    // under its parent as an agent's instance would.
    Ptr<Node> root = Node::Create();
    if (!root)
        return;
    SkeletonInstance* instance = SkeletonInstance::Create(*this, Ptr<Agent>(), root, Handle<Skeleton>());
    if (instance == nullptr)
        return;
    for (int i = 0; i < mEntries.GetSize() && i < instance->GetJointCount(); ++i) {
        Entry& entry = mEntries[i];
        Node* node = instance->mNodes[i].mpNode.Get();
        const Transform world = node->GetGlobalTransform();
        entry.mRestXform = world;
        entry.mBoneLength = Length(entry.mLocalPos);
        entry.mHomogenousPos = entry.mLocalPos;
        const float length = Length(entry.mHomogenousPos);
        if (length >= 1e-20f)
            entry.mHomogenousPos *= entry.mBoneLength / length;

        Vector3 direction = world.mTrans;
        if (Node* parent = node->mpParent) {
            const Transform& above = parent->GetGlobalTransform();
            direction = (direction - above.mTrans) * above.mRot.Conjugate();
        }
        // A joint on its parent's place has no direction to turn: it keeps the identity
        // exactly rather than a rotation by acos(0) about no axis.
        if (Length(direction) < 1e-20f)
            continue;
        direction.Normalize();
        const Vector3& scale = entry.mAnimTranslationScale;
        Vector3 scaled(direction.x / scale.x, direction.y / scale.y, direction.z / scale.z);
        scaled.Normalize();

        const float k = Dot(scaled, direction);
        // Not a number fails the test too and keeps the rotation.
        if (k < 1.0f) {
            const float angle = std::acos(std::max(k, -1.0f));
            Vector3 axis = Cross(scaled, direction);
            axis.Normalize();
            const float s = std::sin(angle * 0.5f);
            Quaternion rotation(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
            rotation.Normalize();
            entry.mHomogenousRot = rotation;
        }
    }
    delete instance;
    mbHomogenousInfoComputed = true;
}
