#include "meta/MetaClassDescription.h"

#include "MetaTestTypes.h"
#include "core/Symbol.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Failing allocations return null instead of ending the test program, so the typed entries'
// answer to an engine heap without a block can be seen.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QF_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(QF_TEST_ASAN)
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}
#endif

namespace {

// Types the registry finds by extension.
struct TestPropertySet {
    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<TestPropertySet>(description).Extension("prop");
    }
};
struct TestSoundData {
    static void RegisterMetaClass(MetaClassDescription*) {}
};
struct TestModule {
    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<TestModule>(description).Extension("Mod");
    }
};

// No engine heap gives a block this large.
struct TestHuge {
    static void RegisterMetaClass(MetaClassDescription*) {}
    static int sConstructed;
    TestHuge() { ++sConstructed; }
    unsigned char mBytes[std::size_t{1} << 44];
};
int TestHuge::sConstructed = 0;

} // namespace

META_TYPE_NAME(TestPropertySet, "class TestPropertySet");
META_TYPE_NAME(TestSoundData, "class SoundData");
META_TYPE_NAME(TestModule, "class TestModule");
META_TYPE_NAME(TestHuge, "struct TestHuge");

namespace {

// Every test starts from an empty registry.
class MetaClassDescriptionTest : public ::testing::Test {
protected:
    void SetUp() override { MetaClassDescription::FreeAll(); }
    void TearDown() override { MetaClassDescription::FreeAll(); }

    static std::vector<MetaClassDescription*> RegistryOrder() {
        std::vector<MetaClassDescription*> order;
        for (MetaClassDescription* d = MetaClassDescription::GetFirstDescription(); d != nullptr; d = d->mpNext)
            order.push_back(d);
        return order;
    }
};

bool ReadsUninitialised(const MetaClassDescription& d) {
    return d.mpExt == nullptr && d.mpTypeInfoName == nullptr && d.mHash == 0 && d.mFlags == 0 && d.mClassSize == 0 &&
           d.mpSerializedVersionInfo == nullptr && d.mpFirstMember == nullptr && d.mMetaOperationsList == nullptr &&
           d.mpNext == nullptr && d.mpTypedEntries == nullptr;
}

} // namespace

TEST_F(MetaClassDescriptionTest, GetterInitialisesOnceAndLinksAtTheHead) {
    const int runs = TestCounted::sBuilderRuns;
    MetaClassDescription* first = GetMetaClassDescription<TestCounted>();
    MetaClassDescription* second = MetaClassDescription_Typed<TestCounted>::GetMetaClassDescription();
    EXPECT_EQ(first, second);
    EXPECT_EQ(TestCounted::sBuilderRuns, runs + 1);
    EXPECT_TRUE(first->IsInitialized());
    EXPECT_EQ(first->mClassSize, sizeof(TestCounted));
    EXPECT_EQ(std::string(first->GetTypeName()), "TestCounted");
    EXPECT_EQ(RegistryOrder(), std::vector<MetaClassDescription*>{first});
}

TEST_F(MetaClassDescriptionTest, FindByHashMovesAHitToTheHeadAndLeavesTheHeadInPlace) {
    MetaClassDescription* a = GetMetaClassDescription<TestPoint>();
    MetaClassDescription* b = GetMetaClassDescription<TestEmpty>();
    MetaClassDescription* c = GetMetaClassDescription<TestCounted>();
    ASSERT_EQ(RegistryOrder(), (std::vector<MetaClassDescription*>{c, b, a}));

    EXPECT_EQ(MetaClassDescription::FindByHash(c->GetHashLow(), c->GetHashHigh()), c);
    EXPECT_EQ(RegistryOrder(), (std::vector<MetaClassDescription*>{c, b, a}));

    EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("TestEmpty")), b);
    EXPECT_EQ(RegistryOrder(), (std::vector<MetaClassDescription*>{b, c, a}));

    EXPECT_EQ(MetaClassDescription::FindByHash(a->GetHashLow(), a->GetHashHigh()), a);
    EXPECT_EQ(RegistryOrder(), (std::vector<MetaClassDescription*>{a, b, c}));

    // Only both halves together match.
    EXPECT_EQ(MetaClassDescription::FindByHash(a->GetHashLow(), b->GetHashHigh()), nullptr);
    EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("NoSuchType")), nullptr);
    EXPECT_EQ(RegistryOrder(), (std::vector<MetaClassDescription*>{a, b, c}));
}

TEST_F(MetaClassDescriptionTest, FindByExtensionIgnoresCaseAndMapsLowerCaseSoundExtensionsToSoundData) {
    MetaClassDescription* prop = GetMetaClassDescription<TestPropertySet>();
    // Not yet initialised: the sound extensions find nothing.
    EXPECT_EQ(MetaClassDescription::FindByExtension("wav"), nullptr);
    MetaClassDescription* sound = GetMetaClassDescription<TestSoundData>();
    MetaClassDescription* module = GetMetaClassDescription<TestModule>();
    GetMetaClassDescription<TestPoint>();

    EXPECT_EQ(MetaClassDescription::FindByExtension("PROP"), prop);
    EXPECT_EQ(MetaClassDescription::GetFirstDescription(), prop);
    EXPECT_EQ(MetaClassDescription::FindByExtension("prop"), prop);

    for (const char* ext : {"wav", "vox", "aud", "mp3", "ogg", "aif", "wma", "wmv", "mid"}) {
        SCOPED_TRACE(ext);
        EXPECT_EQ(MetaClassDescription::FindByExtension(ext), sound);
        EXPECT_EQ(MetaClassDescription::GetFirstDescription(), sound);
    }
    for (const char* ext : {"WAV", "Wav", "OGG", "wav ", "wa", ""}) {
        SCOPED_TRACE(ext);
        EXPECT_EQ(MetaClassDescription::FindByExtension(ext), nullptr);
    }
    EXPECT_EQ(MetaClassDescription::FindByExtension(nullptr), nullptr);
    // A type carrying a sound extension itself is found first, in any case.
    EXPECT_EQ(MetaClassDescription::FindByExtension("mod"), module);
    EXPECT_EQ(MetaClassDescription::FindByExtension("MOD"), module);
}

TEST_F(MetaClassDescriptionTest, AnUpgradedOldTypeNameFindsTheNewType) {
    const char* const kPairs[][2] = {
        {"class D3DTexture", "class Z4Texture"},
        {"class D3DVertexBuffer", "class Z4VertexBuffer"},
        {"class D3DIndexBuffer", "class Z4IndexBuffer"},
        {"class D3DPixelShader", "class Z4PixelShader"},
        {"class Z4VertexBufferSample<class Z4PositionSampleData>",
         "class Z4VertexBufferSample<class Z4PositionSampleData,class Z4HeapAllocator>"},
        {"class Z4VertexBufferSample<class Z4NormalSampleData>",
         "class Z4VertexBufferSample<class Z4NormalSampleData,class Z4HeapAllocator>"},
    };
    for (const auto& pair : kPairs) {
        SCOPED_TRACE(pair[0]);
        MetaClassDescription* newType = MetaClassDescription::CreateRunTime(pair[1], 0);
        ASSERT_NE(newType, nullptr);
        String stored(pair[0]);
        MetaClassDescription::NormalizeTypeName(stored);
        EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol(stored)), nullptr);
        EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol(MetaClassDescription::UpgradeTypeName(stored))), newType);
    }
}

TEST_F(MetaClassDescriptionTest, IsAFollowsBaseClassMembers) {
    MetaClassDescription* circle = GetMetaClassDescription<TestCircle>();
    MetaClassDescription* shape = GetMetaClassDescription<TestShape>();
    MetaClassDescription* label = GetMetaClassDescription<TestLabel>();
    MetaClassDescription* empty = GetMetaClassDescription<TestEmpty>();
    MetaClassDescription* point = GetMetaClassDescription<TestPoint>();

    EXPECT_TRUE(empty->IsA(empty));
    EXPECT_TRUE(circle->IsA(circle));
    EXPECT_TRUE(circle->IsA(shape));
    EXPECT_TRUE(circle->IsA(label));
    EXPECT_FALSE(shape->IsA(circle));
    // A member of a type is not a base.
    EXPECT_FALSE(circle->IsA(point));
    EXPECT_FALSE(circle->IsA(nullptr));
}

TEST_F(MetaClassDescriptionTest, CastToBaseClassGivesTheBaseSubObject) {
    TestCircle circle;
    MetaClassDescription* description = GetMetaClassDescription<TestCircle>();
    EXPECT_EQ(description->CastToBaseClass(&circle, description), &circle);
    EXPECT_EQ(description->CastToBaseClass(&circle, GetMetaClassDescription<TestShape>()),
              static_cast<TestShape*>(&circle));
    void* label = description->CastToBaseClass(&circle, GetMetaClassDescription<TestLabel>());
    EXPECT_EQ(label, static_cast<TestLabel*>(&circle));
    EXPECT_NE(label, static_cast<void*>(&circle));
    EXPECT_EQ(description->CastToBaseClass(&circle, GetMetaClassDescription<TestPoint>()), nullptr);
    EXPECT_EQ(description->CastToBaseClass(&circle, GetMetaClassDescription<TestEmpty>()), nullptr);
}

TEST_F(MetaClassDescriptionTest, FindMemberMatchesTheExactName) {
    MetaClassDescription* circle = GetMetaClassDescription<TestCircle>();
    MetaMemberDescription* radius = circle->FindMember("mRadius");
    ASSERT_NE(radius, nullptr);
    EXPECT_STREQ(radius->mpName, "mRadius");
    EXPECT_NE(circle->FindMember("Baseclass_TestLabel"), nullptr);
    EXPECT_EQ(circle->FindMember("mradius"), nullptr);
    EXPECT_EQ(circle->FindMember("MRADIUS"), nullptr);
    EXPECT_EQ(circle->FindMember("mRadiu"), nullptr);
    EXPECT_EQ(circle->FindMember("mRadiusX"), nullptr);
    EXPECT_EQ(circle->FindMember(""), nullptr);
    EXPECT_EQ(GetMetaClassDescription<TestEmpty>()->FindMember("mUnlisted"), nullptr);
}

TEST_F(MetaClassDescriptionTest, TypedEntriesCreateCopyAndDestroyInstances) {
    MetaClassDescription* d = GetMetaClassDescription<TestCounted>();
    TestCounted::Reset();

    void* object = d->New();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(static_cast<TestCounted*>(object)->mValue, 7);
    EXPECT_EQ(TestCounted::sConstructed, 1);

    alignas(TestCounted) unsigned char copy[sizeof(TestCounted)];
    static_cast<TestCounted*>(object)->mValue = 42;
    d->CopyConstruct(copy, object);
    EXPECT_EQ(TestCounted::sCopied, 1);
    EXPECT_EQ(reinterpret_cast<TestCounted*>(copy)->mValue, 42);
    d->Destroy(copy);
    EXPECT_EQ(TestCounted::sDestroyed, 1);

    d->Construct(copy);
    EXPECT_EQ(TestCounted::sConstructed, 2);
    d->Destroy(copy);

    d->Delete(object);
    EXPECT_EQ(TestCounted::sDestroyed, 3);

    // Null pointers are left alone.
    d->Delete(nullptr);
    d->Destroy(nullptr);
    d->Construct(nullptr);
    d->CopyConstruct(nullptr, copy);
    EXPECT_EQ(TestCounted::sConstructed, 2);
    EXPECT_EQ(TestCounted::sCopied, 1);
    EXPECT_EQ(TestCounted::sDestroyed, 3);
}

TEST_F(MetaClassDescriptionTest, NewOfANumberIsZero) {
    MetaClassDescription* d = GetMetaClassDescription<int>();
    void* value = d->New();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*static_cast<int*>(value), 0);
    d->Delete(value);
    EXPECT_EQ(d->mFlags & ~kMetaClassInitialized, 6u);
    EXPECT_EQ(GetMetaClassDescription<String>()->mFlags & ~kMetaClassInitialized, 4u);
    EXPECT_EQ(GetMetaClassDescription<ulong32>()->mFlags & ~kMetaClassInitialized, 6u);
}

TEST_F(MetaClassDescriptionTest, NewReturnsNullAndConstructsNothingWhenTheHeapGivesNoBlock) {
    TestHuge::sConstructed = 0;
    EXPECT_EQ(GetMetaClassDescription<TestHuge>()->New(), nullptr);
    EXPECT_EQ(TestHuge::sConstructed, 0);
}

TEST_F(MetaClassDescriptionTest, EntriesMissingFromTheTableDoNothing) {
    MetaClassDescription* d = GetMetaClassDescription<TestCounted>();
    TestCounted::Reset();
    const MetaTypedEntries none;
    d->mpTypedEntries = &none;
    EXPECT_EQ(d->New(), nullptr);
    alignas(TestCounted) unsigned char memory[sizeof(TestCounted)];
    d->Construct(memory);
    d->Destroy(memory);
    d->mpTypedEntries = nullptr;
    EXPECT_EQ(d->New(), nullptr);
    d->Construct(memory);
    EXPECT_EQ(TestCounted::sConstructed, 0);
    EXPECT_EQ(TestCounted::sDestroyed, 0);
}

TEST_F(MetaClassDescriptionTest, CastToConcreteObjectFindsTheMostDerivedObject) {
    TestCircle circle;
    void* object = static_cast<TestShape*>(&circle);
    MetaClassDescription* type = GetMetaClassDescription<TestShape>();
    type->CastToConcreteObject(&object, &type);
    EXPECT_EQ(object, static_cast<void*>(&circle));
    EXPECT_EQ(type, GetMetaClassDescription<TestCircle>());

    // A type without the virtual pair has no entry: nothing changes.
    TestPoint point;
    void* plain = &point;
    MetaClassDescription* pointType = GetMetaClassDescription<TestPoint>();
    EXPECT_EQ(pointType->mpTypedEntries->mpCastToConcreteObject, nullptr);
    pointType->CastToConcreteObject(&plain, &pointType);
    EXPECT_EQ(plain, &point);
    EXPECT_EQ(pointType, GetMetaClassDescription<TestPoint>());
}

TEST_F(MetaClassDescriptionTest, DeleteThroughABaseFreesTheWholeObject) {
    MetaClassDescription* circleType = GetMetaClassDescription<TestCircle>();
    void* object = circleType->New();
    ASSERT_NE(object, nullptr);
    // The shape's Delete, given the shape sub-object, destroys and frees the circle.
    GetMetaClassDescription<TestShape>()->Delete(static_cast<TestShape*>(static_cast<TestCircle*>(object)));
}

TEST_F(MetaClassDescriptionTest, FreeAllClearsEveryDescriptionAndEmptiesTheRegistry) {
    MetaClassDescription* circle = GetMetaClassDescription<TestCircle>();
    MetaClassDescription* counted = GetMetaClassDescription<TestCounted>();
    MetaClassDescription* number = GetMetaClassDescription<float>();
    MetaMemberDescription* firstMember = circle->mpFirstMember;
    ASSERT_NE(firstMember, nullptr);
    ASSERT_TRUE(circle->IsA(GetMetaClassDescription<TestLabel>()));

    MetaClassDescription::FreeAll();
    EXPECT_EQ(MetaClassDescription::GetFirstDescription(), nullptr);
    for (MetaClassDescription* d : {circle, counted, number}) {
        SCOPED_TRACE(d == circle ? "circle" : d == counted ? "counted" : "float");
        EXPECT_TRUE(ReadsUninitialised(*d));
    }
    EXPECT_EQ(firstMember->mpName, nullptr);
    EXPECT_EQ(firstMember->mpHostClass, nullptr);
    EXPECT_EQ(firstMember->mpNextMember, nullptr);
    EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("TestCircle")), nullptr);

    // The getters initialise again and the builders link the same records.
    const int runs = TestCounted::sBuilderRuns;
    EXPECT_EQ(GetMetaClassDescription<TestCounted>(), counted);
    EXPECT_EQ(TestCounted::sBuilderRuns, runs + 1);
    EXPECT_EQ(GetMetaClassDescription<TestCircle>(), circle);
    EXPECT_EQ(circle->mpFirstMember, firstMember);
    EXPECT_STREQ(firstMember->mpName, "Baseclass_TestShape");
    EXPECT_TRUE(circle->IsA(GetMetaClassDescription<TestLabel>()));
    EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("TestCircle")), circle);
}

TEST_F(MetaClassDescriptionTest, FreeAllFreesDescriptionsBuiltAtRunTime) {
    // The shape of a script enumeration: a heap description, one heap member with heap texts.
    MetaClassDescription* enumeration = MetaClassDescription::CreateRunTime("ScriptEnum:Mood", 0x20c);
    ASSERT_NE(enumeration, nullptr);
    EXPECT_EQ(enumeration->mFlags, 0x2000060Cu);
    EXPECT_STREQ(enumeration->mpExt, "");
    EXPECT_EQ(MetaClassDescription::FindByExtension(""), nullptr);
    MetaMemberDescription* value =
        enumeration->AddRunTimeMember("mCurValue", GetMetaClassDescription<String>(), kMetaMemberNamedTexts);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->mFlags, 0x10000480u);
    EXPECT_EQ(value->GetMemberType(), GetMetaClassDescription<String>());
    ASSERT_NE(value->AddRunTimeNamedValue("Happy", 0), nullptr);
    ASSERT_NE(value->AddRunTimeNamedValue("Sad", 1), nullptr);
    EXPECT_STREQ(value->mpEnumValues->mpName, "Sad");
    EXPECT_STREQ(value->mpEnumValues->mpNext->mpName, "Happy");
    EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("ScriptEnum:Mood")), enumeration);
    EXPECT_EQ(enumeration->FindMember("mCurValue"), value);

    // Leaks would be reported when the program ends.
    MetaClassDescription::FreeAll();
    EXPECT_EQ(MetaClassDescription::GetFirstDescription(), nullptr);
    EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("ScriptEnum:Mood")), nullptr);
}
