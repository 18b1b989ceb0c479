// Condition run time: the time condition's clock, pause and indefinite form, input ids and
// their states, rule conditions, and the set's evaluation order.
#include "dlg/runtime/DlgConditionInstance.h"
#include "DlgRunTestSupport.h"
#include "DlgTestSupport.h"
#include "core/GameEngineCore.h"
#include "dlg/data/DlgConditionInput.h"
#include "dlg/data/DlgConditionRule.h"
#include "dlg/data/DlgConditionSet.h"
#include "dlg/data/DlgConditionTime.h"
#include "dlg/data/DlgDataHooks.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/ConsoleRecorder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace {

DlgConditionTime* NewTime(float seconds, int durationClass = DlgConditionTime::eTimed) {
    auto* condition = new DlgConditionTime();
    condition->mSeconds = seconds;
    condition->mDurationClass = durationClass;
    return condition;
}

class DlgConditionInstanceTest : public testing::Test {
protected:
    void SetUp() override { RegisterDlgDataTypes(); }

    ConsoleRecorder mConsole;
    // Steps of 1/8 s of real time: exact in binary, below the frame clock's 0.2 s clamp.
    InjectedGameClock mClock{0.125f};
};

} // namespace

TEST_F(DlgConditionInstanceTest, TimeAtHalfScaleHoldsAfterTwiceItsSecondsOfInjectedTime) {
    mClock.mTimer.SetTimeScale(0.5f);
    DlgConditionSet set;
    set.AddCondition(NewTime(2.0f));
    DlgConditionSetInstance instances(&set);
    ASSERT_EQ(instances.GetCount(), 1);
    // 31 frames are 3.875 s: not yet.
    for (int frame = 0; frame < 31; ++frame) {
        mClock.Frames(1);
        EXPECT_FALSE(instances.EvaluateAll(nullptr)) << frame;
    }
    mClock.Frames(1);
    EXPECT_TRUE(instances.EvaluateAll(nullptr));
    // The span since the last evaluation counts in one step.
    DlgConditionSetInstance late(&set);
    mClock.Frames(32);
    EXPECT_TRUE(late.EvaluateAll(nullptr));
}

TEST_F(DlgConditionInstanceTest, APausedSpanDoesNotCount) {
    std::unique_ptr<DlgConditionTime> condition(NewTime(1.0f));
    std::unique_ptr<DlgConditionInstance> instance(condition->CreateInstance());
    instance->SetActive(true);
    auto* time = static_cast<DlgConditionInstanceTime*>(instance.get());
    mClock.Frames(4);  // 0.5 s
    instance->Pause(); // banks them
    EXPECT_FLOAT_EQ(time->GetElapsedSeconds(), 0.5f);
    mClock.Frames(40);
    EXPECT_FALSE(instance->Evaluate(nullptr)); // paused: false, nothing added
    instance->Resume();
    mClock.Frames(3);
    EXPECT_FALSE(instance->Evaluate(nullptr));
    EXPECT_FLOAT_EQ(time->GetElapsedSeconds(), 0.875f);
    mClock.Frames(1);
    EXPECT_TRUE(instance->Evaluate(nullptr));
}

TEST_F(DlgConditionInstanceTest, TimeStartsInactiveAndActivatingRestartsItsClock) {
    std::unique_ptr<DlgConditionTime> condition(NewTime(0.5f));
    std::unique_ptr<DlgConditionInstance> instance(condition->CreateInstance());
    EXPECT_FALSE(instance->IsActive());
    mClock.Frames(8);
    EXPECT_FALSE(instance->Evaluate(nullptr));
    instance->SetActive(true);
    mClock.Frames(3);
    EXPECT_FALSE(instance->Evaluate(nullptr));
    instance->SetActive(true); // starts over
    mClock.Frames(3);
    EXPECT_FALSE(instance->Evaluate(nullptr));
    mClock.Frames(1);
    EXPECT_TRUE(instance->Evaluate(nullptr));
}

TEST_F(DlgConditionInstanceTest, TimeNeverHoldsIndefinitelyOrOnceItsConditionIsGone) {
    std::unique_ptr<DlgConditionTime> forever(NewTime(0.0f, DlgConditionTime::eIndefinitely));
    DlgConditionSet set;
    set.AddCondition(NewTime(0.0f));
    DlgConditionSetInstance instances(&set);
    std::unique_ptr<DlgConditionInstance> indefinite(forever->CreateInstance());
    indefinite->SetActive(true);
    mClock.Frames(100);
    EXPECT_FALSE(indefinite->Evaluate(nullptr));
    EXPECT_TRUE(instances.EvaluateAll(nullptr));
    set.Clear();
    EXPECT_FALSE(instances.EvaluateAll(nullptr));
}

TEST_F(DlgConditionInstanceTest, InputStatesLiveExactlyAsLongAsTheirInstances) {
    DlgConditionInput condition;
    int id = -1;
    {
        std::unique_ptr<DlgConditionInstance> instance(condition.CreateInstance());
        auto* input = static_cast<DlgConditionInstanceInput*>(instance.get());
        id = input->GetInputID();
        EXPECT_GE(id, 1);
        EXPECT_TRUE(DlgConditionInstanceInput::HasInputState(id));
        EXPECT_FALSE(instance->Evaluate(nullptr));
        DlgConditionInstanceInput::SetInputState(id, true);
        EXPECT_TRUE(instance->Evaluate(nullptr));
        instance->SetActive(false);
        EXPECT_FALSE(instance->Evaluate(nullptr));

        std::unique_ptr<DlgConditionInstance> other(condition.CreateInstance());
        EXPECT_GT(static_cast<DlgConditionInstanceInput*>(other.get())->GetInputID(), id);
        EXPECT_FALSE(other->Evaluate(nullptr));
    }
    EXPECT_FALSE(DlgConditionInstanceInput::HasInputState(id));
    // Setting the state of a destroyed instance does nothing.
    DlgConditionInstanceInput::SetInputState(id, true);
    EXPECT_FALSE(DlgConditionInstanceInput::HasInputState(id));
}

TEST_F(DlgConditionInstanceTest, FindInputIdKeepsTheLastInputAndWarnsOnceForTwo) {
    DlgConditionSet none;
    none.AddCondition(NewTime(1.0f));
    int id = 7;
    EXPECT_FALSE(DlgConditionSetInstance(&none).FindInputID(&id));
    EXPECT_EQ(id, -1);
    EXPECT_FALSE(DlgConditionSetInstance(nullptr).FindInputID(&id));

    DlgConditionSet two;
    two.AddCondition(new DlgConditionInput());
    two.AddCondition(NewTime(1.0f));
    two.AddCondition(new DlgConditionInput());
    DlgConditionSetInstance instances(&two);
    mConsole.Clear();
    ASSERT_TRUE(instances.FindInputID(&id));
    const auto* second = static_cast<DlgConditionInstanceInput*>(instances.GetInstance(2));
    EXPECT_EQ(id, second->GetInputID());
    ASSERT_EQ(mConsole.Lines().size(), 1u);
    EXPECT_EQ(mConsole.Lines()[0].text, "Warning, DlgConditionSetInstance has > 1 input instances...");
    EXPECT_EQ(mConsole.Lines()[0].channel, "");
}

TEST_F(DlgConditionInstanceTest, SetHoldsWhenEmptyAndStopsAtTheFirstConditionThatFails) {
    EXPECT_TRUE(DlgConditionSetInstance(nullptr).EvaluateAll(nullptr));
    DlgConditionSet empty;
    EXPECT_TRUE(DlgConditionSetInstance(&empty).EvaluateAll(nullptr));

    // An input not picked, then a time: the time is never evaluated, so it banks nothing.
    DlgConditionSet set;
    set.AddCondition(new DlgConditionInput());
    set.AddCondition(NewTime(1.0f));
    DlgConditionSetInstance instances(&set);
    EXPECT_TRUE(instances.GetInstance(0)->IsActive());
    EXPECT_TRUE(instances.GetInstance(1)->IsActive());
    mClock.Frames(16);
    EXPECT_FALSE(instances.EvaluateAll(nullptr));
    auto* time = static_cast<DlgConditionInstanceTime*>(instances.GetInstance(1));
    EXPECT_EQ(time->GetElapsedSeconds(), 0.0f);
    int id = -1;
    ASSERT_TRUE(instances.FindInputID(&id));
    DlgConditionInstanceInput::SetInputState(id, true);
    EXPECT_TRUE(instances.EvaluateAll(nullptr));
    EXPECT_FLOAT_EQ(time->GetElapsedSeconds(), 2.0f);

    // Pausing reaches every instance.
    instances.PauseAll();
    mClock.Frames(8);
    instances.ResumeAll();
    mClock.Frames(1);
    EXPECT_TRUE(instances.EvaluateAll(nullptr));
    EXPECT_FLOAT_EQ(time->GetElapsedSeconds(), 2.125f);
}

TEST_F(DlgConditionInstanceTest, RuleHoldsAsItsRuleDoesActiveOrNotAndNotOnceItIsGone) {
    ObjCacheMgr cache;
    auto* condition = new DlgConditionRule();
    condition->mRule.SetLogicProps(cache.AddCachedObject<PropertySet>("logic.prop", new PropertySet()));
    DlgConditionSet set;
    set.AddCondition(condition);
    std::unique_ptr<DlgConditionInstance> instance(condition->CreateInstance());
    // A rule without conditions holds, whatever the instance's own flag says.
    EXPECT_TRUE(instance->Evaluate(nullptr));
    instance->SetActive(false);
    EXPECT_TRUE(instance->Evaluate(nullptr));
    set.Clear();
    EXPECT_EQ(instance->GetCondition(), nullptr);
    EXPECT_FALSE(instance->Evaluate(nullptr));
    cache.FlushCache();
}

TEST(DlgConditionInstanceTime, ByDefaultFollowsTheEnginesFrameClockAndItsTimeScale) {
    RegisterDlgDataTypes();
    FrameTimer& timer = GameEngineCore::GetFrameTimer();
    const float savedScale = timer.GetTimeScale();
    const float savedStep = timer.GetFixedStep();
    timer.SetFixedStep(0.125f);
    timer.SetTimeScale(0.5f);

    std::unique_ptr<DlgConditionTime> condition(NewTime(2.0f));
    std::unique_ptr<DlgConditionInstance> instance(condition->CreateInstance());
    instance->SetActive(true);
    for (int frame = 0; frame < 31; ++frame)
        GameEngineCore::UpdateFrameTimer(0.0f);
    EXPECT_FALSE(instance->Evaluate(nullptr));
    GameEngineCore::UpdateFrameTimer(0.0f);
    EXPECT_TRUE(instance->Evaluate(nullptr));

    timer.SetTimeScale(savedScale);
    timer.SetFixedStep(savedStep);
}

namespace {

// A clock that answers the listed times in turn.
std::vector<double> gTimes;
std::size_t gNextTime = 0;
double NextTime() {
    return gNextTime < gTimes.size() ? gTimes[gNextTime++] : gTimes.back();
}

} // namespace

TEST(DlgConditionInstanceTime, AClockThatGoesBackAddsNothingAndLaterTimeStillCounts) {
    RegisterDlgDataTypes();
    gTimes = {10.0, 15.0, 12.0, 13.5};
    gNextTime = 0;
    GetDlgRunServices().mpGetGameTime = &NextTime;
    std::unique_ptr<DlgConditionTime> condition(NewTime(6.0f));
    std::unique_ptr<DlgConditionInstance> instance(condition->CreateInstance()); // 10
    instance->SetActive(true);                                                   // 15
    auto* time = static_cast<DlgConditionInstanceTime*>(instance.get());
    EXPECT_FALSE(instance->Evaluate(nullptr)); // 12: back, nothing added
    EXPECT_EQ(time->GetElapsedSeconds(), 0.0f);
    EXPECT_FALSE(instance->Evaluate(nullptr)); // 13.5: 1.5 from where it went back to
    EXPECT_FLOAT_EQ(time->GetElapsedSeconds(), 1.5f);
    ResetDlgRunServices();
}
