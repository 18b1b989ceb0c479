// A shown line: its visibility edges and the callbacks they fire, sequences, hidden lines, the
// advance to the end of a line, ids, and the kill of its controller.
#include "language/Subtitle.h"

#include "containers/ContainersHooks.h"
#include "language/LanguageHooks.h"
#include "language/RenderObject_Text.h"
#include "meta/MetaHooks.h"
#include "playback/PlaybackConstants.h"
#include "playback/PlaybackHooks.h"
#include "resources/ObjCacheMgr.h"
#include "scene/Agent.h"
#include "testsupport/ConsoleRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records "<list> <id>" for each call.
class IdRecorder : public FunctionBase {
public:
    IdRecorder(std::vector<std::string>* calls, std::string list) : mpCalls(calls), mList(std::move(list)) {}
    bool Equals(const FunctionBase& other) const override {
        const auto* same = dynamic_cast<const IdRecorder*>(&other);
        return same != nullptr && same->mList == mList;
    }
    void Call1(const void* value, MetaClassDescription*) override {
        mpCalls->push_back(mList + " " + std::to_string(*static_cast<const int*>(value)));
    }

private:
    std::vector<std::string>* mpCalls;
    std::string mList;
};

class SubtitleTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterMetaTypes();
        RegisterContainersTypes();
        RegisterPlaybackTypes();
        RegisterLanguageTypes();
        Subtitle::ClearCallbacks();
        Subtitle::ResetSequences();
        Subtitle::GetCreateCallbacks().Add(new IdRecorder(&mCalls, "create"));
        Subtitle::GetDestroyCallbacks().Add(new IdRecorder(&mCalls, "destroy"));
        Subtitle::GetBeginSequenceCallbacks().Add(new IdRecorder(&mCalls, "begin"));
        Subtitle::GetEndSequenceCallbacks().Add(new IdRecorder(&mCalls, "end"));
    }
    void TearDown() override {
        mSubtitles.clear();
        for (auto& controller : mControllers)
            controller->Kill();
        mControllers.clear();
        PlaybackController::DeleteUnreferenced();
        Subtitle::ClearCallbacks();
        Subtitle::ResetSequences();
    }

    // A record of the older system in the cache under "<id>.langres".
    Handle<LanguageResource> Line(int id, const char* text, std::uint32_t flags = 0) {
        auto record = std::make_unique<LanguageResource>();
        record->mText = text;
        record->mFlags = Flags(flags);
        const std::string name = std::to_string(id) + ".langres";
        Handle<LanguageResource> handle = mpCache->AddCachedObject<LanguageResource>(name.c_str(), record.get());
        mRecords.push_back(std::move(record));
        return handle;
    }
    PlaybackController* Controller(float length = 4.0f, float time = 0.0f) {
        mControllers.emplace_back(new PlaybackController());
        PlaybackController* controller = mControllers.back().Get();
        controller->SetLength(length);
        controller->SetTime(time);
        return controller;
    }
    Subtitle* Shown(PlaybackController* controller, const Handle<LanguageResource>& line, std::uint32_t flags = 0,
                    const char* sequence = "") {
        mSubtitles.push_back(std::make_unique<Subtitle>());
        Subtitle* subtitle = mSubtitles.back().get();
        subtitle->mFlags = flags;
        subtitle->mSequenceName = sequence;
        subtitle->Display(controller, line);
        return subtitle;
    }
    std::string Id(const char* list, const Subtitle* subtitle) const {
        return std::string(list) + " " + std::to_string(subtitle->mID);
    }

    std::unique_ptr<ObjCacheMgr> mpCache = std::make_unique<ObjCacheMgr>();
    std::vector<std::unique_ptr<LanguageResource>> mRecords;
    std::vector<Ptr<PlaybackController>> mControllers;
    std::vector<std::unique_ptr<Subtitle>> mSubtitles;
    std::vector<std::string> mCalls;
};

} // namespace

TEST_F(SubtitleTest, VisibilityEdgesFireCreateOnceAndDestroyOnce) {
    PlaybackController* shown = Controller();
    PlaybackController* silent = Controller();
    silent->SetContribution(0.0f);
    Subtitle* line = Shown(shown, Line(1, "Hello"));
    Subtitle* neverSeen = Shown(silent, Line(2, "Unseen"));

    line->PeriodicCall();
    neverSeen->PeriodicCall();
    line->PeriodicCall();
    EXPECT_EQ(mCalls, (std::vector<std::string>{Id("create", line)}));

    shown->SetContribution(0.0f);
    line->PeriodicCall();
    line->PeriodicCall();
    neverSeen->PeriodicCall();
    EXPECT_EQ(mCalls, (std::vector<std::string>{Id("create", line), Id("destroy", line)}));
}

// The kill list runs the subtitle's own callback, which unlinks and deletes itself: the list
// keeps it until the call is over.
TEST_F(SubtitleTest, KillingTheControllerEndsTheDisplayOnceWithoutFreeingTheRunningCallback) {
    PlaybackController* controller = Controller();
    Subtitle* line = Shown(controller, Line(1, "Hello"));
    line->PeriodicCall();
    ASSERT_EQ(controller->mKillCallbacks.GetCount(), 1);

    controller->Kill();
    EXPECT_EQ(line->GetController().Get(), nullptr);
    EXPECT_EQ(controller->mKillCallbacks.GetCount(), 0);
    line->PeriodicCall();
    EXPECT_EQ(mCalls, (std::vector<std::string>{Id("create", line), Id("destroy", line)}));
}

TEST_F(SubtitleTest, DisplayingAgainEndsTheFirstDisplayAndRecordsTheDialogInstance) {
    PlaybackController* first = Controller();
    PlaybackController* second = Controller();
    auto* instance = static_cast<InstanceID*>(GetMetaClassDescription<InstanceID>()->New());
    instance->mID = 31;
    second->AddObjData(instance, Symbol("dialog_instance"));
    Subtitle* line = Shown(first, Line(1, "Hello"));
    EXPECT_EQ(line->mDlgInstanceID, -1);
    line->PeriodicCall();
    line->Display(second, Line(2, "Again"));
    EXPECT_EQ(first->mKillCallbacks.GetCount(), 0);
    EXPECT_EQ(second->mKillCallbacks.GetCount(), 1);
    EXPECT_EQ(line->mDlgInstanceID, 31);
    EXPECT_EQ(line->mhLanguageResource.GetObjectName(), "2.langres");
    EXPECT_EQ(Subtitle::FindActiveByDlgInstanceID(31), line);
    EXPECT_EQ(Subtitle::FindActiveByDlgInstanceID(32), nullptr);
    line->PeriodicCall();
    EXPECT_EQ(mCalls, (std::vector<std::string>{Id("create", line), Id("destroy", line), Id("create", line)}));
}

TEST_F(SubtitleTest, OverlappingLinesOfASequenceBeginAndEndItOnce) {
    PlaybackController* a = Controller();
    PlaybackController* b = Controller();
    b->SetContribution(0.0f);
    Subtitle* opening = Shown(a, Line(1, "One"), Subtitle::kBeginsSequence, "intro");
    Subtitle* closing = Shown(b, Line(2, "Two"), Subtitle::kEndsSequence, "intro");
    opening->PeriodicCall();
    closing->PeriodicCall();
    EXPECT_TRUE(Subtitle::IsSequenceActive("intro"));
    EXPECT_FALSE(Subtitle::IsSequenceActive("INTRO"));
    b->SetContribution(1.0f);
    closing->PeriodicCall();
    a->SetContribution(0.0f);
    opening->PeriodicCall();
    b->SetContribution(0.0f);
    closing->PeriodicCall();
    EXPECT_EQ(mCalls, (std::vector<std::string>{Id("begin", opening), Id("create", opening), Id("create", closing),
                                                Id("destroy", opening), Id("destroy", closing), Id("end", closing)}));
    EXPECT_FALSE(Subtitle::IsSequenceActive("intro"));
}

TEST_F(SubtitleTest, HiddenLinesFireNothingAndStayOutOfTheSequences) {
    const struct {
        const char* mName;
        std::uint32_t mFlags;
        bool mGeneratedChore; // the root carries the flag of a chore made for lines
        bool mHidden;
    } cases[] = {
        {"Hide Subtitles", LanguageResource::eHideSubtitles, false, true},
        {"Hide Subtitles on a generated chore", LanguageResource::eHideSubtitles, true, true},
        {"Is Silent", LanguageResource::eIsSilent, false, true},
        {"Is Silent on a generated chore", LanguageResource::eIsSilent, true, false},
        {"plain", 0, false, false},
    };
    int id = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        mCalls.clear();
        PlaybackController* root = Controller();
        PlaybackController* lane = Controller();
        lane->SetParent(root);
        if (c.mGeneratedChore)
            root->SetFlags(PlaybackFlags::kGeneratedLineChore);
        Subtitle* line =
            Shown(lane, Line(++id, "Words", c.mFlags), Subtitle::kBeginsSequence | Subtitle::kEndsSequence, "scene");
        EXPECT_EQ(line->IsHidden(), c.mHidden);
        line->PeriodicCall();
        EXPECT_EQ(Subtitle::IsSequenceActive("scene"), !c.mHidden);
        line->EndDisplay();
        // begin, create, destroy, end; or nothing at all.
        EXPECT_EQ(mCalls.size(), c.mHidden ? 0u : 4u);
        EXPECT_FALSE(Subtitle::IsSequenceActive("scene"));
    }
    // Without a controller "Is Silent" always hides.
    Subtitle idle;
    idle.mhLanguageResource = Line(40, "x", LanguageResource::eIsSilent);
    EXPECT_TRUE(idle.IsHidden());
}

// A line without text, or whose record names nothing, keeps the sequences but tells scripts
// nothing.
TEST_F(SubtitleTest, LinesWithoutTextRunTheSequencesButCallNoCreateOrDestroy) {
    PlaybackController* controller = Controller();
    Subtitle* stage = Shown(controller, Line(1, "[looks away]"), Subtitle::kBeginsSequence, "s");
    EXPECT_FALSE(stage->HasText());
    stage->PeriodicCall();
    controller->SetContribution(0.0f);
    stage->PeriodicCall();
    EXPECT_EQ(mCalls, (std::vector<std::string>{Id("begin", stage)}));

    Subtitle nothing;
    EXPECT_FALSE(nothing.HasText());
    EXPECT_FALSE(nothing.IsHidden());
    EXPECT_TRUE(Subtitle::IsEnabled()); // no preferences loaded
}

TEST_F(SubtitleTest, AdvanceActivePicksTheLeastTimeLeftAndTheEarlierOnTies) {
    const struct {
        const char* mName;
        float mFirstTime;
        float mSecondTime;
        int mAdvanced; // 0 the first, 1 the second
    } cases[] = {
        {"2.0 and 0.5 left", 2.0f, 3.5f, 1},
        {"equal time left", 3.0f, 3.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        mSubtitles.clear();
        Subtitle* first = Shown(Controller(4.0f, c.mFirstTime), Line(1, "a"));
        Subtitle* second = Shown(Controller(4.0f, c.mSecondTime), Line(2, "b"));
        Subtitle* hiddenByFade = Shown(Controller(4.0f, 3.9f), Line(3, "c"));
        hiddenByFade->GetController()->SetContribution(0.0f);
        Subtitle::AdvanceActive();
        EXPECT_EQ(first->mbAdvanceToEnd, c.mAdvanced == 0);
        EXPECT_EQ(second->mbAdvanceToEnd, c.mAdvanced == 1);
        EXPECT_FALSE(hiddenByFade->mbAdvanceToEnd);
    }
}

TEST_F(SubtitleTest, AdvanceToEndMovesTheRootByTheTimeLeftAtTheNextPeriodicCall) {
    PlaybackController* root = Controller(20.0f, 10.0f);
    PlaybackController* lane = Controller(4.0f, 1.5f);
    lane->SetParent(root);
    Subtitle* line = Shown(lane, Line(1, "Hello"));
    line->AdvanceToEnd();
    EXPECT_FLOAT_EQ(root->GetTime(), 10.0f);
    line->PeriodicCall();
    EXPECT_FLOAT_EQ(root->GetTime(), 12.5f);
    EXPECT_TRUE(root->TestFlags(PlaybackFlags::kResynchronise));
    EXPECT_TRUE(lane->TestFlags(PlaybackFlags::kSubtitleAdvanced));
    EXPECT_FALSE(line->mbAdvanceToEnd);

    // Without a controller the request waits.
    Subtitle waiting;
    waiting.AdvanceToEnd();
    waiting.PeriodicCall();
    EXPECT_TRUE(waiting.mbAdvanceToEnd);
}

TEST_F(SubtitleTest, IdsSkipLiveSubtitlesAndWrapToOne) {
    Subtitle::SetIDCounter(5);
    Subtitle five;
    Subtitle six;
    ASSERT_EQ(five.mID, 5);
    ASSERT_EQ(six.mID, 6);
    Subtitle::SetIDCounter(5);
    EXPECT_EQ(Subtitle::GenerateID(), 7);
    EXPECT_EQ(Subtitle::GetIDCounter(), 8);
    EXPECT_EQ(Subtitle::FindByID(6), &six);
    EXPECT_EQ(Subtitle::FindByID(7), nullptr);

    Subtitle::SetIDCounter(INT_MAX);
    EXPECT_EQ(Subtitle::GenerateID(), INT_MAX);
    EXPECT_EQ(Subtitle::GetIDCounter(), 1);
}

TEST_F(SubtitleTest, ResetWarnsOnceAboutAnActiveSequenceAndEndAllEndsEveryDisplay) {
    PlaybackController* controller = Controller();
    Subtitle* line = Shown(controller, Line(1, "Hi"), Subtitle::kBeginsSequence, "open");
    line->PeriodicCall();
    ConsoleRecorder console;
    Subtitle::ResetSequences();
    Subtitle::ResetSequences();
    EXPECT_EQ(std::count_if(console.Lines().begin(), console.Lines().end(),
                            [](const ConsoleLine& logged) {
                                return logged.text ==
                                       "Warning, subtitle sequence description is active at time of reset";
                            }),
              1)
        << testing::PrintToString(console.Lines());
    EXPECT_FALSE(Subtitle::IsSequenceActive("open"));

    Subtitle::EndAll();
    EXPECT_EQ(line->GetController().Get(), nullptr);
    EXPECT_EQ(controller->mKillCallbacks.GetCount(), 0);
    EXPECT_EQ(mCalls, (std::vector<std::string>{Id("begin", line), Id("create", line), Id("destroy", line)}));
}

TEST_F(SubtitleTest, ABoundAgentsTextIsTimedByTheSubtitlesController) {
    PlaybackController* controller = Controller();
    Subtitle* line = Shown(controller, Line(1, "Hi"));
    RenderObject_Text text;
    text.SetPlaybackController(controller);
    EXPECT_EQ(text.GetPlaybackController(), controller);
    // Unbinding an agent never bound changes nothing.
    line->SetDisplayAgent(nullptr);
    EXPECT_EQ(line->mpDisplayAgent.Get(), nullptr);
}
