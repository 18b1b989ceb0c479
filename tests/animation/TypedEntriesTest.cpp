// What the registry's typed entries make of the constant values and the vertex samples.
#include "animation/ComputedValue.h"
#include "animation/ResourceGroups.h"
#include "animation/SingleQuaternionValue.h"
#include "animation/SingleVector3Value.h"
#include "animation/Z4VertexBufferSample.h"
#include "core/memory/MemoryPool.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"
#include "testsupport/DescriptionInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using NormalSample = Z4VertexBufferSample<Z4NormalSampleData, Z4HeapAllocator>;
using PositionSample = Z4VertexBufferSample<Z4PositionSampleData, Z4HeapAllocator>;

// New and Construct give an empty base and the value's default; CopyConstruct copies the
// base's name and flags and the value.
template <class Single, class Value> void ExpectEntries(const Value& empty, const Value& set) {
    MetaClassDescription* d = GetMetaClassDescription<Single>();
    auto* made = static_cast<Single*>(d->New());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mName, Symbol());
    EXPECT_EQ(made->mFlags, 0u);
    EXPECT_EQ(made->mValue, empty);

    made->mName = Symbol("jaw");
    made->mFlags = 0x10020;
    made->mValue = set;
    alignas(Single) unsigned char memory[sizeof(Single)];
    d->CopyConstruct(memory, made);
    auto* copy = reinterpret_cast<Single*>(memory);
    EXPECT_EQ(copy->mName, Symbol("jaw"));
    EXPECT_EQ(copy->mFlags, 0x10020u);
    EXPECT_EQ(copy->mValue, set);
    d->Destroy(copy);
    d->Construct(memory);
    EXPECT_EQ(copy->mValue, empty);
    d->Destroy(copy);
    d->Delete(made);
}

TEST(SingleQuaternionValue, NewIsTheIdentityAndACopyTakesNameFlagsAndValue) {
    ExpectEntries<SingleQuaternionValue>(Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Quaternion(0.0f, 1.0f, 0.0f, 0.0f));
}

TEST(SingleVector3Value, NewIsZeroAndACopyTakesNameFlagsAndValue) {
    ExpectEntries<SingleVector3Value>(Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 2.0f, 3.0f));
}

TEST(SingleQuaternionValue, TheConstantGoesToTheAdditivePartWithNoContributionWhenAdditive) {
    SingleQuaternionValue value;
    value.mValue = Quaternion(0.0f, 0.0f, 1.0f, 0.0f);
    for (const bool additive : {false, true}) {
        SCOPED_TRACE(additive);
        value.mFlags = additive ? AnimationValueInterfaceBase::kValueAdditive : 0;
        ComputedValue<Quaternion> result;
        result.mContribution = 0.5f;
        value.ComputeValue(&result, 3.0f, 0.25f);
        EXPECT_EQ(additive ? result.mAdditiveValue : result.mValue, value.mValue);
        EXPECT_EQ(additive ? result.mValue : result.mAdditiveValue, Quaternion());
        EXPECT_EQ(result.mContribution, additive ? 0.0f : 1.0f);
    }
}

TEST(Z4VertexBufferSample, DeletingTheLastReferenceReturnsTheSamplesToTheirPool) {
    MemoryPool& pool = Z4VertexSampleDataBase::GetPool();
    const std::int64_t usedBefore = pool.GetUsedBytes();
    for (MetaClassDescription* d :
         {GetMetaClassDescription<NormalSample>(), GetMetaClassDescription<PositionSample>()}) {
        SCOPED_TRACE(d->mpTypeInfoName);
        auto* first = static_cast<Z4VertexBufferSampleBase*>(d->New());
        ASSERT_NE(first, nullptr);
        first->mpData = Z4VertexSampleDataBase::Create(Z4VertexSampleDataBase::GetHeapAllocator());
        ASSERT_NE(first->mpData.Get(), nullptr);
        ASSERT_TRUE(first->mpData->Resize(3));
        EXPECT_EQ(pool.GetUsedBytes(), usedBefore + pool.GetElementSize());

        alignas(NormalSample) unsigned char memory[sizeof(NormalSample)];
        d->CopyConstruct(memory, first);
        EXPECT_EQ(first->mpData->mRefCount, 2);
        d->Delete(first);
        EXPECT_EQ(pool.GetUsedBytes(), usedBefore + pool.GetElementSize());
        d->Destroy(memory);
        EXPECT_EQ(pool.GetUsedBytes(), usedBefore);
    }
}

} // namespace

namespace {

TEST(ResourceGroups, OperationFourSucceedsAndLeavesTheGroups) {
    MetaClassDescription* d = GetMetaClassDescription<ResourceGroups>();
    EXPECT_STREQ(d->mpTypeInfoName, "class ResourceGroups");
    EXPECT_EQ(MembersOf(d), (std::vector<MemberInfo>{{"mGroups", "Map<String,float,less<String>>", 0}}));
    ResourceGroups groups;
    groups.mGroups[String("body")] = 0.5f;
    EXPECT_EQ(Meta::PerformOperation(&groups, d, nullptr, eMetaOpReserved4, nullptr), eMetaOp_Succeed);
    ASSERT_EQ(groups.mGroups.size(), 1u);
    EXPECT_EQ(groups.mGroups[String("body")], 0.5f);
}

} // namespace
