// Lines authored in a chore at their own times: each shows, speaks and moves its speaker's mouth
// while its block plays, and lines of a sequence begin and end it once.
#include "animation/AnimatedValueInterface.h"
#include "animation/Animation.h"
#include "animation/AnimationMixer.h"
#include "animation/ComputedValue.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "core/Periodic.h"
#include "language/LanguageHooks.h"
#include "language/LanguageResource.h"
#include "language/Subtitle.h"
#include "meta/MetaClassDescription_Typed.h"
#include "playback/PlaybackConstants.h"
#include "playback/PlaybackController.h"
#include "playback/PlaybackHooks.h"
#include "propertyset/PropertySet.h"
#include "propertyset/PropertySetHooks.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"
#include "scene/Agent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr float kLineStep = 1.0f / 30.0f;

class LineMouthValue : public AnimatedValueInterface<float> {
public:
    LineMouthValue() { mName = Symbol("Mouth"); }
    void ComputeValue(void* result, float, float) override {
        auto* record = static_cast<ComputedValue<float>*>(result);
        record->mValue = 1.0f;
        record->mContribution = 1.0f;
    }
};

// "<list> <line id>" at the chore time of the call.
struct LineCall {
    std::string mWhat;
    float mTime;
};
std::vector<LineCall> gLineCalls;
float gLineNow = 0.0f;
std::vector<std::pair<std::string, PlaybackController*>> gLineVoices;

class LineCallRecorder : public FunctionBase {
public:
    explicit LineCallRecorder(std::string list) : mList(std::move(list)) {}
    bool Equals(const FunctionBase& other) const override {
        const auto* same = dynamic_cast<const LineCallRecorder*>(&other);
        return same != nullptr && same->mList == mList;
    }
    void Call1(const void* value, MetaClassDescription*) override {
        const int id = *static_cast<const int*>(value);
        const Subtitle* subtitle = Subtitle::FindByID(id);
        const int line = subtitle != nullptr && subtitle->mhLanguageResource.GetObject() != nullptr
                             ? subtitle->mhLanguageResource.GetObject()->mId
                             : -1;
        gLineCalls.push_back({mList + " " + std::to_string(line), gLineNow});
    }

private:
    std::string mList;
};

class ChoreLinesTest : public testing::Test {
protected:
    ChoreLinesTest() : mSavedHooks(GetLanguageHooks()) {
        RegisterPlaybackTypes();
        RegisterMixerCreator<float>();
        InstallPropertySetHooks();
        GetMetaClassDescription<PropertySet>();
        GetMetaClassDescription<Chore>();
        GetMetaClassDescription<ChoreInst>();
        GetMetaClassDescription<Animation>();
        GetMetaClassDescription<LanguageResource>();
        GetMetaClassDescription<Subtitle>();
        GetMetaClassDescription<InstanceID>();
        Chore::SetDefaultAgentRemap(Map<String, String>());
        LanguageHooks hooks = mSavedHooks;
        hooks.mpPlayVoice = [](const Handle<SoundData>& voice, PlaybackController* controller) {
            gLineVoices.emplace_back(voice.GetObjectName().c_str(), controller);
            return true;
        };
        SetLanguageHooks(hooks);
        gLineCalls.clear();
        gLineVoices.clear();
        gLineNow = 0.0f;
        Subtitle::ClearCallbacks();
        Subtitle::ResetSequences();
        Subtitle::GetCreateCallbacks().Add(new LineCallRecorder("create"));
        Subtitle::GetDestroyCallbacks().Add(new LineCallRecorder("destroy"));
        Subtitle::GetBeginSequenceCallbacks().Add(new LineCallRecorder("begin"));
        Subtitle::GetEndSequenceCallbacks().Add(new LineCallRecorder("end"));
        mGuard = Agent::CreateAgent(String("Guard"), nullptr);
        mMaid = Agent::CreateAgent(String("Maid"), nullptr);
    }
    ~ChoreLinesTest() override {
        if (mpController && !mpController->TestFlags(PlaybackFlags::kKilled))
            mpController->Kill();
        mpController = nullptr;
        PlaybackController::DeleteUnreferenced();
        while (Agent* agent = Agent::AllAgents().GetHead()) {
            Ptr<Agent> pointer(agent);
            Agent::DeleteAgent(pointer);
        }
        Subtitle::ClearCallbacks();
        Subtitle::ResetSequences();
        SetLanguageHooks(mSavedHooks);
        mpCache.reset();
        HandleObjectInfo::DeleteDeadRecords();
    }

    // A line of the older system in the cache, with its lip sync "<id>.anm" and voice "<id>.wav".
    Handle<LanguageResource> CacheLine(int id, const char* speaker, const char* text) {
        auto record = std::make_unique<LanguageResource>();
        record->SetId(id);
        record->SetPrefix(String(speaker));
        record->SetText(String(text));
        const std::string name = std::to_string(id);
        Handle<LanguageResource> handle =
            mpCache->AddCachedObject<LanguageResource>(String((name + ".langres").c_str()), record.get());
        mRecords.push_back(std::move(record));
        auto* animation = static_cast<Animation*>(GetMetaClassDescription<Animation>()->New());
        animation->AddValue(new LineMouthValue());
        mpCache->AddCachedObject<Animation>(String((name + ".anm").c_str()), animation);
        mpCache->AddCachedObject<SoundData>(String((name + ".wav").c_str()),
                                            static_cast<SoundData*>(MetaClassDescription_Typed<SoundData>::New()));
        return handle;
    }

    // The line as a resource of the chore played by agentName in one block.
    static void AddLine(Chore& chore, const Handle<LanguageResource>& line, const char* agentName, float start,
                        float end, std::uint32_t flags = 0) {
        ChoreResource* resource = chore.AddResource();
        resource->mResName = line.GetObjectName();
        resource->mhObject = line;
        resource->mFlags.mFlags = flags;
        resource->mBlocks.AppendElement(ChoreResource::Block{start, end, false, 1.0f});
        ChoreAgent* agent = nullptr;
        for (const Ptr<ChoreAgent>& candidate : chore.mAgents) {
            if (candidate && candidate->mAgentName == agentName)
                agent = candidate.Get();
        }
        if (agent == nullptr) {
            agent = chore.AddAgent();
            agent->mAgentName = agentName;
        }
        agent->mResources.AppendElement(chore.GetNumResources() - 1);
    }

    // The cut scene: the guard from 0 to 1 s, the maid from 2 to 3 s opening a sequence that the
    // guard's reply from 3 to 4 s closes.
    void BuildCutScene() {
        mChore.mName = "cutscene.chore";
        AddLine(mChore, CacheLine(11, "GUARD", "Halt!"), "Guard", 0.0f, 1.0f);
        AddLine(mChore, CacheLine(12, "MAID", "It is only me."), "Maid", 2.0f, 3.0f, ChoreResource::kBeginsSequence);
        AddLine(mChore, CacheLine(13, "GUARD", "Pass, then."), "Guard", 3.0f, 4.0f, ChoreResource::kEndsSequence);
        mChore.SetLength(-1.0f);
        mpController = new PlaybackController();
        mpInstance = mChore.CreateInstance(100, nullptr, mpController.Get());
    }

    // One engine frame: the controllers advance, the chores follow, the subtitles look.
    void Frame(float step) {
        PlaybackController::UpdateAll(step, step);
        ChoreInst::UpdateAll();
        gLineNow = mpController->GetTime();
        for (Periodic* periodic = Periodic::GetHead(); periodic != nullptr;) {
            Periodic* next = Periodic::GetNext(periodic);
            periodic->PeriodicCall();
            periodic = next;
        }
    }
    void RunUntil(float time) {
        while (mpController->GetTime() + kLineStep * 0.5f < time && !mpController->TestFlags(PlaybackFlags::kKilled))
            Frame(kLineStep);
    }

    // The lines whose subtitle shows now (its controller contributes).
    static std::set<int> ShownLines() {
        std::set<int> lines;
        for (Subtitle* s = Subtitle::GetFirstSubtitle(); s != nullptr; s = Subtitle::GetNextSubtitle(s)) {
            if (s->mpController && s->mpController->GetEffectiveContribution() > 0.0f &&
                s->mhLanguageResource.GetObject() != nullptr)
                lines.insert(s->mhLanguageResource.GetObject()->mId);
        }
        return lines;
    }

    LanguageHooks mSavedHooks;
    std::unique_ptr<ObjCacheMgr> mpCache = std::make_unique<ObjCacheMgr>();
    std::vector<std::unique_ptr<LanguageResource>> mRecords;
    Ptr<Agent> mGuard;
    Ptr<Agent> mMaid;
    Chore mChore;
    Ptr<PlaybackController> mpController;
    ChoreInst* mpInstance = nullptr;
};

} // namespace

TEST_F(ChoreLinesTest, EachLineShowsSpeaksAndMovesTheMouthOnlyWhileItsBlockPlays) {
    BuildCutScene();
    ASSERT_NE(mpInstance, nullptr);
    ASSERT_EQ(mpInstance->GetLaneCount(), 3);
    // Every line speaks on its own lane (the agents' lines are built agent by agent); each
    // speaker's mouth has one mixer holding its lines.
    ASSERT_EQ(gLineVoices.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const std::string voice = std::to_string(11 + i) + ".wav";
        SCOPED_TRACE(voice);
        const auto played = std::find_if(gLineVoices.begin(), gLineVoices.end(),
                                         [&](const auto& entry) { return entry.first == voice; });
        ASSERT_NE(played, gLineVoices.end());
        EXPECT_EQ(played->second, mpInstance->GetLane(i));
    }
    const Ptr<ChoreAgentInst> guard = mpInstance->FindAgentInst(mGuard.Get());
    ASSERT_TRUE(guard);
    ASSERT_EQ(guard->mValues.GetSize(), 1);
    const auto* mouth = dynamic_cast<const AnimationMixerBase*>(guard->mValues[0].Get());
    ASSERT_NE(mouth, nullptr);
    EXPECT_EQ(mouth->GetActiveValues().GetCount() + mouth->GetInactiveValues().GetCount(), 2);

    mpController->Play();
    Frame(0.0f); // the pass after Play only clears the start mark
    struct Expected {
        float mTime;
        std::set<int> mShown;
        bool mSequence;
    };
    for (const Expected& expected : {Expected{0.5f, {11}, false}, Expected{1.5f, {}, false}, Expected{2.5f, {12}, true},
                                     Expected{3.5f, {13}, true}}) {
        SCOPED_TRACE(expected.mTime);
        RunUntil(expected.mTime);
        EXPECT_EQ(ShownLines(), expected.mShown);
        EXPECT_EQ(Subtitle::IsSequenceActive("cutscene.chore"), expected.mSequence);
        // What plays a line (its voice, its lip sync in the mixers) follows the same lane: active
        // with full weight in its block, silent outside.
        for (int i = 0; i < 3; ++i) {
            const PlaybackController* lane = mpInstance->GetLane(i);
            const bool playing = expected.mShown.count(11 + i) != 0;
            EXPECT_EQ(lane->IsActive(), playing) << "line " << 11 + i;
            EXPECT_EQ(lane->GetActiveWeight(), playing ? 1.0f : 0.0f) << "line " << 11 + i;
        }
    }
    RunUntil(5.0f);
    EXPECT_TRUE(mpController->TestFlags(PlaybackFlags::kKilled));

    // Each callback once, within a frame of its block's edge (lines meeting at 3 s may trade
    // places within that frame).
    const std::map<std::string, float> expected = {{"create 11", 0.0f},  {"destroy 11", 1.0f}, {"begin 12", 2.0f},
                                                   {"create 12", 2.0f},  {"destroy 12", 3.0f}, {"create 13", 3.0f},
                                                   {"destroy 13", 4.0f}, {"end 13", 4.0f}};
    std::map<std::string, float> fired;
    for (const LineCall& call : gLineCalls)
        EXPECT_TRUE(fired.emplace(call.mWhat, call.mTime).second) << call.mWhat << " twice";
    ASSERT_EQ(fired.size(), expected.size());
    for (const auto& [what, time] : expected) {
        SCOPED_TRACE(what);
        ASSERT_EQ(fired.count(what), 1u);
        EXPECT_LE(std::fabs(fired[what] - time), kLineStep + 1e-4f) << fired[what];
    }
    EXPECT_EQ(gLineCalls.front().mWhat, "create 11");
    EXPECT_EQ(gLineCalls.back().mWhat, "end 13");
}

// Skipping a line of a chore skips to the next line, not to the end of the scene.
TEST_F(ChoreLinesTest, AdvancingTheShownLineMovesTheChoreToTheLinesEnd) {
    BuildCutScene();
    ASSERT_NE(mpInstance, nullptr);
    mpController->Play();
    Frame(0.0f);
    RunUntil(2.5f);
    ASSERT_EQ(ShownLines(), std::set<int>{12});
    Subtitle::AdvanceActive();
    Frame(0.0f);
    EXPECT_NEAR(mpController->GetTime(), 3.0f, 1e-4f);
    Frame(kLineStep);
    EXPECT_EQ(ShownLines(), std::set<int>{13});
}
