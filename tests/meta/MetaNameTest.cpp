#include "meta/MetaName.h"

#include "core/Symbol.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaClassDescription_Typed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace {

struct NameCase {
    const char* compilerName;
    const char* normalisedName;
    std::uint64_t hash; // 0: not given
};

const NameCase kNameCases[] = {
    {"int", "int", 0x99D7C52EA7F0F97Dull},
    {"unsigned __int64", "unsigned__int64", 0xDDE3A9E749A30518ull},
    {"class Set<class String,struct std::less<class String> >", "Set<String,less<String>>", 0x2FD428E74998C3F7ull},
    {"class SArray<int,3>", "SArray<int,3>", 0xD56E121E42A69323ull},
    {"char const *", "charconst*", 0x97841BF6E302E5ADull},
    {"class KeyframedValue<class Handle<class D3DMesh> >::Sample", "KeyframedValue<Handle<D3DMesh>>::Sample",
     0x6113DD4685B2760Cull},
    {"unsigned int", "unsignedint", 0},
    {"class InputMapper *", "InputMapper*", 0},
    {"class LinkedList<class Scene::AgentInfo,0>", "LinkedList<Scene::AgentInfo,0>", 0},
    {"class Map<unsigned long,class SerializedVersionInfo,struct std::less<unsigned long> >",
     "Map<unsignedlong,SerializedVersionInfo,less<unsignedlong>>", 0},
    {"class PropertySet", "PropertySet", 0},
    {"struct Scene::AgentInfo", "Scene::AgentInfo", 0},
    {"class String", "String", 0},
    // An occurrence formed by a removal stays.
    {"clclass ass X", "classX", 0},
};

} // namespace

TEST(NormalizeTypeName, GivesTheNormalisedNameAndItsSymbolAsTheHash) {
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(c.compilerName);
        String name(c.compilerName);
        const String copy = MetaClassDescription::NormalizeTypeName(name);
        EXPECT_EQ(std::string(name), c.normalisedName);
        EXPECT_EQ(std::string(copy), c.normalisedName);
        if (c.hash != 0) {
            EXPECT_EQ(Symbol(name).mCrc64, c.hash);
        }
    }
}

TEST(NormalizeTypeName, CaseAndClassOrStructPrefixesHashAlikeButConstPointersDoNot) {
    auto hashOf = [](const char* text) {
        String name(text);
        return Symbol(MetaClassDescription::NormalizeTypeName(name));
    };
    EXPECT_EQ(hashOf("class PropertySet"), hashOf("struct PROPERTYSET"));
    EXPECT_EQ(hashOf("class PropertySet"), hashOf("propertyset"));
    EXPECT_NE(hashOf("char const *"), hashOf("char *"));
}

TEST(UpgradeTypeName, ReplacesEachOldNameByItsNewName) {
    const char* const kPairs[][2] = {
        {"D3DTexture", "Z4Texture"},
        {"D3DVertexBuffer", "Z4VertexBuffer"},
        {"D3DIndexBuffer", "Z4IndexBuffer"},
        {"D3DPixelShader", "Z4PixelShader"},
        {"Z4VertexBufferSample<Z4PositionSampleData>", "Z4VertexBufferSample<Z4PositionSampleData,Z4HeapAllocator>"},
        {"Z4VertexBufferSample<Z4NormalSampleData>", "Z4VertexBufferSample<Z4NormalSampleData,Z4HeapAllocator>"},
    };
    for (const auto& pair : kPairs) {
        SCOPED_TRACE(pair[0]);
        EXPECT_EQ(std::string(MetaClassDescription::UpgradeTypeName(pair[0])), pair[1]);
    }
    // Inside a longer name; only the first occurrence of each old text is replaced.
    EXPECT_EQ(std::string(MetaClassDescription::UpgradeTypeName("Handle<D3DTexture>")), "Handle<Z4Texture>");
    EXPECT_EQ(std::string(MetaClassDescription::UpgradeTypeName("Map<D3DTexture,D3DTexture>")),
              "Map<Z4Texture,D3DTexture>");
    EXPECT_EQ(std::string(MetaClassDescription::UpgradeTypeName("PropertySet")), "PropertySet");
}

// Stand-ins for the engine's templates, naming themselves as the engine's do.
namespace {
template <class T, class Less = std::less<T>> class TestSet {};
template <class T, int N> class TestSArray {};
template <class T> class TestHandle {};
class TestMesh {};
template <class T> class TestKeyframedValue {
public:
    struct Sample {
        META_TYPE_NAME_MEMBER(Sample, MetaNameJoin(MetaTemplateName("class KeyframedValue", MetaTypeName<T>::kName),
                                                   MetaName{"::Sample"}));
        T mValue;
    };
};
template <class T> class TestDCArray {};
} // namespace

template <class T, class Less> struct MetaTypeName<TestSet<T, Less>> {
    static constexpr auto kName = MetaTemplateName("class Set", MetaTypeName<T>::kName, MetaTypeName<Less>::kName);
};
template <class T, int N> struct MetaTypeName<TestSArray<T, N>> {
    static constexpr auto kName = MetaTemplateName("class SArray", MetaTypeName<T>::kName, MetaNumberName<N>());
};
template <class T> struct MetaTypeName<TestHandle<T>> {
    static constexpr auto kName = MetaTemplateName("class Handle", MetaTypeName<T>::kName);
};
template <class T> struct MetaTypeName<TestDCArray<T>> {
    static constexpr auto kName = MetaTemplateName("class DCArray", MetaTypeName<T>::kName);
};
META_TYPE_NAME(TestMesh, "class D3DMesh");

TEST(MetaTypeName, TemplateInstancesComposeTheirArgumentsNames) {
    EXPECT_STREQ(MetaTypeName<TestSet<String>>::kName.c_str(),
                 "class Set<class String,struct std::less<class String> >");
    EXPECT_STREQ((MetaTypeName<TestSArray<int, 3>>::kName.c_str()), "class SArray<int,3>");
    EXPECT_STREQ((MetaTypeName<TestSArray<ulong32, 3>>::kName.c_str()), "class SArray<unsigned long,3>");
    EXPECT_STREQ((MetaTypeName<TestSArray<float, -12>>::kName.c_str()), "class SArray<float,-12>");
    EXPECT_STREQ(MetaTypeName<TestDCArray<TestHandle<TestMesh>>>::kName.c_str(),
                 "class DCArray<class Handle<class D3DMesh> >");
    EXPECT_STREQ(MetaTypeName<TestKeyframedValue<TestHandle<TestMesh>>::Sample>::kName.c_str(),
                 "class KeyframedValue<class Handle<class D3DMesh> >::Sample");
}

TEST(MetaTypeName, BuiltInTypesUseTheOriginalCompilersSpelling) {
    EXPECT_STREQ(MetaTypeName<const char*>::kName.c_str(), "char const *");
    EXPECT_STREQ(MetaTypeName<void*>::kName.c_str(), "void *");
    EXPECT_STREQ(MetaTypeName<TestMesh*>::kName.c_str(), "class D3DMesh *");
    EXPECT_STREQ(MetaTypeName<std::uint64_t>::kName.c_str(), "unsigned __int64");
    EXPECT_STREQ(MetaTypeName<long32>::kName.c_str(), "long");
    EXPECT_STREQ(MetaTypeName<ulong32>::kName.c_str(), "unsigned long");
    EXPECT_STREQ(MetaTypeName<unsigned int>::kName.c_str(), "unsigned int");
    EXPECT_STREQ(MetaBaseClassMemberName<TestSet<String>>::kName.c_str(), "Baseclass_Set<String,less<String>>");
}

TEST(MetaTypeName, RegisteredDescriptionsCarryTheNameAndTheHashOfTheWorkedExamples) {
    struct Case {
        MetaClassDescription* description;
        const char* typeName;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {GetMetaClassDescription<int>(), "int", 0x99D7C52EA7F0F97Dull},
        {GetMetaClassDescription<std::uint64_t>(), "unsigned__int64", 0xDDE3A9E749A30518ull},
        {GetMetaClassDescription<const char*>(), "charconst*", 0x97841BF6E302E5ADull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeName);
        EXPECT_EQ(std::string(c.description->GetTypeName()), c.typeName);
        EXPECT_EQ(c.description->mHash, c.hash);
        EXPECT_EQ(c.description->GetTypeSymbol(), Symbol(c.typeName));
        EXPECT_TRUE(
            c.description->HasHash(static_cast<std::uint32_t>(c.hash), static_cast<std::uint32_t>(c.hash >> 32)));
    }
}
