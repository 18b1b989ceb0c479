// The chore and exchange node instances: playing, crossfades between them, the exchange remap.
#include "DlgGraphSupport.h"
#include "animation/AnimatedValueInterface.h"
#include "animation/AnimationManager.h"
#include "animation/AnimationMixer.h"
#include "animation/ComputedValue.h"
#include "animation/ComputedValueDerived.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "core/FunctionBase.h"
#include "core/Periodic.h"
#include "dlg/data/DlgNodeChore.h"
#include "dlg/data/DlgNodeExchange.h"
#include "dlg/data/DlgNodeExit.h"
#include "dlg/data/DlgSystem.h"
#include "dlg/runtime/DlgExecutor.h"
#include "dlg/runtime/DlgInstance.h"
#include "dlg/runtime/DlgManager.h"
#include "dlg/runtime/DlgNodeInstanceChorePlayer.h"
#include "dlg/runtime/DlgNodeInstanceExchange.h"
#include "language/LanguageHooks.h"
#include "language/LanguageRes.h"
#include "language/Subtitle.h"
#include "meta/MetaClassDescription_Typed.h"
#include "playback/PlaybackController.h"
#include "playback/PlaybackHooks.h"
#include "propertyset/PropertySet.h"
#include "propertyset/PropertySetHooks.h"
#include "scene/Agent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using namespace PlaybackFlags;

namespace {

using Keys = std::vector<std::pair<float, bool>>;
using Player = DlgNodeInstanceChorePlayer;

Map<String, String> Pairs(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    Map<String, String> map;
    for (const auto& [from, to] : pairs)
        map[String(from)] = String(to);
    return map;
}

// A chore of the given length made on the engine heap. With keys, its agent "talk.scene" plays
// a resource of that name whose animation keys the bool "Chore Crossfade".
Chore* NewChore(float length, const Keys& keys = {}, std::uint32_t flags = 0, const char* sceneAgent = "talk.scene") {
    auto* chore = static_cast<Chore*>(GetMetaClassDescription<Chore>()->New());
    chore->mLength = length;
    chore->mFlags.mFlags = flags;
    if (!keys.empty()) {
        ChoreResource* resource = chore->AddResource();
        resource->mResName = "TALK.scene"; // names match ignoring case
        auto* value = Animation::NewValue<KeyframedValue<bool>>();
        value->mName = Symbol(Player::kCrossfadeValueName);
        for (const auto& [time, on] : keys) {
            KeyframedValue<bool>::Sample sample;
            sample.mTime = time;
            sample.mValue = on;
            value->mSamples.AppendElement(sample);
        }
        resource->mControlAnimation.AddValue(value);
        ChoreAgent* agent = chore->AddAgent();
        agent->mAgentName = sceneAgent;
        agent->mResources.AppendElement(0);
    }
    return chore;
}

// A resource that notes, when a chore plays it, the run the dialog manager says it plays for.
struct PlayProbe {
    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<PlayProbe> b(description);
        b.Operation<eMetaOpPlay>(&Play);
    }
    static MetaOpResult Play(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
        Played().push_back(GetDlgPlayingInstanceID());
        return eMetaOp_Succeed;
    }
    static std::vector<int>& Played() {
        static std::vector<int> sPlayed;
        return sPlayed;
    }
};

} // namespace
META_TYPE_NAME(PlayProbe, "struct PlayProbe");

TEST(ExchangeChoreAgentRemap, IsReplacedByCopiesAndEmptiedByClearAndReset) {
    ClearExchangeChoreAgentRemap();
    EXPECT_TRUE(GetExchangeChoreAgentRemap().empty());
    Map<String, String> remap = Pairs({{"bob", "bob_world"}, {"ann", "ann_world"}});
    SetExchangeChoreAgentRemap(remap);
    remap[String("carl")] = String("carl_world");
    ASSERT_EQ(GetExchangeChoreAgentRemap().size(), 2u);
    EXPECT_EQ(GetExchangeChoreAgentRemap().at(String("bob")), String("bob_world"));
    // The map given back to itself stays as it is.
    SetExchangeChoreAgentRemap(GetExchangeChoreAgentRemap());
    EXPECT_EQ(GetExchangeChoreAgentRemap().size(), 2u);
    SetExchangeChoreAgentRemap(Pairs({{"dee", "dee_world"}}));
    ASSERT_EQ(GetExchangeChoreAgentRemap().size(), 1u);
    EXPECT_EQ(GetExchangeChoreAgentRemap().count(String("bob")), 0u);
    ClearExchangeChoreAgentRemap();
    EXPECT_TRUE(GetExchangeChoreAgentRemap().empty());

    SetExchangeChoreAgentRemap(remap);
    DlgExecutor executor;
    executor.Reset();
    EXPECT_TRUE(GetExchangeChoreAgentRemap().empty());
}

namespace {

// A kill callback that logs "killed <name>".
class KillLog : public FunctionBase {
public:
    explicit KillLog(std::string name) : mName(std::move(name)) {}
    bool Equals(const FunctionBase& other) const override { return &other == this; }
    void Call1(const void* /*value*/, MetaClassDescription* /*type*/) override { DlgGraphTest::Log("killed " + mName); }

private:
    std::string mName;
};

// Runs of a dialog on the game's dialog manager, frame by frame: the controllers advance by
// kStep, then the manager's pass runs (the engine's order).
class DlgChorePlayerTest : public DlgGraphTest {
public:
    static constexpr float kStep = 0.25f;

    void SetUp() override {
        DlgGraphTest::SetUp();
        RegisterPlaybackTypes();
        GetMetaClassDescription<ChoreInst>();
        Chore::SetDefaultAgentRemap(Map<String, String>());
        ClearExchangeChoreAgentRemap();
        SetDlg20SystemEnabled(true);
        DlgManager::Create();
        mpManager = GetDlgManager();
        ASSERT_NE(mpManager, nullptr);
    }
    void TearDown() override {
        DlgManager::Destroy();
        ResetDialogSystemVersion();
        ClearExchangeChoreAgentRemap();
        mWatched.clear();
        PlaybackController::KillAll();
        while (Agent* agent = Agent::AllAgents().GetHead()) {
            Ptr<Agent> pointer(agent);
            Agent::DeleteAgent(pointer);
        }
        DlgGraphTest::TearDown();
    }

    Handle<Chore> CacheChore(const char* name, Chore* chore) { return mCache.AddCachedObject<Chore>(name, chore); }

    DlgNodeChore* AddChoreNode(char letter, std::uint64_t id, std::uint64_t next, const Handle<Chore>& chore,
                               int priority = 100, bool looping = false) {
        auto* node = Add<DlgNodeChore>(letter, id, next);
        node->mChore = chore;
        node->mPriority = priority;
        node->mLooping = looping;
        return node;
    }

    int Start(std::uint64_t from) {
        mpDlg->RebuildTables();
        return mpManager->RunDlg(Root(), Id(from), false);
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            PlaybackController::UpdateAll(kStep, kStep);
            mpManager->PeriodicCall();
        }
    }
    // The chore-playing node the run waits on, null when it waits on none (or has ended).
    Player* Current(int id) const {
        const Ptr<DlgInstance> instance = mpManager->FindDlgInstance(id);
        return instance ? dynamic_cast<Player*>(instance->GetCurrentNodeInstance()) : nullptr;
    }
    // The current node's controller, held by the test from now on; kills are logged by name.
    PlaybackController* Watch(int id, const std::string& name) {
        Player* player = Current(id);
        if (player == nullptr || !player->GetController())
            return nullptr;
        PlaybackController* controller = player->GetController().Get();
        mWatched.emplace_back(controller);
        controller->mKillCallbacks.Add(new KillLog(name));
        return controller;
    }
    // The kills logged since the last call, by the names given to Watch.
    std::vector<std::string> Kills() {
        std::vector<std::string> kills;
        for (const std::string& entry : TakeLog()) {
            if (entry.rfind("killed", 0) == 0)
                kills.push_back(entry);
        }
        return kills;
    }
    PropertySet* Transient(int id) const {
        const Ptr<DlgInstance> instance = mpManager->FindDlgInstance(id);
        return instance ? instance->GetTransientProperties() : nullptr;
    }

    DlgManager* mpManager = nullptr;
    std::vector<Ptr<PlaybackController>> mWatched;
};

} // namespace

TEST_F(DlgChorePlayerTest, CrossfadeWindowsAreTheFirstTwoCompleteTrueRunsOfTheSceneAgent) {
    struct Case {
        const char* what;
        Keys keys;
        int count;
        std::vector<float> windows; // start, end of each complete window
    };
    const std::vector<Case> cases = {
        {"two windows, a third ignored",
         {{1.0f, true}, {2.0f, false}, {5.0f, true}, {5.5f, false}, {7.0f, true}},
         2,
         {1.0f, 2.0f, 5.0f, 5.5f}},
        {"a third complete window ignored",
         {{1.0f, true}, {2.0f, false}, {3.0f, true}, {4.0f, false}, {6.0f, true}, {6.5f, false}},
         2,
         {1.0f, 2.0f, 3.0f, 4.0f}},
        {"true that never turns false", {{1.0f, true}, {3.0f, true}}, 0, {}},
        {"a repeated true keeps the first start", {{1.0f, true}, {1.5f, true}, {2.5f, false}}, 1, {1.0f, 2.5f}},
        {"false before any true", {{0.5f, false}, {1.0f, true}, {2.0f, false}}, 1, {1.0f, 2.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Handle<Chore> chore = CacheChore((std::string(c.what) + ".chore").c_str(), NewChore(10.0f, c.keys));
        Player::Window first;
        Player::Window second;
        ASSERT_EQ(Player::FindCrossfadeWindows(chore, first, second), c.count);
        std::vector<float> windows;
        for (const Player::Window* w : {&first, &second}) {
            if (static_cast<int>(windows.size()) < 2 * c.count) {
                windows.push_back(w->mStart);
                windows.push_back(w->mEnd);
            }
        }
        EXPECT_EQ(windows, c.windows);
    }

    // No window: an agent not named "*.scene", an empty handle, a keyed value of another type.
    Player::Window first;
    Player::Window second;
    const Keys keys = {{1.0f, true}, {2.0f, false}};
    EXPECT_EQ(Player::FindCrossfadeWindows(CacheChore("actor.chore", NewChore(10.0f, keys, 0, "talk")), first, second),
              0);
    EXPECT_EQ(Player::FindCrossfadeWindows(Handle<Chore>(), first, second), 0);
    Chore* floats = NewChore(10.0f);
    ChoreResource* resource = floats->AddResource();
    resource->mResName = "talk.scene";
    auto* value = Animation::NewValue<KeyframedValue<float>>();
    value->mName = Symbol(Player::kCrossfadeValueName);
    resource->mControlAnimation.AddValue(value);
    ChoreAgent* agent = floats->AddAgent();
    agent->mAgentName = "talk.scene";
    agent->mResources.AppendElement(0);
    EXPECT_EQ(Player::FindCrossfadeWindows(CacheChore("floats.chore", floats), first, second), 0);
}

// A chore with Chore::kFadeInAndOut fades in over the default time; the node decides looping and priority.
TEST_F(DlgChorePlayerTest, AChoreNodePlaysItsChoreAndHoldsTheDialogUntilTheControllerEnds) {
    struct Case {
        const char* what;
        std::uint32_t choreFlags;
        bool looping;
        bool fadesIn;
    };
    const std::vector<Case> cases = {
        {"plain", 0, false, false},
        {"fade in", Chore::kFadeInAndOut, false, true},
        // A new chore's own looping bit is not what makes the node loop.
        {"chore looping bit, node not", Chore::kLooping, false, false},
    };
    std::uint64_t first = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Handle<Chore> chore =
            CacheChore((std::string(c.what) + ".chore").c_str(), NewChore(1.0f, {}, c.choreFlags));
        AddChoreNode('A', first, first + 1, chore, 37, c.looping);
        Add<DlgNodeExit>('X', first + 1);
        const int id = Start(first);
        first += 2;
        Frames(1);
        EXPECT_EQ(TakeLog(), (std::vector<std::string>{"begin " + std::to_string(id), "A+"}));
        PlaybackController* controller = Watch(id, "A");
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->GetPriority(), 37);
        EXPECT_EQ(controller->GetLength(), 1.0f);
        EXPECT_FALSE(controller->TestFlags(kLooping));
        EXPECT_TRUE(controller->TestFlags(kPlaying));
        EXPECT_EQ(controller->TestFlags(kFadingIn), c.fadesIn);
        EXPECT_EQ(Current(id)->GetRunState(), DlgNodeInstance::eRunning);
        // One frame starts the controller, four advance it to its end, the next completes and
        // kills it, and the dialog moves on in that same frame.
        Frames(5);
        EXPECT_NE(Current(id), nullptr);
        Frames(1);
        EXPECT_TRUE(controller->TestFlags(kKilled));
        EXPECT_EQ(Current(id), nullptr);
        std::vector<std::string> log = TakeLog();
        EXPECT_EQ(std::count(log.begin(), log.end(), "A-"), 1);
        EXPECT_EQ(std::count(log.begin(), log.end(), "killed A"), 1);
        Frames(2);
        EXPECT_EQ(mpManager->GetInstanceCount(), 0);
        TakeLog();
    }
}

TEST_F(DlgChorePlayerTest, ALoopingChoreNodeHoldsTheDialogUntilStoppedAndPausesWithIt) {
    AddChoreNode('A', 1, 2, CacheChore("loop.chore", NewChore(1.0f)), 100, true);
    Add<DlgNodeExit>('X', 2);
    const int id = Start(1);
    Frames(1);
    PlaybackController* controller = Watch(id, "A");
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->TestFlags(kLooping));
    Frames(20);
    EXPECT_NE(Current(id), nullptr);
    EXPECT_GE(controller->GetLoops(), 3);

    mpManager->PauseDlg(id);
    EXPECT_TRUE(controller->IsPaused());
    const float time = controller->GetTime();
    Frames(3);
    EXPECT_EQ(controller->GetTime(), time);
    mpManager->ResumeDlg(id);
    EXPECT_FALSE(controller->IsPaused());
    Frames(2);
    EXPECT_NE(controller->GetTime(), time);
    // Resuming a controller that is not paused does not restart it.
    controller->Stop();
    mpManager->ResumeDlg(id);
    EXPECT_FALSE(controller->TestFlags(kPlaying));
    controller->Play();

    EXPECT_TRUE(Kills().empty());
    mpManager->StopDlg(id, true, true);
    EXPECT_EQ(Kills(), (std::vector<std::string>{"killed A"}));
    EXPECT_FALSE(controller->IsActive());
}

// A chore that ended in the frame's controller pass, before the dialog saw it: pausing the dialog
// then must not start the ended controller again.
TEST_F(DlgChorePlayerTest, PausingAfterTheChoreEndedLeavesItEnded) {
    AddChoreNode('A', 1, 2, CacheChore("short.chore", NewChore(0.5f)));
    Add<DlgNodeExit>('X', 2);
    const int id = Start(1);
    Frames(1);
    PlaybackController* controller = Watch(id, "A");
    ASSERT_NE(controller, nullptr);
    // Started, 0.25, 0.5 (its end), then the pass that completes and kills it.
    for (int i = 0; i < 4; ++i)
        PlaybackController::UpdateAll(kStep, kStep);
    ASSERT_TRUE(controller->TestFlags(kKilled));
    mpManager->PauseDlg(id);
    EXPECT_FALSE(controller->TestFlags(kPlaying | kActive));
    mpManager->ResumeDlg(id);
    Frames(1);
    EXPECT_EQ(Current(id), nullptr);
    EXPECT_FALSE(controller->TestFlags(kPlaying | kActive));
}

TEST_F(DlgChorePlayerTest, AChoreNodeWithoutALoadableChoreIsDoneAtOnce) {
    AddChoreNode('A', 1, 2, Handle<Chore>(), 100, true);
    AddChoreNode('B', 2, 3, Handle<Chore>(String("missing.chore")), 100, true);
    Add<DlgNodeExit>('X', 3);
    const int controllers = PlaybackController::GetControllerCount();
    const int id = Start(1);
    Frames(1);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"begin " + std::to_string(id), "A+", "A-", "B+", "B-", "X+",
                                                   "end " + std::to_string(id)}));
    EXPECT_EQ(PlaybackController::GetControllerCount(), controllers);
}

// A (window 1..2, nothing pending) hands off to B at 1.0 s and keeps playing; B fades in over its
// first window (0.5..1.5) at a raised priority, ends A when the fade is over, and hands off to
// the exit at its second window (3.0..3.5); the end of the run ends B.
TEST_F(DlgChorePlayerTest, ConsecutiveChoreNodesCrossfadeThroughTheRunsPendingController) {
    AddChoreNode('A', 1, 2, CacheChore("a.chore", NewChore(4.0f, {{1.0f, true}, {2.0f, false}})), 100);
    AddChoreNode('B', 2, 3,
                 CacheChore("b.chore",
                            NewChore(4.0f, {{0.5f, true}, {1.5f, false}, {3.0f, true}, {3.5f, false}, {3.75f, true}})),
                 50);
    Add<DlgNodeExit>('X', 3);
    const int id = Start(1);
    Frames(1);
    PlaybackController* a = Watch(id, "A");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(Current(id)->HasFadeOut());
    EXPECT_FALSE(Current(id)->HasFadeIn());
    EXPECT_EQ(Current(id)->GetFadeOutStart(), 1.0f);
    EXPECT_EQ(Current(id)->GetFadeOutDuration(), 1.0f);
    // Started, then 0.25, 0.5, 0.75: A still holds the dialog; at 1.0 it hands off.
    Frames(4);
    EXPECT_EQ(Current(id)->GetController().Get(), a);
    TakeLog();
    Frames(1);
    EXPECT_EQ(a->GetTime(), 1.0f);
    const std::vector<std::string> handOff = TakeLog();
    EXPECT_EQ(handOff, (std::vector<std::string>{"A-", "B+"}));
    EXPECT_TRUE(a->TestFlags(kPlaying));
    const auto* pending = Transient(id)->GetKeyValuePtr<Player::CrossfadePending>(Symbol(Player::kPendingKey), false);
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->mpController.Get(), a);
    EXPECT_EQ(pending->mStartTime, 1.0f);
    EXPECT_EQ(pending->mDuration, 1.0f);

    PlaybackController* b = Watch(id, "B");
    ASSERT_NE(b, nullptr);
    Player* player = Current(id);
    EXPECT_TRUE(player->HasFadeIn());
    EXPECT_EQ(player->GetFadeInStart(), 0.5f);
    EXPECT_EQ(player->GetFadeInDuration(), 1.0f);
    EXPECT_TRUE(player->HasFadeOut());
    EXPECT_EQ(player->GetFadeOutStart(), 3.0f);
    EXPECT_EQ(player->GetFadeOutDuration(), 0.5f);
    // B starts at its fade-in start, one above A's priority, fading in for the window.
    EXPECT_EQ(b->GetTime(), 0.5f);
    EXPECT_EQ(b->GetPriority(), 101);
    EXPECT_TRUE(b->TestFlags(kFadingIn));
    EXPECT_EQ(player->GetCrossfadeEndTime(), 1.5f);

    // Started, then 0.75, 1.0, 1.25: both play; at 1.5 A is ended and B's priority restored.
    Frames(4);
    EXPECT_TRUE(Kills().empty());
    EXPECT_TRUE(a->TestFlags(kPlaying));
    Frames(1);
    EXPECT_EQ(Kills(), (std::vector<std::string>{"killed A"}));
    EXPECT_EQ(b->GetPriority(), 50);
    EXPECT_EQ(player->GetCrossfadeEndTime(), -1.0f);
    EXPECT_FALSE(Player::CrossfadePending().mpController);
    EXPECT_FALSE(player->HasPendingCrossfade());

    // 1.75 .. 2.75 hold; at 3.0 B hands off to the exit, which ends the run; the manager then
    // ends B, which was pending.
    Frames(5);
    EXPECT_NE(Current(id), nullptr);
    EXPECT_TRUE(Kills().empty());
    Frames(1);
    EXPECT_EQ(Current(id), nullptr);
    Frames(1);
    EXPECT_EQ(mpManager->GetInstanceCount(), 0);
    EXPECT_EQ(Kills(), (std::vector<std::string>{"killed B"}));
    EXPECT_TRUE(b->TestFlags(kKilled));
}

// The previous controller already 0.3 s into its fade-out window: the next chore starts 0.3 s
// into its own fade-in window and fades in over what is left of the shorter window, cut to what
// either chore has left to play.
TEST_F(DlgChorePlayerTest, AFadeInJoinsAFadeOutAlreadyUnderWay) {
    struct Case {
        const char* what;
        float previousLength;
        float ownLength;
        float fadeEnd; // own time at which the fade-in ends
    };
    const std::vector<Case> cases = {
        {"windows limit", 10.0f, 10.0f, 2.0f + 0.3f + 0.5f}, // min(1.0, 0.8) - 0.3
        {"previous ends first", 1.5f, 10.0f, 2.0f + 0.3f + 0.2f},
        {"own ends first", 10.0f, 2.4f, 2.4f},
    };
    std::uint64_t node = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ptr<PlaybackController> previous(new PlaybackController());
        previous->SetLength(c.previousLength);
        previous->SetPriority(300);
        previous->Play();
        previous->SetTime(1.3f);
        auto* chore = AddChoreNode(
            'B', node, 0,
            CacheChore((std::string(c.what) + ".chore").c_str(), NewChore(c.ownLength, {{2.0f, true}, {3.0f, false}})),
            400);
        const Ptr<DlgContext> root = Root();
        Player::CrossfadePending pending;
        pending.mpController = previous;
        pending.mStartTime = 1.0f;
        pending.mDuration = 0.8f;
        root->GetTransientProperties()->SetKeyValue(Symbol(Player::kPendingKey), pending, true);
        Ptr<DlgNodeInstance> instance = chore->CreateInstance(root, Handle<Dlg>());
        ASSERT_EQ(instance->Update(), DlgNodeInstance::eRunning);
        auto* player = static_cast<Player*>(instance.Get());
        const Ptr<PlaybackController> own = player->GetController();
        EXPECT_FLOAT_EQ(own->GetTime(), 2.3f);
        EXPECT_FLOAT_EQ(player->GetCrossfadeEndTime(), c.fadeEnd);
        // Already above the previous priority: left as it is.
        EXPECT_EQ(own->GetPriority(), 400);
        instance->Stop();
        // Stopping the node ends its own controller and the pending one.
        EXPECT_TRUE(own->TestFlags(kKilled));
        EXPECT_TRUE(previous->TestFlags(kKilled));
        EXPECT_FALSE(player->HasPendingCrossfade());
        ++node;
    }
}

// A chore node dropped without being stopped (its container dropped by a stop) ends its looping
// controller; one it handed on as the pending crossfade keeps playing.
TEST_F(DlgChorePlayerTest, ADroppedChoreNodeEndsItsControllerUnlessHandedOff) {
    auto* looping = AddChoreNode('A', 1, 0, CacheChore("loop.chore", NewChore(2.0f)), 100, true);
    auto* handing = AddChoreNode('B', 2, 0, CacheChore("hand.chore", NewChore(4.0f, {{0.0f, true}, {1.0f, false}})));
    const Ptr<DlgContext> root = Root();
    Ptr<PlaybackController> played;
    {
        Ptr<DlgNodeInstance> instance = looping->CreateInstance(root, Handle<Dlg>());
        ASSERT_EQ(instance->Update(), DlgNodeInstance::eRunning);
        played = static_cast<Player*>(instance.Get())->GetController();
        ASSERT_TRUE(played);
        EXPECT_TRUE(played->TestFlags(kLooping | kPlaying));
    }
    EXPECT_TRUE(played->TestFlags(kKilled));
    EXPECT_FALSE(played->IsActive());
    {
        Ptr<DlgNodeInstance> instance = handing->CreateInstance(root, Handle<Dlg>());
        ASSERT_EQ(instance->Update(), DlgNodeInstance::eRunning);
        played = static_cast<Player*>(instance.Get())->GetController();
        // The window opens at 0: the next update hands off.
        EXPECT_EQ(instance->Update(), DlgNodeInstance::eDone);
        EXPECT_TRUE(static_cast<Player*>(instance.Get())->IsCrossfadeHandedOff());
    }
    EXPECT_TRUE(played->TestFlags(kPlaying));
    EXPECT_FALSE(played->TestFlags(kKilled));
    Player::ClearPendingCrossfade(root.Get());
    EXPECT_TRUE(played->TestFlags(kKilled));

    // A pending controller that already ended by itself is not completed a second time.
    Ptr<PlaybackController> ended(new PlaybackController());
    ended->mCompletionCallbacks.Add(new KillLog("completed"));
    ended->mKillCallbacks.Add(new KillLog("ended"));
    ended->CallCompletionCallbacks();
    ended->Kill();
    Player::CrossfadePending pending;
    pending.mpController = ended;
    root->GetTransientProperties()->SetKeyValue(Symbol(Player::kPendingKey), pending, true);
    Player::ClearPendingCrossfade(root.Get());
    EXPECT_EQ(Kills(), (std::vector<std::string>{"killed completed", "killed ended"}));
    const auto* left =
        root->GetTransientProperties()->GetKeyValuePtr<Player::CrossfadePending>(Symbol(Player::kPendingKey), false);
    EXPECT_TRUE(left == nullptr || !left->mpController);
}

namespace {

// Exchange nodes in runs of the manager: an authored chore, or lines without one.
class DlgExchangeNodeTest : public DlgChorePlayerTest {
public:
    DlgNodeExchange* AddExchange(char letter, std::uint64_t id, std::uint64_t next, const Handle<Chore>& chore,
                                 int lines) {
        auto* node = Add<DlgNodeExchange>(letter, id, next);
        node->mhChore = chore;
        for (int i = 0; i < lines; ++i) {
            DlgLine* line = node->GetLineCollection().AddLine();
            DlgNodeExchange::Entry* entry = node->mEntries.AddNewElement();
            entry->mID = line->miUniqueID;
            entry->mType = DlgNodeExchange::Entry::eLine;
        }
        return node;
    }
    // Lines given as the engine prints them (the recorder keeps them without their '\n').
    int ConsoleCount(std::string text) const {
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        int count = 0;
        for (const std::string& line : Warnings())
            count += line == text ? 1 : 0;
        return count;
    }
    int ConsoleCountStarting(const std::string& start) const {
        int count = 0;
        for (const std::string& line : Warnings())
            count += line.rfind(start, 0) == 0 ? 1 : 0;
        return count;
    }
};

} // namespace

// The exchange's chore plays at 9900 whatever it asks for, with the exchange remap binding its
// agent lanes; a cleared remap leaves the default binding by name.
TEST_F(DlgExchangeNodeTest, AnAuthoredExchangeChorePlaysAt9900WithTheRemapNoFadeAndNoLoop) {
    const Ptr<Agent> bob = Agent::CreateAgent(String("bob"), nullptr);
    const Ptr<Agent> stand = Agent::CreateAgent(String("stand_in"), nullptr);
    Chore* chore = NewChore(1.0f, {}, Chore::kFadeInAndOut | Chore::kLooping);
    chore->AddAgent()->mAgentName = "bob";
    const Handle<Chore> handle = CacheChore("talk.chore", chore);
    AddExchange('E', 1, 2, handle, 1);
    AddExchange('F', 2, 3, handle, 0);
    Add<DlgNodeExit>('X', 3);
    SetExchangeChoreAgentRemap(Pairs({{"bob", "stand_in"}}));

    const int id = Start(1);
    Frames(1);
    PlaybackController* first = Watch(id, "E");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPriority(), DlgNodeInstanceExchange::kExchangePriority);
    EXPECT_EQ(first->GetPriority(), 9900);
    EXPECT_FALSE(first->TestFlags(kLooping | kFadingIn | kGeneratedLineChore));
    EXPECT_TRUE(first->TestFlags(kPlaying));
    EXPECT_EQ(first->GetContribution(), 1.0f);
    ChoreInst* played = ChoreInst::FromController(first);
    ASSERT_NE(played, nullptr);
    ASSERT_TRUE(played->FindAgentInstance(String("bob")));
    EXPECT_EQ(played->FindAgentInstance(String("bob"))->GetAgent(), stand.Get());
    EXPECT_EQ(ConsoleCount("Remapping chore agent \"bob\" to world agent \"stand_in\""), 1);
    EXPECT_EQ(ConsoleCountStarting("Generating temp chore"), 0);

    // Started, 0.25 .. 1.0, completed and killed: the next exchange starts in that frame.
    ClearExchangeChoreAgentRemap();
    Frames(6);
    EXPECT_EQ(Kills(), (std::vector<std::string>{"killed E"}));
    PlaybackController* second = Watch(id, "F");
    ASSERT_NE(second, nullptr);
    ASSERT_NE(ChoreInst::FromController(second), nullptr);
    EXPECT_EQ(ChoreInst::FromController(second)->FindAgentInstance(String("bob"))->GetAgent(), bob.Get());
}

// A Symbol's value as sixteen hex digits.
static std::string SymbolHex(const Symbol& symbol) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, symbol.GetCRC());
    return text;
}

TEST_F(DlgExchangeNodeTest, LinesWithoutAUsableChorePlayAnEmptyGeneratedChoreAndLogItOnce) {
    // Unusable: no chore at all, and a chore that cannot be loaded.
    AddExchange('E', 1, 2, Handle<Chore>(), 2);
    // A named node is told by its name's value, which is all a Symbol keeps.
    AddExchange('F', 2, 3, Handle<Chore>(String("missing.chore")), 1)->mName = Symbol("farewell");
    Add<DlgNodeExit>('X', 3);
    // Temporary chores take no remap.
    SetExchangeChoreAgentRemap(Pairs({{"", "stand_in"}}));
    const std::string line = "Generating temp chore for Dialog Exchange Node \"graph.dlog: \"\n";
    const std::string named =
        "Generating temp chore for Dialog Exchange Node \"graph.dlog: " + SymbolHex(Symbol("farewell")) + "\"\n";

    const int id = Start(1);
    Frames(1);
    PlaybackController* controller = Watch(id, "E");
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->TestFlags(kGeneratedLineChore));
    EXPECT_FALSE(controller->TestFlags(kLooping));
    EXPECT_EQ(controller->GetPriority(), 9900);
    EXPECT_EQ(controller->GetLength(), 0.0f);
    Chore* generated = controller->GetObjData<Chore>(Symbol(DlgNodeInstanceExchange::kGeneratedChoreName), false);
    ASSERT_NE(generated, nullptr);
    EXPECT_EQ(generated->mLength, 0.0f);
    EXPECT_EQ(generated->GetNumAgents(), 0);
    EXPECT_EQ(generated->GetNumResources(), 0);
    ASSERT_NE(generated->GetObjectInfo(), nullptr);
    EXPECT_EQ(generated->GetObjectInfo()->GetObject(), generated);
    EXPECT_EQ(ConsoleCount(line), 1);
    EXPECT_EQ(ConsoleCountStarting("Remapping"), 0);
    // Each line's speaker is asked about, and the game's map cannot be opened here.
    EXPECT_EQ(ConsoleCount("warning: unable to open actor agent map: \n"), 2);

    // A chore of no length: started, then completed and killed; E ends and F plays its own.
    Frames(1);
    EXPECT_NE(Current(id), nullptr);
    Frames(1);
    EXPECT_EQ(Kills(), (std::vector<std::string>{"killed E"}));
    EXPECT_EQ(ConsoleCount(line), 1);
    EXPECT_EQ(ConsoleCount(named), 1);
    PlaybackController* next = Watch(id, "F");
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, controller);
    // E's chore no longer names its record, which no longer holds it: only the controller does.
    Chore* old = controller->GetObjData<Chore>(Symbol(DlgNodeInstanceExchange::kGeneratedChoreName), false);
    ASSERT_EQ(old, generated);
    EXPECT_EQ(old->GetObjectInfo(), nullptr);
    Frames(4);
    EXPECT_EQ(mpManager->GetInstanceCount(), 0);
    EXPECT_EQ(ConsoleCount(line), 1);
    EXPECT_EQ(ConsoleCount(named), 1);
}

TEST_F(DlgExchangeNodeTest, AnExchangeWithNothingToPlayIsDoneAtOnce) {
    AddExchange('E', 1, 2, Handle<Chore>(), 0);
    Add<DlgNodeExit>('X', 2);
    const int controllers = PlaybackController::GetControllerCount();
    const int id = Start(1);
    Frames(1);
    EXPECT_EQ(TakeLog(),
              (std::vector<std::string>{"begin " + std::to_string(id), "E+", "E-", "X+", "end " + std::to_string(id)}));
    EXPECT_EQ(PlaybackController::GetControllerCount(), controllers);
    EXPECT_EQ(ConsoleCountStarting("Generating temp chore"), 0);
}

// Stopping an exchange that handed its controller on leaves it to the next node; the run's end
// kills it, once.
TEST_F(DlgExchangeNodeTest, StoppingAnExchangeLeavesAHandedOffControllerToTheRun) {
    auto* node = AddExchange('E', 1, 0, CacheChore("hand.chore", NewChore(4.0f, {{0.0f, true}, {1.0f, false}})), 1);
    auto* generating = AddExchange('G', 2, 0, Handle<Chore>(), 1);
    const Ptr<DlgContext> root = Root();
    Ptr<DlgNodeInstance> instance = node->CreateInstance(root, Handle<Dlg>());
    ASSERT_EQ(instance->Update(), DlgNodeInstance::eRunning);
    const Ptr<PlaybackController> controller = static_cast<Player*>(instance.Get())->GetController();
    ASSERT_TRUE(controller);
    controller->mKillCallbacks.Add(new KillLog("E"));
    EXPECT_EQ(instance->Update(), DlgNodeInstance::eDone);
    instance->Stop();
    EXPECT_FALSE(controller->TestFlags(kKilled));
    EXPECT_TRUE(controller->TestFlags(kPlaying));
    instance = nullptr;
    EXPECT_FALSE(controller->TestFlags(kKilled));
    Player::ClearPendingCrossfade(root.Get());
    Player::ClearPendingCrossfade(root.Get());
    EXPECT_EQ(Kills(), (std::vector<std::string>{"killed E"}));

    // A generated chore's controller stopped mid-play is ended, marked to resynchronise, and its
    // chore leaves its record.
    instance = generating->CreateInstance(root, Handle<Dlg>());
    ASSERT_EQ(instance->Update(), DlgNodeInstance::eRunning);
    const Ptr<PlaybackController> generated = static_cast<Player*>(instance.Get())->GetController();
    ASSERT_TRUE(generated);
    Chore* chore = generated->GetObjData<Chore>(Symbol(DlgNodeInstanceExchange::kGeneratedChoreName), false);
    ASSERT_NE(chore, nullptr);
    instance = nullptr; // dropped without a stop
    EXPECT_TRUE(generated->TestFlags(kKilled));
    EXPECT_TRUE(generated->TestFlags(kResynchronise));
    EXPECT_EQ(chore->GetObjectInfo(), nullptr);
}

// What a chore plays while the node instances it (a voice line finding its dialog) is told the
// run it plays for; nothing else is.
TEST_F(DlgExchangeNodeTest, ChoresAreInstancedOnBehalfOfTheirRun) {
    const Ptr<Agent> bob = Agent::CreateAgent(String("bob"), nullptr);
    auto* probe = static_cast<PlayProbe*>(GetMetaClassDescription<PlayProbe>()->New());
    const Handle<PlayProbe> played = mCache.AddCachedObject<PlayProbe>("voice.probe", probe);
    Chore* chore = NewChore(1.0f);
    ChoreAgent* agent = chore->AddAgent();
    agent->mAgentName = "bob";
    ChoreResource* resource = chore->AddResource();
    resource->mResName = "voice.probe";
    resource->mhObject = played;
    agent->mResources.AppendElement(0);
    const Handle<Chore> handle = CacheChore("voice.chore", chore);
    AddChoreNode('A', 1, 2, handle);
    AddExchange('E', 2, 3, handle, 0);
    Add<DlgNodeExit>('X', 3);
    PlayProbe::Played().clear();
    const int id = Start(1);
    Frames(7);
    Frames(7);
    EXPECT_EQ(PlayProbe::Played(), (std::vector<int>{id, id}));
    EXPECT_EQ(GetDlgPlayingInstanceID(), -1);
}

// Evaluation runs play nothing: both kinds are done at once, counted only in mode 3.
TEST_F(DlgExchangeNodeTest, EvaluationRunsPlayNothingAndCountOnlyWhenCounting) {
    const Handle<Chore> chore = CacheChore("eval.chore", NewChore(1.0f));
    DlgNode* nodes[] = {AddChoreNode('A', 1, 0, chore, 100, true), AddExchange('E', 2, 0, chore, 1),
                        AddExchange('G', 3, 0, Handle<Chore>(), 1)};
    const int controllers = PlaybackController::GetControllerCount();
    for (const int mode : {DlgContext::eModeEvaluate, DlgContext::eModeEvaluateCounting}) {
        SCOPED_TRACE(mode);
        const Ptr<DlgContext> root = Root(mode);
        for (DlgNode* node : nodes) {
            const int before = root->GetExecutionCount(node->GetID());
            Ptr<DlgNodeInstance> instance = node->CreateInstance(root, Handle<Dlg>());
            EXPECT_EQ(instance->Update(), DlgNodeInstance::eDone);
            EXPECT_FALSE(static_cast<Player*>(instance.Get())->GetController());
            EXPECT_EQ(root->GetExecutionCount(node->GetID()) - before,
                      mode == DlgContext::eModeEvaluateCounting ? 1 : 0);
        }
    }
    EXPECT_EQ(PlaybackController::GetControllerCount(), controllers);
    EXPECT_EQ(ConsoleCountStarting("Generating temp chore"), 0);
}

namespace {

// Notes the kinds' own visit operations, and what reaches the shared one.
class KindVisitor : public DlgContextVisitor {
public:
    void VisitChore(const Ptr<DlgNodeInstanceChore>& instance) override {
        mVisits.push_back("chore");
        DlgContextVisitor::VisitChore(instance);
    }
    void VisitNodeInstance(const Ptr<DlgNodeInstance>& instance) override {
        mVisits.push_back(dynamic_cast<DlgNodeInstanceExchange*>(instance.Get()) != nullptr ? "node exchange" : "node");
    }
    std::vector<std::string> mVisits;
};

} // namespace

TEST_F(DlgExchangeNodeTest, EachKindIsOfferedToTheRunsVisitorsThroughItsOwnOperation) {
    AddChoreNode('A', 1, 2, CacheChore("visit.chore", NewChore(1.0f)));
    AddExchange('E', 2, 0, Handle<Chore>(), 0);
    Ptr<KindVisitor> visitor(new KindVisitor());
    const Ptr<DlgContext> root = Root();
    root->AddVisitor(Ptr<DlgContextVisitor>(visitor));
    for (std::uint64_t id : {1, 2}) {
        Ptr<DlgNodeInstance> instance = mpDlg->FindNode(Id(id))->CreateInstance(root, Handle<Dlg>());
        instance->Update();
        instance->Stop();
    }
    EXPECT_EQ(visitor->mVisits, (std::vector<std::string>{"chore", "node", "node exchange"}));
}

namespace {

// A mouth shape of the lip sync: the agent property "Mouth" follows the lane's time.
class MouthValue : public AnimatedValueInterface<float> {
public:
    MouthValue() {
        mName = Symbol("Mouth");
        mFlags = kValuePropertyTarget;
    }
    void ComputeValue(void* result, float time, float) override {
        auto* record = static_cast<ComputedValue<float>*>(result);
        record->mValue = time;
        record->mContribution = 1.0f;
    }
};

std::vector<std::pair<std::string, PlaybackController*>> gVoicesPlayed;

// Exchange lines with language records in the dialog's own database: a voiced one of 0.6 s with
// its lip sync, and a text-only one (four letters: 1 s), both spoken by BOB.
class DlgExchangeLinesPlayTest : public DlgExchangeNodeTest {
public:
    static constexpr std::uint32_t kVoiced = 4198401;
    static constexpr std::uint32_t kText = 4198402;

    void SetUp() override {
        DlgExchangeNodeTest::SetUp();
        GetMetaClassDescription<LanguageRes>();
        GetMetaClassDescription<Subtitle>();
        GetMetaClassDescription<InstanceID>();
        RegisterMixerCreators();
        RegisterComputedValueCreators();
        // The lip sync writes the speaker's mouth through a property key function.
        InstallPropertySetHooks();
        mSavedHooks = GetLanguageHooks();
        LanguageHooks hooks = mSavedHooks;
        hooks.mpPlayVoice = [](const Handle<SoundData>& voice, PlaybackController* controller) {
            gVoicesPlayed.emplace_back(voice.GetObjectName().c_str(), controller);
            return true;
        };
        hooks.mpGetVoiceLength = [](const Handle<SoundData>&) { return 0.6f; };
        SetLanguageHooks(hooks);
        gVoicesPlayed.clear();
        mCache.AddCachedObject<SoundData>("4198401.wav",
                                          static_cast<SoundData*>(MetaClassDescription_Typed<SoundData>::New()));
        auto* mouth = static_cast<Animation*>(GetMetaClassDescription<Animation>()->New());
        mouth->mName = Symbol("4198401.anm");
        mouth->AddValue(Animation::NewValue<MouthValue>());
        mCache.AddCachedObject<Animation>("4198401.anm", mouth);
        mBob = Agent::CreateAgent(String("BOB"), nullptr);
        mProps = mCache.AddCachedObject<PropertySet>("bob.prop", new PropertySet());
        mBob->SetRuntimeProperties(mProps);
        mProps.GetObject()->SetKeyValue(Symbol("Mouth"), -1.0f, true);
    }
    void TearDown() override {
        mBob = nullptr;
        SetLanguageHooks(mSavedHooks);
        DlgExchangeNodeTest::TearDown();
    }

    // The line's record in the dialog's database, written for no language and for English, so
    // that it reads whichever the game runs in.
    void AddRecord(std::uint32_t id, const char* text) {
        LanguageRes& record = mpDlg->mLangDB.mLanguageResources[id];
        record.mID = id;
        for (const int language : {0, 1}) {
            LocalizeInfo info;
            info.SetLanguage(static_cast<std::uint8_t>(language));
            LanguageResLocal* local = record.GetOrAddLocal(info, true);
            local->mPrefix = "BOB";
            local->mText = text;
        }
    }
    DlgNodeExchange* AddSpokenExchange() {
        AddRecord(kVoiced, "Good evening, my friend.");
        AddRecord(kText, "Fine");
        DlgNodeExchange* node = AddExchange('E', 1, 2, Handle<Chore>(), 0);
        for (const std::uint32_t id : {kVoiced, kText}) {
            DlgLine* line = node->GetLineCollection().AddLine();
            line->mLangResProxy.mID = id;
            DlgNodeExchange::Entry* entry = node->mEntries.AddNewElement();
            entry->mID = line->miUniqueID;
            entry->mType = DlgNodeExchange::Entry::eLine;
        }
        Add<DlgNodeExit>('X', 2);
        return node;
    }
    // One engine frame: the controllers, the chores' lanes, the agents' properties, the dialogs.
    void Frame() {
        PlaybackController::UpdateAll(kStep, kStep);
        ChoreInst::UpdateAll();
        if (AnimationManager* manager = AnimationManager::FromAgent(mBob.Get(), false))
            manager->Update(AnimationManager::kTargetProperties);
        mpManager->PeriodicCall();
    }

    LanguageHooks mSavedHooks;
    Ptr<Agent> mBob;
    Handle<PropertySet> mProps;
};

} // namespace

// Without an authored chore the exchange speaks its lines: a lane per line on the speaker's
// agent, one after another, the voice on its line's lane for its own length, the lip sync bound
// to the speaker.
TEST_F(DlgExchangeLinesPlayTest, AGeneratedExchangeChoreSpeaksEachLineWithVoiceAndLipSync) {
    AddSpokenExchange();
    const int id = Start(1);
    Frame();
    PlaybackController* controller = Watch(id, "E");
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->TestFlags(kGeneratedLineChore));
    // 0.6 s of voice, then 1 s of text.
    EXPECT_FLOAT_EQ(controller->GetLength(), 1.6f);
    Chore* generated = controller->GetObjData<Chore>(Symbol(DlgNodeInstanceExchange::kGeneratedChoreName), false);
    ASSERT_NE(generated, nullptr);
    ASSERT_EQ(generated->GetNumResources(), 2);
    ASSERT_EQ(generated->GetNumAgents(), 1);
    EXPECT_EQ(generated->mAgents[0]->mAgentName, "BOB");
    EXPECT_EQ(generated->mAgents[0]->mResources.GetSize(), 2);
    const struct {
        const char* mName;
        float mStart;
        float mEnd;
    } lanes[] = {{"4198401.lang", 0.0f, 0.6f}, {"4198402.lang", 0.6f, 1.6f}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(lanes[i].mName);
        const Ptr<ChoreResource> lane = generated->GetResource(i);
        ASSERT_TRUE(lane);
        EXPECT_EQ(lane->mhObject.GetObjectName(), lanes[i].mName);
        ASSERT_EQ(lane->mBlocks.GetSize(), 1);
        EXPECT_FLOAT_EQ(lane->mBlocks[0].mStartTime, lanes[i].mStart);
        EXPECT_FLOAT_EQ(lane->mBlocks[0].mEndTime, lanes[i].mEnd);
    }
    // The voice plays on its line's lane, under the exchange's controller.
    ASSERT_EQ(gVoicesPlayed.size(), 1u);
    EXPECT_EQ(gVoicesPlayed[0].first, "4198401.wav");
    ASSERT_NE(gVoicesPlayed[0].second, nullptr);
    EXPECT_EQ(gVoicesPlayed[0].second->GetParent(), controller);
    EXPECT_TRUE(gVoicesPlayed[0].second->TestFlags(kVoice));

    // The line's lip sync is bound to the speaker under the lane.
    EXPECT_NE(AnimationManager::FromAgent(mBob.Get(), false), nullptr);
}

namespace {

// "<list> <line id> at <exchange time>" for each subtitle callback.
class SubtitleCallRecorder : public FunctionBase {
public:
    SubtitleCallRecorder(std::vector<std::string>* calls, std::string list, const PlaybackController* const* clock)
        : mpCalls(calls), mList(std::move(list)), mpClock(clock) {}
    bool Equals(const FunctionBase& other) const override {
        const auto* same = dynamic_cast<const SubtitleCallRecorder*>(&other);
        return same != nullptr && same->mList == mList;
    }
    void Call1(const void* value, MetaClassDescription*) override {
        const Subtitle* subtitle = Subtitle::FindByID(*static_cast<const int*>(value));
        const LanguageRes* line = subtitle != nullptr ? subtitle->mhLanguageRes.GetObject() : nullptr;
        char at[16];
        std::snprintf(at, sizeof at, "%.2f", *mpClock != nullptr ? (*mpClock)->GetTime() : -1.0f);
        mpCalls->push_back(mList + " " + std::to_string(line != nullptr ? static_cast<std::uint32_t>(line->mID) : 0u) +
                           " at " + at);
    }

private:
    std::vector<std::string>* mpCalls;
    std::string mList;
    const PlaybackController* const* mpClock;
};

} // namespace

// The lines of the generated chore show their subtitles in turn, never two at once, and make one
// subtitle sequence: the first line begins it, the last ends it.
TEST_F(DlgExchangeLinesPlayTest, AGeneratedExchangeShowsOneSubtitleAtATimeAsOneSequence) {
    std::vector<std::string> calls;
    const PlaybackController* clock = nullptr;
    Subtitle::ClearCallbacks();
    Subtitle::ResetSequences();
    for (const char* list : {"create", "destroy", "begin", "end"}) {
        Callbacks& callbacks = std::string(list) == "create"    ? Subtitle::GetCreateCallbacks()
                               : std::string(list) == "destroy" ? Subtitle::GetDestroyCallbacks()
                               : std::string(list) == "begin"   ? Subtitle::GetBeginSequenceCallbacks()
                                                                : Subtitle::GetEndSequenceCallbacks();
        callbacks.Add(new SubtitleCallRecorder(&calls, list, &clock));
    }
    AddSpokenExchange();
    const int id = Start(1);
    Frame();
    Ptr<PlaybackController> controller(Watch(id, "E"));
    ASSERT_TRUE(controller);
    clock = controller.Get();
    for (int frame = 0; frame < 12 && Current(id) != nullptr; ++frame) {
        for (Periodic* periodic = Periodic::GetHead(); periodic != nullptr;) {
            Periodic* next = Periodic::GetNext(periodic);
            if (dynamic_cast<Subtitle*>(periodic) != nullptr)
                periodic->PeriodicCall();
            periodic = next;
        }
        int shown = 0;
        for (Subtitle* s = Subtitle::GetFirstSubtitle(); s != nullptr; s = Subtitle::GetNextSubtitle(s))
            shown += s->mpController && s->mpController->GetEffectiveContribution() > 0.0f ? 1 : 0;
        EXPECT_LE(shown, 1) << "at " << controller->GetTime();
        Frame();
    }
    EXPECT_EQ(Current(id), nullptr);
    // The voice's line for 0.6 s, then the text line until the exchange ends at 1.6 s; the frames
    // are a quarter second apart. In the frame where one line gives way to the next, each
    // subtitle tells of its own edge in the order of the periodic calls.
    ASSERT_EQ(calls.size(), 6u);
    std::sort(calls.begin() + 2, calls.begin() + 4);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"begin 4198401 at 0.00", "create 4198401 at 0.00", "create 4198402 at 0.75",
                                        "destroy 4198401 at 0.75", "destroy 4198402 at 1.60", "end 4198402 at 1.60"}));
    Subtitle::ClearCallbacks();
}

// The dialog's lines may go while one plays (the dialog is unloaded, its database emptied): the
// line's record in the cache lets go of them and the run goes on.
TEST_F(DlgExchangeLinesPlayTest, ALinePlayingWhileItsDatabaseGoesLeadsNowhere) {
    AddSpokenExchange();
    const int id = Start(1);
    Frame();
    ASSERT_NE(Watch(id, "E"), nullptr);
    Handle<LanguageRes> line(String("4198401.lang"));
    HandleObjectInfo* record = line.GetObjectInfo();
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->GetObject(), mpDlg->mLangDB.GetRes(kVoiced));
    mpDlg->mLangDB.mLanguageResources.clear();
    EXPECT_EQ(record->GetObject(), nullptr);
    for (int frame = 0; frame < 8; ++frame)
        Frame();
    EXPECT_EQ(line.GetObject(), nullptr);
    mpManager->StopDlg(id, true, true);
}

// Frame by frame: the voice's lane keeps the exchange's time while the voice lasts, the speaker's
// mouth follows it, and the dialog waits on the exchange until both lines are over.
TEST_F(DlgExchangeLinesPlayTest, TheMouthFollowsTheVoiceAndTheDialogWaitsForTheLines) {
    AddSpokenExchange();
    const int id = Start(1);
    Frame();
    PlaybackController* controller = Watch(id, "E");
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(gVoicesPlayed.size(), 1u);
    const Ptr<PlaybackController> voice(gVoicesPlayed[0].second);
    // The exchange began in the dialogs' pass, after this frame's properties were written.
    Frame();
    float held = -1.0f;
    std::vector<float> mouths;
    for (int frame = 0; frame < 20 && Current(id) != nullptr; ++frame) {
        const float time = controller->GetTime();
        SCOPED_TRACE(time);
        float mouth = 0.0f;
        ASSERT_TRUE(mProps.GetObject()->GetKeyValue(Symbol("Mouth"), mouth, true));
        mouths.push_back(mouth);
        if (time < 0.6f) {
            EXPECT_TRUE(voice->IsActive());
            EXPECT_FLOAT_EQ(voice->GetTime(), time);
            EXPECT_FLOAT_EQ(mouth, time);
        } else {
            // The voice is over: its lane is off and the mouth keeps its last shape.
            EXPECT_FALSE(voice->IsActive());
            EXPECT_FLOAT_EQ(mouth, 0.5f);
        }
        held = time;
        Frame();
    }
    EXPECT_EQ(Current(id), nullptr);
    // Held for the voice (0.6 s) and the text line (1 s).
    EXPECT_FLOAT_EQ(held, 1.6f);
    EXPECT_EQ(Kills(), (std::vector<std::string>{"killed E"}));
    EXPECT_TRUE(voice->TestFlags(kKilled));
    EXPECT_GT(std::count_if(mouths.begin(), mouths.end(), [](float m) { return m > 0.0f; }), 1);
    Frames(2);
    EXPECT_EQ(mpManager->GetInstanceCount(), 0);
}
