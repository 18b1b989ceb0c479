// The chore and exchange node instances: playing, crossfades between them, the exchange remap.
#include "DlgGraphSupport.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "core/FunctionBase.h"
#include "dlg/data/DlgNodeChore.h"
#include "dlg/data/DlgNodeExchange.h"
#include "dlg/data/DlgNodeExit.h"
#include "dlg/data/DlgSystem.h"
#include "dlg/runtime/DlgExecutor.h"
#include "dlg/runtime/DlgInstance.h"
#include "dlg/runtime/DlgManager.h"
#include "dlg/runtime/DlgNodeInstanceChorePlayer.h"
#include "dlg/runtime/DlgNodeInstanceExchange.h"
#include "playback/PlaybackController.h"
#include "playback/PlaybackHooks.h"
#include "scene/Agent.h"

#include <gtest/gtest.h>

#include <algorithm>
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

} // namespace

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

// Flags 0x2 of the chore asks for the default fade-in; the node decides looping and priority.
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
