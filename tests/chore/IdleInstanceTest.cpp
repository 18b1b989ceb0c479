// Idles on a slot: the settings they take, their fades in and out, and when they count as active.
#include "chore/IdleInstance.h"
#include "chore/ChoreInst.h"

#include "ChoreTestSupport.h"
#include "animation/IdleGroup.h"
#include "animation/IdleManager.h"
#include "core/FunctionBase.h"
#include "playback/PlaybackController.h"
#include "playback/PlaybackHooks.h"
#include "propertyset/PropertySet.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Counts the completion calls of the controller it sits on.
class CompletionCounter : public FunctionBase {
public:
    explicit CompletionCounter(int* count) : mpCount(count) {}
    bool Equals(const FunctionBase& other) const override { return &other == this; }
    void Call1(const void* /*value*/, MetaClassDescription* /*type*/) override { ++*mpCount; }

private:
    int* mpCount;
};

std::optional<IdleSlotDefaults> sSlotDefaults;

const IdleSlotDefaults* TestSlotDefaults(int slot) {
    return slot == 3 && sSlotDefaults ? &*sSlotDefaults : nullptr;
}

IdleTransitionSettings Settings(float time, int kind) {
    IdleTransitionSettings settings;
    settings.mTransitionTime = time;
    settings.mTransitionStyle = kind;
    return settings;
}

class IdleInstanceTest : public ChoreCacheTest {
protected:
    IdleInstanceTest() {
        RegisterPlaybackTypes();
        sSlotDefaults.reset();
        IdleInstance::SetSlotDefaultsSource(&TestSlotDefaults);
        mIdle = CacheChore("sway.chore", 2.0f);
        mOther = CacheChore("fidget.chore", 3.0f);
    }
    ~IdleInstanceTest() override {
        IdleInstance::SetSlotDefaultsSource(nullptr);
        PlaybackController::KillAll();
    }

    Handle<Chore> CacheChore(const char* name, float length) {
        auto* chore = static_cast<Chore*>(MetaClassDescription_Typed<Chore>::New());
        chore->mName = name;
        chore->mLength = length;
        return mpCache->AddCachedObject<Chore>(String(name), chore);
    }

    // One engine frame of step seconds.
    static void Frame(float step) { PlaybackController::UpdateAll(step, step); }

    Handle<Chore> mIdle;
    Handle<Chore> mOther;
};

} // namespace

TEST_F(IdleInstanceTest, SetIdleWithTheDefaultKindAndTimeUsesTheSlotDefaults) {
    sSlotDefaults.emplace();
    sSlotDefaults->mTransitionInDefault = Settings(0.5f, IdleInstance::kTransitionLinear);
    sSlotDefaults->mTransitionDefault = Settings(1.0f, IdleInstance::kTransitionEase);
    sSlotDefaults->mBasePriority = 7;
    IdleInstance instance(3);

    instance.SetIdle(mIdle, IdleInstance::kTransitionFromSettings, -1.0f);
    Ptr<PlaybackController> first(instance.GetCurrentController());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->TestFlags(PlaybackFlags::kLooping));
    EXPECT_EQ(first->GetPriority(), 7);
    EXPECT_EQ(first->GetName(), Symbol("sway.chore"));
    EXPECT_EQ(first->GetLength(), 2.0f);
    ChoreInst* played = ChoreInst::FromController(first.Get());
    ASSERT_NE(played, nullptr) << "the idle plays as the chore's instance";
    EXPECT_EQ(played->GetChore(), mIdle.GetObject());
    Frame(0.0f); // the start
    Frame(0.25f);
    EXPECT_FLOAT_EQ(first->GetContribution(), 0.5f) << "in: linear over 0.5 s";

    // The next idle takes the transition setting: eased over 1 s, the old one fading out.
    Frame(0.25f);
    instance.SetIdle(mOther, IdleInstance::kTransitionFromSettings, -1.0f);
    Ptr<PlaybackController> second(instance.GetCurrentController());
    ASSERT_NE(second.Get(), first.Get());
    EXPECT_EQ(instance.GetTransitioningOutCount(), 1);
    Frame(0.25f);
    EXPECT_FLOAT_EQ(first->GetContribution(), 1.0f - 0.15625f) << "out: eased, a quarter through";
    Frame(0.75f);
    Frame(0.0f); // the end of the fade completes the old idle
    EXPECT_TRUE(first->TestFlags(PlaybackFlags::kKilled));
    EXPECT_EQ(instance.GetTransitioningOutCount(), 0);
    EXPECT_FALSE(second->TestFlags(PlaybackFlags::kKilled));
    EXPECT_TRUE(instance.IsActive());
}

TEST_F(IdleInstanceTest, TransitionsResolveFromTheInstanceThenTheSlotThenTheBuiltInDefault) {
    struct Case {
        const char* label;
        std::optional<IdleTransitionSettings> own;
        std::optional<IdleTransitionSettings> slot;
        int kind;
        float time;
        float contributionAfterATenth; // of the current idle, fading out
    };
    const Case cases[] = {
        {"the instance's own", Settings(0.5f, 3), Settings(0.4f, 4), 1, -1.0f, 0.8f},
        {"the slot's", std::nullopt, Settings(0.4f, 4), 1, -1.0f, 1.0f - 0.15625f},
        {"none: eased over 0.25 s", std::nullopt, std::nullopt, 1, -1.0f, 1.0f - 0.352f},
        {"the kind given, the slot's time", std::nullopt, Settings(0.5f, 4), 3, -1.0f, 0.8f},
        {"the time given, the slot's kind", std::nullopt, Settings(9.0f, 3), 1, 1.0f, 0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.slot) {
            sSlotDefaults.emplace();
            sSlotDefaults->mTransitionOutDefault = *c.slot;
        } else {
            sSlotDefaults.reset();
        }
        IdleInstance instance(3);
        if (c.own)
            instance.SetTransitionOut(*c.own);
        instance.SetIdle(mIdle, IdleInstance::kTransitionImmediate, 0.0f);
        Ptr<PlaybackController> controller(instance.GetCurrentController());
        ASSERT_TRUE(controller);
        Frame(0.0f);
        instance.TransitionOut(c.kind, c.time);
        EXPECT_EQ(instance.GetCurrentController(), nullptr);
        EXPECT_EQ(instance.GetTransitioningOutCount(), 1);
        Frame(0.1f);
        EXPECT_NEAR(controller->GetContribution(), c.contributionAfterATenth, 1e-5f);
    }
}

TEST_F(IdleInstanceTest, AnEasedTransitionOutFadesOverTheDefaultTimeAndStaysActiveUntilItCompletes) {
    IdleInstance instance(1);
    instance.SetIdle(mIdle, IdleInstance::kTransitionImmediate, -1.0f);
    Ptr<PlaybackController> controller(instance.GetCurrentController());
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->GetContribution(), 1.0f) << "an immediate start has no fade";
    EXPECT_EQ(controller->GetPriority(), 100);
    Frame(0.0f);

    instance.TransitionOut(IdleInstance::kTransitionFromSettings, -1.0f);
    EXPECT_TRUE(controller->TestFlags(PlaybackFlags::kFadingOut));
    Frame(0.125f);
    EXPECT_FLOAT_EQ(controller->GetContribution(), 0.5f) << "half of 0.25 s, eased";
    EXPECT_TRUE(instance.IsActive());
    Frame(0.125f);
    EXPECT_TRUE(instance.IsActive()) << "the fade ended; its completion comes with the next pass";
    EXPECT_FALSE(controller->TestFlags(PlaybackFlags::kKilled));
    Frame(0.0f);
    EXPECT_TRUE(controller->TestFlags(PlaybackFlags::kKilled));
    EXPECT_FALSE(instance.IsActive());
}

TEST_F(IdleInstanceTest, AnImmediateTransitionOutKillsEveryControllerAtOnce) {
    struct Case {
        const char* label;
        int kind;
        float time;
    };
    for (const Case& c : {Case{"kind 2 ignores the time", IdleInstance::kTransitionImmediate, 5.0f},
                          Case{"a time of 0", IdleInstance::kTransitionEase, 0.0f},
                          Case{"a negative time", IdleInstance::kTransitionLinear, -0.5f}}) {
        SCOPED_TRACE(c.label);
        IdleInstance instance(1);
        instance.SetIdle(mIdle, IdleInstance::kTransitionImmediate, 0.0f);
        Ptr<PlaybackController> fading(instance.GetCurrentController());
        Frame(0.0f);
        instance.SetIdle(mOther, IdleInstance::kTransitionLinear, 1.0f);
        ASSERT_EQ(instance.GetTransitioningOutCount(), 1);
        Ptr<PlaybackController> current(instance.GetCurrentController());
        Frame(0.1f);

        instance.TransitionOut(c.kind, c.time);
        for (PlaybackController* controller : {fading.Get(), current.Get()}) {
            EXPECT_TRUE(controller->TestFlags(PlaybackFlags::kKilled));
            EXPECT_FALSE(controller->TestFlags(PlaybackFlags::kActive));
        }
        EXPECT_EQ(instance.GetTransitioningOutCount(), 0);
        EXPECT_FALSE(instance.IsActive());
    }
}

TEST_F(IdleInstanceTest, AnUnknownOutKindLeavesTheIdlePlaying) {
    IdleInstance instance(1);
    instance.SetIdle(mIdle, IdleInstance::kTransitionImmediate, 0.0f);
    PlaybackController* controller = instance.GetCurrentController();
    instance.TransitionOut(5, 1.0f);
    EXPECT_EQ(instance.GetCurrentController(), controller);
    EXPECT_FALSE(controller->TestFlags(PlaybackFlags::kFadingOut));
}

TEST_F(IdleInstanceTest, AnIdleThatCannotBeLoadedPlaysNothing) {
    IdleInstance instance(1);
    const int before = PlaybackController::GetControllerCount();
    instance.SetIdle(Handle<Chore>(String("missing.chore")), IdleInstance::kTransitionImmediate, 0.0f);
    instance.SetIdle(Handle<Chore>(), IdleInstance::kTransitionImmediate, 0.0f);
    EXPECT_FALSE(instance.IsActive());
    EXPECT_EQ(PlaybackController::GetControllerCount(), before);
}

TEST_F(IdleInstanceTest, AControllerKilledElsewhereNoLongerKeepsTheInstanceActive) {
    IdleInstance instance(1);
    instance.SetIdle(mIdle, IdleInstance::kTransitionImmediate, 0.0f);
    Frame(0.0f);
    instance.SetIdle(mOther, IdleInstance::kTransitionEase, 1.0f);
    ASSERT_EQ(instance.GetTransitioningOutCount(), 1);
    PlaybackController::KillAll();
    EXPECT_EQ(instance.GetCurrentController(), nullptr);
    EXPECT_EQ(instance.GetTransitioningOutCount(), 0);
    EXPECT_FALSE(instance.IsActive());
}

TEST_F(IdleInstanceTest, DestroyingTheInstanceCompletesAndKillsEveryController) {
    auto instance = std::make_unique<IdleInstance>(1);
    instance->SetIdle(mIdle, IdleInstance::kTransitionImmediate, 0.0f);
    Ptr<PlaybackController> fading(instance->GetCurrentController());
    Frame(0.0f);
    instance->SetIdle(mOther, IdleInstance::kTransitionLinear, 1.0f);
    Ptr<PlaybackController> current(instance->GetCurrentController());
    int completions = 0;
    current->mCompletionCallbacks.Add(new CompletionCounter(&completions));
    fading->mCompletionCallbacks.Add(new CompletionCounter(&completions));
    const int controllersBefore = PlaybackController::GetControllerCount();

    instance.reset();
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(current->TestFlags(PlaybackFlags::kKilled));
    EXPECT_TRUE(fading->TestFlags(PlaybackFlags::kKilled));
    EXPECT_EQ(current->GetRefCount(), 1) << "only the test's reference is left";
    EXPECT_EQ(fading->GetRefCount(), 1);
    // The instance took its callbacks along: calling the lists again reaches only the counters.
    current->CallCompletionCallbacks();
    fading->CallCompletionCallbacks();
    EXPECT_EQ(completions, 4);
    current = nullptr;
    fading = nullptr;
    Frame(0.0f);
    EXPECT_EQ(PlaybackController::GetControllerCount(), controllersBefore - 2);
}

TEST_F(IdleInstanceTest, SlotDefaultsComeFromTheIdlePreferencesByTheSlotsKey) {
    IdleInstance::SetSlotDefaultsSource(nullptr);
    auto* prefs = new PropertySet();
    IdleSlotDefaults background;
    background.mBasePriority = 5;
    IdleSlotDefaults third;
    third.mBasePriority = 33;
    prefs->SetKeyValue(Symbol("Idle Defaults: Background Slot"), background, true);
    prefs->SetKeyValue(Symbol("Idle Defaults: Idle Slot 3"), third, true);
    prefs->SetKeyValue(Symbol("Idle Defaults: Idle Slot 10"), 7, true);
    mpCache->AddCachedObject<PropertySet>(String("prefs_idle.prop"), prefs);

    struct Case {
        int slot;
        int priority; // -1: no defaults
    };
    for (const Case& c : {Case{1, 5}, Case{4, 33}, Case{2, -1}, Case{11, -1}, Case{0, -1}, Case{12, -1}}) {
        SCOPED_TRACE(c.slot);
        const IdleSlotDefaults* defaults = IdleInstance::GetSlotDefaults(c.slot);
        if (c.priority < 0) {
            EXPECT_EQ(defaults, nullptr);
            continue;
        }
        ASSERT_NE(defaults, nullptr);
        EXPECT_EQ(defaults->mBasePriority, c.priority);
    }
    IdleInstance instance(4);
    instance.SetIdle(mIdle, IdleInstance::kTransitionImmediate, 0.0f);
    ASSERT_NE(instance.GetCurrentController(), nullptr);
    EXPECT_EQ(instance.GetCurrentController()->GetPriority(), 33);
}

TEST_F(IdleInstanceTest, AGroupKeepsOneInstancePerSlotAndCountsItsActiveOnes) {
    IdleManager manager;
    IdleGroup* group = manager.GetGroup(Symbol("DlgContext7"), true);
    ASSERT_NE(group, nullptr);
    IdleInstance* first = IdleInstance::GetInGroup(*group, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(IdleInstance::GetInGroup(*group, 1), first);
    EXPECT_EQ(IdleInstance::CreateInGroup(*group, 1), nullptr) << "the slot has its instance";
    IdleInstance* second = IdleInstance::GetInGroup(*group, 2);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(group->GetActiveCount(), 0);

    first->SetIdle(mIdle, IdleInstance::kTransitionImmediate, 0.0f);
    Ptr<PlaybackController> controller(first->GetCurrentController());
    EXPECT_EQ(group->GetActiveCount(), 1);
    manager.PeriodicCall();
    EXPECT_EQ(manager.FindGroup(Symbol("DlgContext7")), group) << "an active instance keeps its group";

    // Deleting the group stops its idles.
    EXPECT_TRUE(manager.RemoveGroup(Symbol("DlgContext7")));
    EXPECT_TRUE(controller->TestFlags(PlaybackFlags::kKilled));
}

TEST_F(IdleInstanceTest, TheEndOfARunFadesItsIdlesAndTheGroupGoesInTheFirstPassAfterTheFade) {
    IdleManager manager;
    IdleGroup* group = manager.GetGroup(Symbol("DlgContext3"), true);
    ASSERT_NE(group, nullptr);
    IdleInstance* instance = IdleInstance::GetInGroup(*group, 1);
    ASSERT_NE(instance, nullptr);
    instance->SetIdle(mIdle, IdleInstance::kTransitionImmediate, 0.0f);
    Ptr<PlaybackController> controller(instance->GetCurrentController());
    Frame(0.0f);

    group->TransitionOutAll(IdleGroup::kTransitionDefault, -1.0f);
    for (float step : {0.1f, 0.1f, 0.05f}) {
        Frame(step);
        manager.PeriodicCall();
        ASSERT_NE(manager.FindGroup(Symbol("DlgContext3")), nullptr) << "still fading";
    }
    Frame(0.0f); // the faded idle completes and is killed
    EXPECT_TRUE(controller->TestFlags(PlaybackFlags::kKilled));
    manager.PeriodicCall();
    EXPECT_EQ(manager.FindGroup(Symbol("DlgContext3")), nullptr);
}
