// After the start-up registration every animated value type an animation file may name is found
// by its type hash, every handle type animations mix makes its mixer, and every value type
// makes its computed value, exactly once however often the registration runs.
#include "startup/Startup.h"

#include "animation/AnimationMixer.h"
#include "animation/ComputedValueBase.h"
#include "chore/StyleGuide.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription.h"
#include "resources/Handle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Resource types whose handles animations mix.
const char* const kResources[] = {
    "Animation", "AnimOrChore",      "AudioData",    "SoundData",     "Chore",          "D3DMesh",
    "Dlg",       "LanguageResource", "PhonemeTable", "PropertySet",   "Rule",           "Rules",
    "Scene",     "Skeleton",         "StyleGuide",   "StyleGuideRef", "Z4EffectBinary", "Z4Texture",
};

// Animated value types, as their kinds spell them.
const char* const kValueTypes[] = {
    "class AnimOrChore",
    "bool",
    "class Color",
    "float",
    "class Handle<class D3DMesh>",
    "class Handle<class PhonemeTable>",
    "class Handle<class SoundData>",
    "class Handle<class Z4Texture>",
    "int",
    "class PhonemeKey",
    "class Quaternion",
    "class ScriptEnum",
    "class String",
    "class Z4VertexBufferSample<class Z4PositionSampleData,class Z4HeapAllocator>",
    "class Z4VertexBufferSample<class Z4NormalSampleData,class Z4HeapAllocator>",
    "class Transform",
    "class Vector3",
};

// Value types that make computed values.
const char* const kComputedValueTypes[] = {
    "class Vector3", "class Quaternion",  "class Transform",  "float", "int", "bool", "class String",
    "class Color",   "class AnimOrChore", "class PhonemeKey",
};

MetaClassDescription* FindByName(const std::string& name) {
    String normalised(name.c_str());
    MetaClassDescription::NormalizeTypeName(normalised);
    return MetaClassDescription::FindBySymbol(Symbol(normalised.c_str()));
}

int CountOperations(const MetaClassDescription* description, MetaOperationId id) {
    int count = 0;
    for (const MetaOperationDescription* op = description->mMetaOperationsList; op != nullptr; op = op->mpNext)
        count += op->id == id ? 1 : 0;
    return count;
}

// The type hash computed here from the text: CRC-64 (ECMA-182 polynomial, most significant bit
// first, initial value 0, no final inversion) of the lower-cased normalised name.
std::uint64_t TypeHash(const std::string& normalisedName) {
    std::uint64_t crc = 0;
    for (char c : normalisedName) {
        const auto byte = static_cast<std::uint8_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        crc ^= static_cast<std::uint64_t>(byte) << 56;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & (1ull << 63)) != 0 ? (crc << 1) ^ 0x42F0E1EBA9EA3693ull : crc << 1;
    }
    return crc;
}

void ExpectEverythingRegisteredOnce() {
    for (const char* resource : kResources) {
        SCOPED_TRACE(resource);
        const std::string name = std::string("class ") + resource;
        ASSERT_NE(FindByName(name), nullptr);
        MetaClassDescription* handle = FindByName("class Handle<" + name + ">");
        ASSERT_NE(handle, nullptr);
        EXPECT_TRUE(handle->IsInitialized());
        EXPECT_EQ(CountOperations(handle, eMetaOpCreateAnimMixer), 1);
        MixerRequest request;
        Meta::PerformOperation(nullptr, handle, nullptr, eMetaOpCreateAnimMixer, &request);
        ASSERT_NE(request.mpMixer, nullptr);
        const std::unique_ptr<AnimationMixerBase> mixer(request.mpMixer);
        EXPECT_EQ(mixer->GetValueType(), handle);
    }
    for (const char* value : kValueTypes) {
        for (const char* kind : {"class KeyframedValue<", "class CompressedKeys<", "class SingleValue<"}) {
            const std::string name = std::string(kind) + value + (value[std::strlen(value) - 1] == '>' ? " >" : ">");
            SCOPED_TRACE(name);
            MetaClassDescription* found = FindByName(name);
            ASSERT_NE(found, nullptr);
            EXPECT_TRUE(found->IsInitialized());
            EXPECT_EQ(MetaClassDescription::FindByHash(found->GetHashLow(), found->GetHashHigh()), found);
        }
    }
    for (const char* value : kComputedValueTypes) {
        SCOPED_TRACE(value);
        MetaClassDescription* type = FindByName(value);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(CountOperations(type, eMetaOpCreateComputedValue), 1);
        ComputedValueBase* made = nullptr;
        Meta::PerformOperation(nullptr, type, nullptr, eMetaOpCreateComputedValue, &made);
        ASSERT_NE(made, nullptr);
        const std::unique_ptr<ComputedValueBase> owned(made);
        EXPECT_FALSE(made->HasContribution());
    }
}

} // namespace

TEST(AnimatedValueTypes, EveryKindAndHandleMixerIsFoundByHashOnceAfterStartUpAndAfterARepeat) {
    MetaClassDescription::FreeAll();
    Startup::InstallAll();
    ExpectEverythingRegisteredOnce();
    Meta::RegisterEngineTypes();
    RegisterAnimatedValueTypes();
    ExpectEverythingRegisteredOnce();
    MetaClassDescription::FreeAll();
}

TEST(AnimatedValueTypes, TypeHashesAreTheCrc64OfTheLowerCasedNormalisedName) {
    MetaClassDescription::FreeAll();
    Startup::InstallAll();
    // The catalogue's check value of this CRC ("123456789" has no upper case).
    EXPECT_EQ(TypeHash("123456789"), 0x6C40DF5F0B497347ull);
    for (const char* name :
         {"KeyframedValue<float>", "CompressedKeys<Handle<Z4Texture>>", "SingleValue<ScriptEnum>",
          "Handle<StyleGuideRef>", "SingleValue<Z4VertexBufferSample<Z4NormalSampleData,Z4HeapAllocator>>"}) {
        SCOPED_TRACE(name);
        const std::uint64_t hash = TypeHash(name);
        MetaClassDescription* found =
            MetaClassDescription::FindByHash(static_cast<std::uint32_t>(hash), static_cast<std::uint32_t>(hash >> 32));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetTypeName(), String(name));
    }
    MetaClassDescription::FreeAll();
}

TEST(AnimatedValueTypes, AHandleTypeOutsideTheListHasNoMixerCreation) {
    MetaClassDescription::FreeAll();
    Startup::InstallAll();
    // The override map of style guides is a resource whose handles animations do not mix.
    MetaClassDescription* handle = GetMetaClassDescription<Handle<StyleGuideMapper>>();
    ASSERT_TRUE(handle->IsInitialized());
    EXPECT_EQ(handle->FindOperation(eMetaOpCreateAnimMixer), nullptr);
    MixerRequest request;
    EXPECT_EQ(Meta::PerformOperation(nullptr, handle, nullptr, eMetaOpCreateAnimMixer, &request), eMetaOp_Fail);
    EXPECT_EQ(request.mpMixer, nullptr);
    MetaClassDescription::FreeAll();
}
