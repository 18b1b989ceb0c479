// Type descriptions of the animated values: names, hashes, member chains, flags, operations and
// typed entry points.
#include "AnimationTestSupport.h"
#include "animation/AnimatedValueInterface.h"
#include "animation/AnimationValueInterfaceBase.h"
#include "animation/CompressedPhonemeKeys.h"
#include "animation/CompressedQuaternionKeys2.h"
#include "animation/CompressedTransformKeys.h"
#include "animation/CompressedVector3Keys2.h"
#include "animation/CompressedVertexNormalKeys.h"
#include "animation/CompressedVertexPositionKeys.h"
#include "animation/KeyframedValue.h"
#include "animation/PhonemeKey.h"
#include "animation/ScriptEnum.h"
#include "animation/SingleQuaternionValue.h"
#include "animation/SingleVector3Value.h"
#include "animation/TransformType.h"
#include "core/Symbol.h"
#include "core/memory/EngineHeap.h"
#include "meta/MathTypes.h"
#include "testsupport/DescriptionInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct MemberInfo {
    std::string mName;
    std::string mType; // normalised
    std::uint32_t mFlags;
    bool operator==(const MemberInfo&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const MemberInfo& m) {
        return out << "{" << m.mName << ", " << m.mType << ", 0x" << std::hex << m.mFlags << std::dec << "}";
    }
};

std::vector<MemberInfo> Members(MetaClassDescription* description) {
    std::vector<MemberInfo> members;
    for (MetaMemberDescription* m = description->mpFirstMember; m != nullptr; m = m->mpNextMember)
        members.push_back(
            {m->mpName, std::string(m->GetMemberType()->GetTypeName()), m->mFlags & ~kMetaMemberTypeResolved});
    return members;
}

std::vector<int> Operations(MetaClassDescription* description) {
    std::vector<int> ids;
    for (const MetaOperationDescription* r = description->mMetaOperationsList; r != nullptr; r = r->mpNext)
        ids.insert(ids.begin(), r->id);
    return ids;
}

const std::string kNormal = "Z4VertexBufferSample<Z4NormalSampleData,Z4HeapAllocator>";
const std::string kPosition = "Z4VertexBufferSample<Z4PositionSampleData,Z4HeapAllocator>";
const std::vector<MemberInfo> kValueBase = {
    {"Baseclass_AnimationValueInterfaceBase", "AnimationValueInterfaceBase", 0x10}};

struct DescriptionCase {
    MetaClassDescription* mpDescription;
    std::string mName; // the compiler's spelling
    std::uint32_t mFlags;
    std::vector<MemberInfo> mMembers;
    std::vector<int> mOperations;
};

} // namespace

TEST(AnimationDescriptions, NamesHashesMembersAndOperations) {
    const DescriptionCase cases[] = {
        {GetMetaClassDescription<AnimationValueInterfaceBase>(),
         "class AnimationValueInterfaceBase",
         0,
         {{"mName", "Symbol", 0}, {"mFlags", "int", 0}},
         {}},
        {GetMetaClassDescription<AnimatedValueInterface<Transform>>(),
         "class AnimatedValueInterface<class Transform>",
         0,
         kValueBase,
         {}},
        {GetMetaClassDescription<AnimatedValueInterface<NormalSample>>(),
         "class AnimatedValueInterface<class Z4VertexBufferSample<class Z4NormalSampleData,class Z4HeapAllocator> >",
         0,
         kValueBase,
         {}},
        {GetMetaClassDescription<KeyframedValueInterface>(), "class KeyframedValueInterface", 0x1, {}, {}},
        {GetMetaClassDescription<KeyedNormals>(),
         "class KeyframedValue<class Z4VertexBufferSample<class Z4NormalSampleData,class Z4HeapAllocator> >",
         0,
         {{"Baseclass_AnimatedValueInterface<T>", "AnimatedValueInterface<" + kNormal + ">", 0x10},
          {"Baseclass_KeyframedValueInterface", "KeyframedValueInterface", 0x10},
          {"mMinVal", kNormal, 0},
          {"mMaxVal", kNormal, 0},
          {"mSamples", "DCArray<KeyframedValue<" + kNormal + ">::Sample>", 0}},
         {20}},
        {GetMetaClassDescription<KeyedNormals::Sample>(),
         "class KeyframedValue<class Z4VertexBufferSample<class Z4NormalSampleData,class Z4HeapAllocator> >::Sample",
         0,
         {{"mTime", "float", 0},
          {"mbInterpolateToNextKey", "bool", 0},
          {"mTangentMode", "int", 0x40},
          {"mValue", kNormal, 0},
          {"mRecipTimeToNextSample", "float", 0x21}},
         {}},
        {GetMetaClassDescription<CompressedVector3Keys2>(), "class CompressedVector3Keys2", 0, kValueBase, {}},
        {GetMetaClassDescription<CompressedQuaternionKeys2>(), "class CompressedQuaternionKeys2", 0, kValueBase, {}},
        {GetMetaClassDescription<CompressedTransformKeys>(), "class CompressedTransformKeys", 0, kValueBase, {}},
        {GetMetaClassDescription<CompressedPhonemeKeys>(), "class CompressedPhonemeKeys", 0, kValueBase, {}},
        {GetMetaClassDescription<CompressedVertexPositionKeys>(),
         "class CompressedVertexPositionKeys",
         0,
         kValueBase,
         {}},
        {GetMetaClassDescription<CompressedVertexNormalKeys>(), "class CompressedVertexNormalKeys", 0, kValueBase, {}},
        {GetMetaClassDescription<SingleVector3Value>(), "class SingleVector3Value", 0, kValueBase, {20}},
        {GetMetaClassDescription<SingleQuaternionValue>(), "class SingleQuaternionValue", 0, kValueBase, {20}},
        {GetMetaClassDescription<PositionSample>(),
         "class Z4VertexBufferSample<class Z4PositionSampleData,class Z4HeapAllocator>",
         0,
         {},
         {20}},
        {GetMetaClassDescription<NormalSample>(),
         "class Z4VertexBufferSample<class Z4NormalSampleData,class Z4HeapAllocator>",
         0,
         {},
         {20}},
        {GetMetaClassDescription<Z4VertexSampleDataBase>(),
         "class Z4VertexSampleDataBase",
         0,
         {{"mNumVerts", "int", 0}, {"mVertSize", "int", 0}},
         {20}},
        {GetMetaClassDescription<Transform>(),
         "class Transform",
         0,
         {{"mRot", "Quaternion", 0}, {"mTrans", "Vector3", 0}},
         {23, 10}},
        {GetMetaClassDescription<PhonemeKey>(),
         "class PhonemeKey",
         0,
         {{"mPhoneme", "Symbol", 0},
          {"mFadeInTime", "float", 0},
          {"mHoldTime", "float", 0},
          {"mFadeOutTime", "float", 0},
          {"mTargetContribution", "float", 0}},
         {23, 20, 10, 9}},
        {GetMetaClassDescription<ScriptEnum>(), "class ScriptEnum", 0, {{"mCurValue", "String", 0}}, {}},
    };
    for (const DescriptionCase& c : cases) {
        SCOPED_TRACE(c.mName);
        MetaClassDescription* d = c.mpDescription;
        EXPECT_STREQ(d->mpTypeInfoName, c.mName.c_str());
        EXPECT_EQ(d->mFlags & ~kMetaClassInitialized, c.mFlags);
        EXPECT_EQ(d->mpExt, nullptr);
        EXPECT_EQ(Members(d), c.mMembers);
        // The mixer and computed-value creators (7, 48) come with start-up registration and
        // are checked with the mixers.
        std::vector<int> operations = Operations(d);
        std::erase_if(operations, [](int id) { return id == 7 || id == 48; });
        EXPECT_EQ(operations, c.mOperations);
    }
}

TEST(AnimationDescriptions, HashesAreTheSymbolsOfTheNormalisedNames) {
    struct Case {
        MetaClassDescription* mpDescription;
        const char* mNormalised;
    };
    const Case cases[] = {
        {GetMetaClassDescription<KeyedNormals>(),
         "KeyframedValue<Z4VertexBufferSample<Z4NormalSampleData,Z4HeapAllocator>>"},
        {GetMetaClassDescription<KeyedNormals::Sample>(),
         "KeyframedValue<Z4VertexBufferSample<Z4NormalSampleData,Z4HeapAllocator>>::Sample"},
        {GetMetaClassDescription<DCArray<KeyedNormals::Sample>>(),
         "DCArray<KeyframedValue<Z4VertexBufferSample<Z4NormalSampleData,Z4HeapAllocator>>::Sample>"},
        {GetMetaClassDescription<AnimatedValueInterface<Transform>>(), "AnimatedValueInterface<Transform>"},
        {GetMetaClassDescription<PositionSample>(), "Z4VertexBufferSample<Z4PositionSampleData,Z4HeapAllocator>"},
        {GetMetaClassDescription<CompressedVertexNormalKeys>(), "CompressedVertexNormalKeys"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mNormalised);
        EXPECT_EQ(std::string(c.mpDescription->GetTypeName()), c.mNormalised);
        EXPECT_EQ(c.mpDescription->mHash, Symbol(c.mNormalised).GetCRC());
        EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol(c.mNormalised)), c.mpDescription);
    }
}

TEST(AnimationDescriptions, TangentModesAreNamedFromFlatDownToUnknown) {
    MetaMemberDescription* mode = GetMetaClassDescription<KeyedNormals::Sample>()->FindMember(String("mTangentMode"));
    ASSERT_NE(mode, nullptr);
    std::vector<std::pair<std::string, int>> names;
    for (MetaEnumValue* v = mode->mpEnumValues; v != nullptr; v = v->mpNext)
        names.emplace_back(v->mpName, v->mValue);
    const std::vector<std::pair<std::string, int>> expected = {{"eTangentFlat", 4},
                                                               {"eTangentSmooth", 3},
                                                               {"eTangentKnot", 2},
                                                               {"eTangentStepped", 1},
                                                               {"eTangentUnknown", 0}};
    EXPECT_EQ(names, expected);
}

TEST(AnimationDescriptions, BaseMembersLieAtTheirSubObjects) {
    KeyedNormals value;
    MetaClassDescription* d = GetMetaClassDescription<KeyedNormals>();
    const auto* start = reinterpret_cast<const char*>(&value);
    EXPECT_EQ(d->FindMember(String("Baseclass_AnimatedValueInterface<T>"))->mOffset,
              reinterpret_cast<const char*>(static_cast<AnimatedValueInterface<NormalSample>*>(&value)) - start);
    EXPECT_EQ(d->FindMember(String("Baseclass_KeyframedValueInterface"))->mOffset, 0);
    EXPECT_EQ(d->FindMember(String("mSamples"))->mOffset, reinterpret_cast<const char*>(&value.mSamples) - start);
}

TEST(AnimationTypedEntries, AbstractAndCodeMadeTypesCreateNothing) {
    EXPECT_EQ(GetMetaClassDescription<AnimationValueInterfaceBase>()->New(), nullptr);
    EXPECT_EQ(GetMetaClassDescription<Z4VertexSampleDataBase>()->New(), nullptr);

    MetaClassDescription* keys = GetMetaClassDescription<KeyframedValueInterface>();
    void* bare = keys->New();
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(static_cast<KeyframedValueInterface*>(bare)->GetNumSamples(), 0);
    keys->Delete(bare);
}

TEST(AnimationTypedEntries, NewObjectsCastToThemselves) {
    for (MetaClassDescription* d :
         {GetMetaClassDescription<KeyedNormals>(), GetMetaClassDescription<CompressedVertexNormalKeys>(),
          GetMetaClassDescription<CompressedVector3Keys2>(), GetMetaClassDescription<SingleVector3Value>(),
          GetMetaClassDescription<AnimatedValueInterface<Transform>>()}) {
        SCOPED_TRACE(d->mpTypeInfoName);
        void* object = d->New();
        ASSERT_NE(object, nullptr);
        MetaClassDescription* concrete = nullptr;
        void* start = object;
        d->CastToConcreteObject(&start, &concrete);
        EXPECT_EQ(start, object);
        EXPECT_EQ(concrete, d);
        d->Delete(object);
    }
}

TEST(AnimationTypedEntries, CopyingAKeyedValueCopiesKeysWithNewReferences) {
    KeyedNormals source;
    source.mName = Symbol("jaw");
    source.mFlags = 0x10020;
    source.mMinVal = MakeSample<NormalSample>({{0.0f, 1.0f, 0.0f}});
    AddKey(source, 0.0f, KeyframedValueInterface::eTangentKnot, MakeSample<NormalSample>({{1.0f, 0.0f, 0.0f}}));
    AddKey(source, 1.0f, KeyframedValueInterface::eTangentFlat, MakeSample<NormalSample>({{0.0f, 0.0f, 1.0f}}));
    source.mSamples[1].mbInterpolateToNextKey = false;
    ASSERT_EQ(source.mSamples.GetCapacity(), 4);

    MetaClassDescription* d = GetMetaClassDescription<KeyedNormals>();
    void* memory = EngineHeap::Alloc(sizeof(KeyedNormals));
    d->CopyConstruct(memory, &source);
    auto* copy = static_cast<KeyedNormals*>(memory);
    EXPECT_EQ(copy->mName, Symbol("jaw"));
    EXPECT_EQ(copy->mFlags, 0x10020u);
    EXPECT_EQ(copy->mMinVal, source.mMinVal);
    EXPECT_EQ(source.mMinVal.mpData->mRefCount, 2);
    EXPECT_EQ(copy->mSamples.GetSize(), 2);
    EXPECT_EQ(copy->mSamples.GetCapacity(), 4);
    EXPECT_NE(copy->mSamples.begin(), source.mSamples.begin());
    EXPECT_EQ(copy->mSamples[1].mValue, source.mSamples[1].mValue);
    EXPECT_EQ(copy->mSamples[1].mTangentMode, KeyframedValueInterface::eTangentFlat);
    EXPECT_FALSE(copy->mSamples[1].mbInterpolateToNextKey);
    EXPECT_EQ(source.mSamples[1].mValue.mpData->mRefCount, 2);

    // Destroy through the value side's description drops the references again.
    GetMetaClassDescription<AnimatedValueInterface<NormalSample>>()->Destroy(
        static_cast<AnimatedValueInterface<NormalSample>*>(copy));
    EngineHeap::Free(memory);
    EXPECT_EQ(source.mMinVal.mpData->mRefCount, 1);
    EXPECT_EQ(source.mSamples[0].mValue.mpData->mRefCount, 1);
}

TEST(AnimationTypedEntries, TheValueSideCastsToTheWholeKeyedValue) {
    KeyedNormals value;
    AnimatedValueInterface<NormalSample>* valueSide = &value;
    void* object = valueSide;
    MetaClassDescription* description = GetMetaClassDescription<AnimationValueInterfaceBase>();
    description->CastToConcreteObject(&object, &description);
    EXPECT_EQ(object, static_cast<void*>(&value));
    EXPECT_EQ(description, GetMetaClassDescription<KeyedNormals>());
}

TEST(AnimationTypedEntries, DeletingThroughTheValueSideFreesTheWholeKeyedValue) {
    MetaClassDescription* d = GetMetaClassDescription<KeyedNormals>();
    auto* value = static_cast<KeyedNormals*>(d->New());
    ASSERT_NE(value, nullptr);
    AddKey(*value, 0.0f, KeyframedValueInterface::eTangentKnot, MakeSample<NormalSample>({{1.0f, 0.0f, 0.0f}}));
    // Sanitizers report a wrong start or a leaked key.
    GetMetaClassDescription<AnimatedValueInterface<NormalSample>>()->Delete(
        static_cast<AnimatedValueInterface<NormalSample>*>(value));
}

TEST(AnimationTypedEntries, NewKeysAndSamplesHoldTheirDefaults) {
    auto* key = static_cast<KeyedNormals::Sample*>(GetMetaClassDescription<KeyedNormals::Sample>()->New());
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->mTime, 0.0f);
    EXPECT_EQ(key->mRecipTimeToNextSample, 1.0f);
    EXPECT_TRUE(key->mbInterpolateToNextKey);
    EXPECT_EQ(key->mTangentMode, 0);
    EXPECT_EQ(key->mValue.mpData.Get(), nullptr);
    GetMetaClassDescription<KeyedNormals::Sample>()->Delete(key);

    auto* phoneme = static_cast<PhonemeKey*>(GetMetaClassDescription<PhonemeKey>()->New());
    ASSERT_NE(phoneme, nullptr);
    EXPECT_EQ(phoneme->mPhoneme, Symbol("Neutral"));
    EXPECT_EQ(phoneme->mTargetContribution, 1.0f);
    EXPECT_EQ(phoneme->mHoldTime, 0.0f);
    GetMetaClassDescription<PhonemeKey>()->Delete(phoneme);

    auto* transform = static_cast<Transform*>(GetMetaClassDescription<Transform>()->New());
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(*transform, Transform());
    EXPECT_EQ(transform->mRot, Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    GetMetaClassDescription<Transform>()->Delete(transform);
}

TEST(AnimationValueInterfaceBase, ValueTypesAndDefaultsOfEachFamily) {
    CompressedVertexPositionKeys positions;
    CompressedPhonemeKeys phonemes;
    CompressedTransformKeys transforms;
    SingleQuaternionValue rotation;
    AnimatedValueInterface<Transform> typed;
    EXPECT_EQ(positions.GetValueType(), GetMetaClassDescription<PositionSample>());
    EXPECT_EQ(phonemes.GetValueType(), GetMetaClassDescription<PhonemeKey>());
    EXPECT_EQ(transforms.GetValueType(), GetMetaClassDescription<Transform>());
    EXPECT_EQ(rotation.GetValueType(), GetMetaClassDescription<Quaternion>());
    EXPECT_EQ(typed.GetValueType(), GetMetaClassDescription<Transform>());
    // Without keys the base answers a start after its end.
    EXPECT_EQ(positions.GetStartTime(), 10000.0f);
    EXPECT_EQ(positions.GetEndTime(), 0.0f);
    EXPECT_FALSE(positions.IsConstant());
    EXPECT_TRUE(rotation.IsConstant());
}

TEST(AnimationValueInterfaceBase, TheTargetKindIsTheSignedTopByte) {
    AnimatedValueInterface<Transform> value;
    const std::pair<std::uint32_t, int> cases[] = {
        {0x03000000, 3}, {0x10000020, 16}, {0x7F000000, 127}, {0x80000000, -128}, {0xFF010000, -1}};
    for (const auto& [flags, kind] : cases) {
        SCOPED_TRACE(flags);
        value.mFlags = flags;
        EXPECT_EQ(value.GetTargetKind(), kind);
    }
}

TEST(AnimatedValueInterface, LeavesTheRecordAsPrepared) {
    AnimatedValueInterface<Transform> value;
    ComputedValue<Transform> record;
    record.mValue.mTrans = {1.0f, 2.0f, 3.0f};
    record.mTransContribution = 0.5f;
    record.mRotContribution = 0.25f;
    value.ComputeValue(&record, 1.0f, 1.0f);
    EXPECT_EQ(record.mValue.mTrans, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(record.mTransContribution, 0.5f);
    EXPECT_EQ(record.mRotContribution, 0.25f);
}
