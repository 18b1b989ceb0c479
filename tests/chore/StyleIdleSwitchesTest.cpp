#include "chore/Style.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// The switches are process-wide: each test starts and ends with both off.
class StyleIdleSwitches : public ::testing::Test {
protected:
    StyleIdleSwitches() { Reset(); }
    ~StyleIdleSwitches() override { Reset(); }
    static void Reset() {
        Style::IdleUsePersistentBehavior = false;
        Style::IdleManualControl = false;
    }
};

TEST_F(StyleIdleSwitches, ManualControlBringsPersistentBehaviourWhichOutlastsIt) {
    struct Step {
        const char* mCall;
        bool mOn;
        bool mManual;
        bool mPersistent;
    };
    const Step steps[] = {
        {"manual", false, false, false}, // off from the start: nothing changes
        {"manual", true, true, true},     {"manual", false, false, true}, {"manual", true, true, true},
        {"persistent", true, true, true}, {"manual", false, false, true},
    };
    EXPECT_FALSE(Style::IdleManualControl);
    EXPECT_FALSE(Style::IdleUsePersistentBehavior);
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << step.mCall << " " << step.mOn);
        if (std::string_view(step.mCall) == "manual")
            Style::SetIdleManualControl(step.mOn);
        else
            Style::SetIdleUsePersistentBehavior(step.mOn);
        EXPECT_EQ(Style::IdleManualControl, step.mManual);
        EXPECT_EQ(Style::IdleUsePersistentBehavior, step.mPersistent);
    }
}

TEST_F(StyleIdleSwitches, PersistentBehaviourAloneLeavesManualControlOff) {
    Style::SetIdleUsePersistentBehavior(true);
    EXPECT_TRUE(Style::IdleUsePersistentBehavior);
    EXPECT_FALSE(Style::IdleManualControl);
}

} // namespace
