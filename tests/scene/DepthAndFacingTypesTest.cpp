#include "scene/CameraFacingTypes.h"
#include "scene/RenderObjectInterface.h"
#include "scene/ZTestFunction.h"

#include "containers/Ptr.h"
#include "meta/MetaClassDescription_Typed.h"
#include "testsupport/DescriptionInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

struct WrapperCase {
    MetaClassDescription* mpDescription;
    const char* mpName;
    const char* mpMember;
    std::vector<int> mOperations;
    int mNewValue;
};

// Both hold one int at the start; New, Construct and CopyConstruct are checked on that word.
TEST(DepthAndFacingTypes, DescriptionsAndValuesOfNewObjects) {
    const std::vector<WrapperCase> cases = {
        {GetMetaClassDescription<ZTestFunction>(), "class ZTestFunction", "mZTestType", {4, 34}, 4},
        {GetMetaClassDescription<CameraFacingTypes>(), "class CameraFacingTypes", "mCameraFacingType", {4}, 0},
    };
    for (const WrapperCase& c : cases) {
        SCOPED_TRACE(c.mpName);
        MetaClassDescription* d = c.mpDescription;
        EXPECT_STREQ(d->mpTypeInfoName, c.mpName);
        EXPECT_EQ(d->mClassSize, 4u);
        EXPECT_EQ(MembersOf(d), (std::vector<MemberInfo>{{c.mpMember, "int", 0}}));
        EXPECT_EQ(OperationsOf(d), c.mOperations);

        void* made = d->New();
        ASSERT_NE(made, nullptr);
        int word = -1;
        std::memcpy(&word, made, 4);
        EXPECT_EQ(word, c.mNewValue);

        alignas(int) unsigned char memory[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        d->Construct(memory);
        std::memcpy(&word, memory, 4);
        EXPECT_EQ(word, c.mNewValue);

        const int stored = 7;
        std::memcpy(made, &stored, 4);
        d->CopyConstruct(memory, made);
        std::memcpy(&word, memory, 4);
        EXPECT_EQ(word, 7);
        // A null target is left alone.
        d->Construct(nullptr);
        d->CopyConstruct(nullptr, made);
        d->Delete(made);
    }
}

// Counts its destructions, so the description's Delete and Destroy can be seen running it.
class CountedObject : public RenderObjectInterface {
public:
    explicit CountedObject(int* destroyed) : mpDestroyed(destroyed) {}
    ~CountedObject() override { ++*mpDestroyed; }
    void Prepare() override {}
    void Collect(const RenderContext& /*context*/) override {}
    int* mpDestroyed;
};

TEST(DepthAndFacingTypes, TheRenderObjectBaseDescribesSceneAgentAndLayerButMakesNoObject) {
    MetaClassDescription* d = GetMetaClassDescription<RenderObjectInterface>();
    EXPECT_STREQ(d->mpTypeInfoName, "class RenderObjectInterface");
    const std::string shared(GetMetaClassDescription<Ptr<PtrBase>>()->GetTypeName());
    EXPECT_EQ(MembersOf(d),
              (std::vector<MemberInfo>{{"mpScene", shared, 0}, {"mpAgent", shared, 0}, {"mRenderLayer", "int", 0}}));
    EXPECT_TRUE(OperationsOf(d).empty());
    EXPECT_EQ(d->New(), nullptr);

    int destroyed = 0;
    d->Delete(new CountedObject(&destroyed));
    EXPECT_EQ(destroyed, 1);
    d->Delete(nullptr);
    // Destroy runs the destructor and frees nothing.
    alignas(CountedObject) unsigned char memory[sizeof(CountedObject)];
    auto* placed = new (memory) CountedObject(&destroyed);
    d->Destroy(placed);
    EXPECT_EQ(destroyed, 2);
    // Construct and CopyConstruct leave the memory alone.
    memory[0] = 0xAA;
    d->Construct(memory);
    d->CopyConstruct(memory, memory);
    EXPECT_EQ(memory[0], 0xAA);
}

} // namespace
