#include "scene/CameraFacingTypes.h"
#include "scene/ZTestFunction.h"

#include "meta/DescriptionInfo.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/Method1.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Stands in for the render object whose key callbacks take these kinds.
class KindListener {
public:
    void SetZTest(const ZTestFunction& value) { mZTest = value.mZTestType; }
    void SetFacing(const CameraFacingTypes& value) { mFacing = value.mCameraFacingType; }
    int mZTest = -1;
    int mFacing = -1;
};

TEST(RenderObjectKinds, DescriptionsMembersOperationsAndNewValues) {
    struct Case {
        MetaClassDescription* mpDescription;
        const char* mpName;
        const char* mpMember;
        std::vector<int> mOperations;
        int mNewValue;
    };
    const Case cases[] = {
        {GetMetaClassDescription<ZTestFunction>(), "class ZTestFunction", "mZTestType", {4, 34}, 4},
        {GetMetaClassDescription<CameraFacingTypes>(), "class CameraFacingTypes", "mCameraFacingType", {4}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        MetaClassDescription* d = c.mpDescription;
        EXPECT_STREQ(d->mpTypeInfoName, c.mpName);
        EXPECT_EQ(MembersOf(d), (std::vector<MemberInfo>{{c.mpMember, "int", 0}}));
        EXPECT_EQ(OperationsOf(d), c.mOperations);
        void* made = d->New();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(*static_cast<int*>(made), c.mNewValue);
        for (int id : c.mOperations)
            EXPECT_EQ(Meta::PerformOperation(made, d, nullptr, static_cast<MetaOperationId>(id), nullptr),
                      eMetaOp_Succeed);
        d->Delete(made);
    }
}

TEST(RenderObjectKinds, KeyCallbacksNameTheirArgumentTypeAndPassTheValue) {
    KindListener listener;
    Method1<KindListener, ZTestFunction> zTest(&listener, &KindListener::SetZTest);
    Method1<KindListener, CameraFacingTypes> facing(&listener, &KindListener::SetFacing);
    EXPECT_EQ(zTest.GetArgumentDescription(), GetMetaClassDescription<ZTestFunction>());
    EXPECT_EQ(facing.GetArgumentDescription(), GetMetaClassDescription<CameraFacingTypes>());
    EXPECT_TRUE(zTest.GetArgumentDescription()->IsInitialized());

    ZTestFunction value;
    value.mZTestType = 7;
    zTest.Call1(&value, zTest.GetArgumentDescription());
    EXPECT_EQ(listener.mZTest, 7);
    CameraFacingTypes facingValue;
    facingValue.mCameraFacingType = 2;
    facing.Call1(&facingValue, facing.GetArgumentDescription());
    EXPECT_EQ(listener.mFacing, 2);
}

} // namespace
