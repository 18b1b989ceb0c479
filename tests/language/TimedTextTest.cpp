// Timed text: lines played one after another on one controller, timed by their visible text or
// their voice, action actors skipped, the dialog instance told when the exchange is over; the
// chore mode; and the dialog text interface that owns the texts.
#include "language/TimedText.h"
#include "chore/Chore.h"
#include "chore/ChoreAgent.h"
#include "chore/ChoreResource.h"
#include "language/DialogUI.h"
#include "language/LanguageDatabase.h"
#include "language/LanguageHooks.h"
#include "language/LanguageResource.h"
#include "language/Subtitle.h"
#include "media/SoundData.h"
#include "meta/MetaClassDescription_Typed.h"
#include "playback/PlaybackConstants.h"
#include "playback/PlaybackController.h"
#include "playback/PlaybackHooks.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/ConsoleRecorder.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<int> gFinished;
std::vector<std::string> gVoices;
float gTimedTextVoiceLength = 0.0f;

class TimedTextTest : public testing::Test {
protected:
    TimedTextTest() : mSavedHooks(GetLanguageHooks()) {
        RegisterPlaybackTypes();
        GetMetaClassDescription<Chore>();
        GetMetaClassDescription<Subtitle>();
        GetMetaClassDescription<InstanceID>();
        GetMetaClassDescription<LanguageResource>();
        LanguageHooks hooks = mSavedHooks;
        hooks.mpIsActionActor = [](const String& actor) { return actor == "Door"; };
        hooks.mpExchangeFinished = [](int id) { gFinished.push_back(id); };
        hooks.mpPlayVoice = [](const Handle<SoundData>& voice, PlaybackController*) {
            gVoices.push_back(voice.GetObjectName().c_str());
            return true;
        };
        hooks.mpGetVoiceLength = [](const Handle<SoundData>&) { return gTimedTextVoiceLength; };
        SetLanguageHooks(hooks);
        gFinished.clear();
        gVoices.clear();
        gTimedTextVoiceLength = 0.0f;
        TimedText::ResetMode();
    }
    ~TimedTextTest() override {
        DialogUI::Get().Reset();
        mTexts.clear();
        TimedText::ResetMode();
        PlaybackController::KillAll();
        SetLanguageHooks(mSavedHooks);
        mpCache.reset();
        HandleObjectInfo::DeleteDeadRecords();
    }

    // A line record spoken by actor (kept by the fixture) on the exchange.
    void AddLine(TimedTextExchange& exchange, const char* actor, const char* text) {
        LanguageResource& line = mLines.emplace_back();
        line.SetId(static_cast<int>(mLines.size()));
        line.SetPrefix(actor);
        line.SetText(text);
        exchange.mLines.push_back({String(actor), &line});
    }
    TimedText& Make(int instance, const TimedTextExchange* exchange) {
        mTexts.push_back(std::make_unique<TimedText>(instance, exchange));
        return *mTexts.back();
    }
    // The line in play ends as the engine ends it: its controller is killed.
    static void EndLine(TimedText& text) { text.GetLineController()->Kill(); }

    LanguageHooks mSavedHooks;
    ConsoleRecorder mConsole;
    std::unique_ptr<ObjCacheMgr> mpCache = std::make_unique<ObjCacheMgr>();
    std::deque<LanguageResource> mLines;
    std::vector<std::unique_ptr<TimedText>> mTexts;
};

TEST_F(TimedTextTest, ALineLastsItsVisibleTextTimesTheLetterTimeButAtLeastTheMinimum) {
    const struct {
        const char* mpText;
        float mSeconds;
    } kCases[] = {
        {"0123456789012345678901234567890123456789", 3.0f}, // 40 x 0.075
        {"0123456789", 1.0f},                               // 0.75 is below the minimum
        {"[angry] {s 5} 0123456789012345678901234567890123456789", 3.0f},
        {"[stage direction only]", 1.0f},
        {"", 1.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mpText);
        TimedTextExchange exchange;
        AddLine(exchange, "Guard", c.mpText);
        TimedText& text = Make(1, &exchange);
        text.PeriodicCall();
        ASSERT_NE(text.GetLineController(), nullptr);
        EXPECT_FLOAT_EQ(text.GetLineController()->GetLength(), c.mSeconds);
        EXPECT_TRUE(text.GetLineController()->TestFlags(PlaybackFlags::kPlaying));
        EXPECT_FALSE(text.IsDone());
    }
}

TEST_F(TimedTextTest, AVoicedLineLastsExactlyItsVoiceEvenBelowTheMinimum) {
    auto* sound = static_cast<SoundData*>(MetaClassDescription_Typed<SoundData>::New());
    mpCache->AddCachedObject<SoundData>(String("hello.wav"), sound);
    TimedTextExchange exchange;
    AddLine(exchange, "Guard", "0123456789012345678901234567890123456789");
    mLines.back().SetVoiceData(Handle<SoundData>(String("hello.wav")));
    gTimedTextVoiceLength = 0.4f;
    TimedText& text = Make(1, &exchange);
    text.PeriodicCall();
    EXPECT_FLOAT_EQ(text.GetLineController()->GetLength(), 0.4f);
    EXPECT_TRUE(text.GetLineController()->TestFlags(PlaybackFlags::kVoice));
    EXPECT_EQ(gVoices, std::vector<std::string>{"hello.wav"});
}

TEST_F(TimedTextTest, LinesPlayInTurnWithSequenceFlagsCountedOverTheQueuedLinesOnly) {
    TimedTextExchange exchange;
    AddLine(exchange, "Door", "creak");            // action actor: skipped
    AddLine(exchange, "Guard", "[sighs]");         // queued 0, no visible text
    AddLine(exchange, "Guard", "Halt!");           // queued 1: first text line
    AddLine(exchange, "Door", "slam");             // skipped
    AddLine(exchange, "Guard", "Who goes there?"); // queued 2: last text line
    AddLine(exchange, "Guard", "{s 2}");           // queued 3
    TimedText& text = Make(4, &exchange);
    EXPECT_EQ(text.GetLineCount(), 4);
    EXPECT_EQ(text.GetFirstTextLine(), 1);
    EXPECT_EQ(text.GetLastTextLine(), 2);
    EXPECT_EQ(text.GetLineController()->GetObjData<InstanceID>(Symbol("dialog_instance"), false)->mID, 4);

    const std::uint32_t kFlags[] = {0, Subtitle::kBeginsSequence, Subtitle::kEndsSequence, 0};
    for (std::uint32_t flags : kFlags) {
        SCOPED_TRACE(flags);
        text.PeriodicCall();
        ASSERT_NE(text.GetSubtitle(), nullptr);
        EXPECT_EQ(text.GetSubtitle()->mFlags, flags);
        EXPECT_EQ(text.GetSubtitle()->mpController.Get(), text.GetLineController());
        text.PeriodicCall(); // nothing happens while the line plays
        EXPECT_TRUE(gFinished.empty());
        EndLine(text);
    }
    text.PeriodicCall();
    EXPECT_TRUE(text.IsDone());
    EXPECT_EQ(gFinished, std::vector<int>{4});
}

TEST_F(TimedTextTest, OneLineWithTextIsBothFirstAndLast) {
    TimedTextExchange exchange;
    AddLine(exchange, "Guard", "Halt!");
    TimedText& text = Make(1, &exchange);
    text.PeriodicCall();
    EXPECT_EQ(text.GetSubtitle()->mFlags, Subtitle::kBeginsSequence | Subtitle::kEndsSequence);
}

TEST_F(TimedTextTest, AnExchangeOfActionActorsOnlyFinishesOnTheFirstPeriodicCall) {
    TimedTextExchange exchange;
    AddLine(exchange, "Door", "creak");
    AddLine(exchange, "Door", "slam");
    TimedText& text = Make(9, &exchange);
    EXPECT_EQ(text.GetLineCount(), 0);
    EXPECT_EQ(text.GetFirstTextLine(), -1);
    EXPECT_FALSE(text.IsDone());
    text.PeriodicCall();
    EXPECT_TRUE(text.IsDone());
    EXPECT_EQ(gFinished, std::vector<int>{9});
    text.PeriodicCall(); // told once
    EXPECT_EQ(gFinished, std::vector<int>{9});
}

TEST_F(TimedTextTest, StoppingDropsTheLinesNotStartedAndTheNextAdvanceFinishes) {
    TimedTextExchange exchange;
    AddLine(exchange, "Guard", "one");
    AddLine(exchange, "Guard", "two");
    AddLine(exchange, "Guard", "three");
    TimedText& text = Make(2, &exchange);
    text.PeriodicCall();
    text.Stop();
    EXPECT_EQ(text.GetRemainingLineCount(), 0);
    EndLine(text);
    text.PeriodicCall();
    EXPECT_TRUE(text.IsDone());
    EXPECT_EQ(gFinished, std::vector<int>{2});
}

// The records live in the game language database, which a script or a save load may release
// while the exchange plays: the lines still to come keep what they need.
TEST_F(TimedTextTest, LinesQueuedFromADatabaseReleasedWhileTheFirstPlaysStillPlay) {
    auto* sound = static_cast<SoundData*>(MetaClassDescription_Typed<SoundData>::New());
    mpCache->AddCachedObject<SoundData>(String("two.wav"), sound);
    auto database = std::make_unique<LanguageDatabase>();
    TimedTextExchange exchange;
    for (int id : {1, 2}) {
        LanguageResource& line = database->mLanguageResources[id];
        line.SetId(id);
        line.SetPrefix("Guard");
        line.SetText(id == 1 ? "Halt!" : "0123456789012345678901234567890123456789");
        exchange.mLines.push_back({String("Guard"), &line});
    }
    database->mLanguageResources[2].SetVoiceData(Handle<SoundData>(String("two.wav")));
    TimedText& text = Make(3, &exchange);
    text.PeriodicCall();
    database.reset();

    EndLine(text);
    text.PeriodicCall();
    EXPECT_FLOAT_EQ(text.GetLineController()->GetLength(), 3.0f); // the voice's length is unknown here
    EXPECT_EQ(gVoices, std::vector<std::string>{"two.wav"});
    EndLine(text);
    text.PeriodicCall();
    EXPECT_TRUE(text.IsDone());
    EXPECT_EQ(gFinished, std::vector<int>{3});
}

TEST_F(TimedTextTest, ChoreModePlaysAGeneratedChoreAndFinishesWhenItsControllerIsKilled) {
    TimedText::UseCreateChores();
    TimedTextExchange exchange;
    AddLine(exchange, "Guard", "Halt!");
    TimedText& text = Make(6, &exchange);
    PlaybackController* controller = text.GetChoreController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(text.GetLineController(), nullptr);
    EXPECT_TRUE(controller->TestFlags(PlaybackFlags::kGeneratedLineChore));
    EXPECT_TRUE(controller->TestFlags(PlaybackFlags::kPlaying));
    Chore* chore = controller->GetObjData<Chore>(Symbol(TimedText::kChoreDataName), false);
    ASSERT_NE(chore, nullptr);
    ASSERT_NE(chore->GetObjectInfo(), nullptr);
    EXPECT_EQ(chore->GetObjectInfo()->GetObject(), chore);
    EXPECT_EQ(chore->mLength, 1.0f); // the one line's minimum
    text.PeriodicCall();
    EXPECT_TRUE(gFinished.empty());
    controller->Kill();
    text.PeriodicCall();
    EXPECT_TRUE(text.IsDone());
    EXPECT_EQ(gFinished, std::vector<int>{6});
}

// The generated chore plays the lines as chores play lines: a lane per line on its speaker, one
// after another, each as long as the line would last in text mode.
TEST_F(TimedTextTest, TheGeneratedChoreHasALaneForEachLineInTurnOnItsSpeaker) {
    auto* sound = static_cast<SoundData*>(MetaClassDescription_Typed<SoundData>::New());
    mpCache->AddCachedObject<SoundData>(String("hello.wav"), sound);
    gTimedTextVoiceLength = 0.4f;
    TimedTextExchange exchange;
    AddLine(exchange, "Guard", "Halt!");
    mLines.back().SetVoiceData(Handle<SoundData>(String("hello.wav")));
    AddLine(exchange, "Door", "slam");
    exchange.mLines.push_back({String("Guard"), nullptr});
    AddLine(exchange, "Cat", "[purrs] Who goes there?");
    AddLine(exchange, "guard", "0123456789012345678901234567890123456789");
    const Handle<Chore> handle = TimedText::MakeExchangeChore(&exchange);
    Chore* chore = handle.GetObject();
    ASSERT_NE(chore, nullptr);

    const struct {
        const char* mName;
        float mStart;
        float mEnd;
    } lanes[] = {{"1.langres", 0.0f, 0.4f}, {"3.langres", 0.4f, 1.525f}, {"4.langres", 1.525f, 4.525f}};
    ASSERT_EQ(chore->GetNumResources(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(lanes[i].mName);
        const ChoreResource& lane = *chore->mResources[i];
        EXPECT_EQ(lane.mhObject.GetObjectName(), lanes[i].mName);
        EXPECT_EQ(lane.mhObject.GetTypeDescription(), GetMetaClassDescription<LanguageResource>());
        ASSERT_EQ(lane.mBlocks.GetSize(), 1);
        EXPECT_FLOAT_EQ(lane.mBlocks[0].mStartTime, lanes[i].mStart);
        EXPECT_FLOAT_EQ(lane.mBlocks[0].mEndTime, lanes[i].mEnd);
    }
    EXPECT_FLOAT_EQ(chore->mLength, 4.525f);
    ASSERT_EQ(chore->GetNumAgents(), 2);
    EXPECT_EQ(chore->mAgents[0]->mAgentName, "Guard");
    EXPECT_EQ(chore->mAgents[0]->mResources.GetSize(), 2); // the guard's lines, whatever the case
    EXPECT_EQ(chore->mAgents[1]->mAgentName, "Cat");
    EXPECT_EQ(chore->mAgents[1]->mResources.GetSize(), 1);
}

TEST_F(TimedTextTest, ChoreModeWithoutAChoreFinishesAtOnceInsteadOfWaitingForEver) {
    TimedText::UseCreateChores();
    EXPECT_FALSE(TimedText::MakeExchangeChore(nullptr).GetObjectInfo() != nullptr);
    TimedText& text = Make(8, nullptr);
    EXPECT_TRUE(text.IsDone());
    EXPECT_EQ(text.GetChoreController(), nullptr);
    EXPECT_EQ(gFinished, std::vector<int>{8});
}

class DialogUITimedTextTest : public TimedTextTest {
protected:
    TimedText* Add(int instance) {
        mExchanges.emplace_back();
        AddLine(mExchanges.back(), "Guard", "one");
        AddLine(mExchanges.back(), "Guard", "two");
        TimedText* text = DialogUI::Get().AddTimedText(instance, &mExchanges.back());
        text->PeriodicCall();
        return text;
    }

    std::deque<TimedTextExchange> mExchanges;
};

TEST_F(DialogUITimedTextTest, StopTimedTextsStopsEveryTextOfTheInstanceAndNoOther) {
    DialogUI& ui = DialogUI::Get();
    TimedText* first = Add(5);
    TimedText* other = Add(6);
    TimedText* second = Add(5);
    EXPECT_EQ(ui.FindTimedText(5), first);
    EXPECT_EQ(ui.FindTimedText(6), other);
    EXPECT_EQ(ui.FindTimedText(7), nullptr);
    ui.StopTimedTexts(5);
    ui.StopTimedTexts(7); // no text has it: nothing happens
    for (TimedText* text : {first, second}) {
        EXPECT_EQ(text->GetRemainingLineCount(), 0);
        // The subtitle moves its line to the end at its next periodic call.
        ASSERT_NE(text->GetSubtitle(), nullptr);
        EXPECT_TRUE(text->GetSubtitle()->mbAdvanceToEnd);
        text->GetSubtitle()->PeriodicCall();
        EXPECT_FLOAT_EQ(text->GetLineController()->GetTime(), text->GetLineController()->GetLength());
    }
    EXPECT_EQ(other->GetRemainingLineCount(), 1);
    EXPECT_EQ(other->GetLineController()->GetTime(), 0.0f);
}

TEST_F(DialogUITimedTextTest, FinishedTextsAreDeletedOnTheNextPeriodicCallOfTheInterface) {
    DialogUI& ui = DialogUI::Get();
    TimedText* first = Add(1);
    TimedText* second = Add(2);
    TimedText* third = Add(3);
    TimedText* fourth = Add(4);
    for (TimedText* text : {second, third}) {
        text->Stop();
        EndLine(*text);
    }
    ui.PeriodicCall();
    EXPECT_EQ(ui.GetTimedTextCount(), 4);
    second->PeriodicCall();
    third->PeriodicCall();
    EXPECT_TRUE(second->IsDone());
    EXPECT_TRUE(third->IsDone());
    EXPECT_EQ(ui.GetTimedTextCount(), 4); // still there until the interface's own call
    // Two neighbours: the walk goes on at the same index after a removal.
    ui.PeriodicCall();
    ASSERT_EQ(ui.GetTimedTextCount(), 2);
    EXPECT_EQ(ui.GetTimedText(0), first);
    EXPECT_EQ(ui.GetTimedText(1), fourth);
    ui.Reset();
    EXPECT_EQ(ui.GetTimedTextCount(), 0);
}

} // namespace
