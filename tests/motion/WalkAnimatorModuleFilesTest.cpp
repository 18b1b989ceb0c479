// The walk animator's and the footsteps' module files, written with every key's default into the
// game data folder.
#include "ModuleFilesTestSupport.h"

#include "motion/Footsteps.h"
#include "motion/WalkAnimator.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class WalkModuleFilesTest : public ModuleFilesTest {
protected:
    WalkModuleFilesTest() : mSavedHooks(GetFootStepSoundHooks()) {
        GetMetaClassDescription<AnimOrChore>();
        FootStepSoundHooks hooks;
        hooks.mpSoundListType = [] { return GetMetaClassDescription<DCArray<Handle<PropertySet>>>(); };
        SetFootStepSoundHooks(hooks);
        Mount();
    }
    ~WalkModuleFilesTest() override { SetFootStepSoundHooks(mSavedHooks); }

    FootStepSoundHooks mSavedHooks;
};

} // namespace

TEST_F(WalkModuleFilesTest, TheWalkAnimatorFileHoldsItsTwentyThreeKeysAtTheirDefaults) {
    ASSERT_TRUE(WalkAnimator::WriteModuleProperties()) << mConsole.Echo();
    std::unique_ptr<PropertySet> set = ReadModule(WalkAnimator::kModuleFileName);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(KeyCount(*set), 23);

    String lookAtNode;
    TRange<float> range;
    float turnDampen = 0.0f;
    float forceStart = 0.0f;
    float fadeIn = 0.0f;
    Vector3 eyePosition;
    Vector3 nodePosition;
    bool blend = false;
    AnimOrChore idle;
    idle.SetByName(String("x.anm"));
    EXPECT_TRUE(set->GetKeyValue<String>(Symbol("Look-at Target Node Name"), lookAtNode, false));
    EXPECT_TRUE(set->GetKeyValue<TRange<float>>(Symbol("Idle Scale Range"), range, false));
    EXPECT_TRUE(set->GetKeyValue<float>(Symbol("Turn Dampen"), turnDampen, false));
    EXPECT_TRUE(set->GetKeyValue<float>(Symbol("Idle Force Start"), forceStart, false));
    EXPECT_TRUE(set->GetKeyValue<float>(Symbol("Walk Animation - Fade In Time"), fadeIn, false));
    EXPECT_TRUE(set->GetKeyValue<Vector3>(Symbol("Eye Look-At Position"), eyePosition, false));
    EXPECT_TRUE(set->GetKeyValue<Vector3>(Symbol("Look-at Target Node Position"), nodePosition, false));
    EXPECT_TRUE(set->GetKeyValue<bool>(Symbol("Walk Animation - Blend Animations"), blend, false));
    EXPECT_TRUE(set->GetKeyValue<AnimOrChore>(Symbol("Walk Animation - Idle"), idle, false));
    EXPECT_TRUE(set->ExistKey(Symbol("Look-at Target Node Offset"), false));
    EXPECT_TRUE(set->ExistKey(Symbol("Walk Animator - Walk Boxes"), false));
    EXPECT_EQ(lookAtNode, "LookHere");
    EXPECT_FLOAT_EQ(range.min, 0.85f);
    EXPECT_FLOAT_EQ(range.max, 1.15f);
    EXPECT_FLOAT_EQ(turnDampen, 12.5f);
    EXPECT_FLOAT_EQ(forceStart, -1.0f);
    EXPECT_FLOAT_EQ(fadeIn, 0.1f);
    EXPECT_EQ(eyePosition, Vector3(0.0f, 1.5f, 1.5f));
    EXPECT_EQ(nodePosition, Vector3(0.0f, 1.5f, 0.0f));
    EXPECT_TRUE(blend);
    EXPECT_TRUE(idle.IsEmpty());
}

TEST_F(WalkModuleFilesTest, TheFootstepsFileHoldsItsSevenKeysAtTheirDefaults) {
    ASSERT_TRUE(FootSteps::WriteModuleProperties()) << mConsole.Echo();
    std::unique_ptr<PropertySet> set = ReadModule(FootSteps::kModuleFileName);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(KeyCount(*set), 7);
    float volume = 0.0f;
    float minHeight = 0.0f;
    float maxHeight = 0.0f;
    bool useWalkAnimator = false;
    bool preload = true;
    DCArray<String> feet;
    EXPECT_TRUE(set->GetKeyValue<float>(Symbol("Footsteps - Volume Adjust"), volume, false));
    EXPECT_TRUE(set->GetKeyValue<float>(Symbol("Footsteps - Min Height"), minHeight, false));
    EXPECT_TRUE(set->GetKeyValue<float>(Symbol("Footsteps - Max Height"), maxHeight, false));
    EXPECT_TRUE(set->GetKeyValue<bool>(Symbol("Footsteps - Use Walk Animator"), useWalkAnimator, false));
    EXPECT_TRUE(set->GetKeyValue<bool>(Symbol("Footsteps - Preload"), preload, false));
    EXPECT_TRUE(set->GetKeyValue<DCArray<String>>(Symbol("Footsteps - Foot Nodes"), feet, false));
    EXPECT_TRUE(set->ExistKey(Symbol("Footsteps - Sound files"), false));
    EXPECT_FLOAT_EQ(volume, 0.9f);
    EXPECT_FLOAT_EQ(minHeight, 0.05f);
    EXPECT_FLOAT_EQ(maxHeight, 0.075f);
    EXPECT_TRUE(useWalkAnimator);
    EXPECT_FALSE(preload);
    EXPECT_EQ(feet.GetSize(), 0);
}
