#include "language/TimedText.h"

#include "app/GameEngine.h"
#include "chore/ChoreAgent.h"
#include "chore/ChoreInst.h"
#include "chore/ChoreResource.h"
#include "core/Symbol.h"
#include "language/LanguageHooks.h"
#include "language/LineText.h"
#include "language/Subtitle.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/Method1.h"
#include "playback/PlaybackConstants.h"
#include "resources/HandleObjectInfo.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint32_t kModeCreateChores = 0x1;
std::uint32_t gTimedTextMode = 0;

using TimedTextKillCallback = Method1<TimedText, PlaybackController>;

bool IsActionActor(const String& actor) {
    const auto hook = GetLanguageHooks().mpIsActionActor;
    return hook != nullptr && hook(actor);
}

String VisibleText(const LanguageResource& line) {
    String text = line.GetText();
    StripBracketedText(text);
    return text;
}

void TellExchangeFinished(int dialogInstanceId) {
    if (const auto hook = GetLanguageHooks().mpExchangeFinished)
        hook(dialogInstanceId);
}

// How long a line lasts: "Timed Text Seconds Per Letter" a byte of its visible text, at least
// "Timed Text Min Seconds"; its voice's length instead when the voice loads and its length is
// known (without a sound system it is not).
float LineDuration(const LanguageResource& line) {
    float duration = std::max(GameEngine::GetTimedTextMinSeconds(), GameEngine::GetTimedTextSecondsPerLetter() *
                                                                        static_cast<float>(VisibleText(line).size()));
    if (line.GetVoiceResource().GetObject() != nullptr) {
        const float length = line.GetVoiceLength();
        if (std::isfinite(length) && length > 0.0f)
            duration = length;
    }
    return duration;
}

// The world agent that speaks an actor's lines.
String SpeakingAgent(const String& actor) {
    const auto toAgent = GetLanguageHooks().mpActorToAgent;
    return toAgent != nullptr ? toAgent(actor) : actor;
}

// The line as a lane of the generated chore: its record on the agent that speaks it, from start
// for the line's duration, so that its subtitle, lip sync and voice play as a chore's line
// does. start moves past the line.
void AddLineLane(Chore& chore, const TimedTextExchange::Line& line, float& start) {
    const LanguageResource& record = *line.mpResource;
    const float length = LineDuration(record);
    ChoreResource* resource = chore.AddResource();
    if (resource == nullptr)
        return;
    resource->mResName = record.GetResourceName();
    resource->mResLength = length;
    resource->mhObject.SetObject(record.GetResourceName(), GetMetaClassDescription<LanguageResource>());
    ChoreResource::Block block;
    block.mStartTime = start;
    block.mEndTime = start + length;
    resource->mBlocks.AppendElement(block);
    start += length;

    const String name = SpeakingAgent(line.mActor);
    ChoreAgent* agent = nullptr;
    for (const Ptr<ChoreAgent>& candidate : chore.mAgents) {
        if (candidate && candidate->mAgentName.EqualsNoCase(name))
            agent = candidate.Get();
    }
    if (agent == nullptr && (agent = chore.AddAgent()) != nullptr)
        agent->mAgentName = name;
    if (agent != nullptr)
        agent->mResources.AppendElement(chore.GetNumResources() - 1);
}

} // namespace

void TimedText::UseCreateChores() {
    gTimedTextMode |= kModeCreateChores;
}

bool TimedText::IsChoreMode() {
    return (gTimedTextMode & kModeCreateChores) != 0;
}

void TimedText::ResetMode() {
    gTimedTextMode = 0;
}

TimedText::TimedText(int dialogInstanceId, const TimedTextExchange* exchange) : mDialogInstanceID(dialogInstanceId) {
    if (IsChoreMode())
        StartChore(exchange);
    else
        QueueLines(exchange);
}

TimedText::~TimedText() {
    if (mpLineController) {
        mpLineController->mKillCallbacks.Remove(TimedTextKillCallback(this, &TimedText::OnControllerKilled));
        mpLineController = nullptr;
    }
    GetMetaClassDescription<Subtitle>()->Delete(mpSubtitle);
    mpSubtitle = nullptr;
    mLines.clear();
    if (mpChoreController) {
        mpChoreController->mKillCallbacks.Remove(TimedTextKillCallback(this, &TimedText::OnControllerKilled));
        if (Chore* chore = mpChoreController->GetObjData<Chore>(Symbol(kChoreDataName), false)) {
            Meta::PerformOperation(chore, GetMetaClassDescription<Chore>(), nullptr, eMetaOpAddToCache, nullptr);
            // The controller owns the chore: the record must not delete it a second time.
            if (HandleObjectInfo* record = mhChore.GetObjectInfo(); record != nullptr && record->GetObject() == chore)
                record->SetObject(nullptr);
        }
    }
    mhChore.Clear();
    mpChoreController = nullptr;
}

void TimedText::StartChore(const TimedTextExchange* exchange) {
    mhChore = MakeExchangeChore(exchange);
    Chore* object = mhChore.GetObject();
    Ptr<PlaybackController> controller(object != nullptr ? new PlaybackController() : nullptr);
    if (!controller) {
        // Nothing will ever end this exchange: waiting for it would hold the dialog for good.
        TellExchangeFinished(mDialogInstanceID);
        mbDone = true;
        return;
    }
    mpChoreController = controller;
    controller->SetFlags(PlaybackFlags::kGeneratedLineChore);
    controller->SetTime(0.0f);
    controller->SetContribution(1.0f);
    controller->mKillCallbacks.Add(new TimedTextKillCallback(this, &TimedText::OnControllerKilled));
    if (controller->AddObjData<Chore>(object, Symbol(kChoreDataName)) == nullptr) {
        TellExchangeFinished(mDialogInstanceID);
        mbDone = true;
        return;
    }
    if (object->CreateInstance(kChorePriority, nullptr, controller.Get()) == nullptr) {
        TellExchangeFinished(mDialogInstanceID);
        mbDone = true;
        return;
    }
    controller->Play();
}

void TimedText::QueueLines(const TimedTextExchange* exchange) {
    mpLineController = new PlaybackController();
    if (mpLineController) {
        mpLineController->SetTime(0.0f);
        mpLineController->SetContribution(1.0f);
        mpLineController->mKillCallbacks.Add(new TimedTextKillCallback(this, &TimedText::OnControllerKilled));
        if (auto* id = static_cast<InstanceID*>(GetMetaClassDescription<InstanceID>()->New())) {
            id->mID = mDialogInstanceID;
            if (mpLineController->AddObjData(id, Symbol("dialog_instance")) == nullptr)
                GetMetaClassDescription<InstanceID>()->Delete(id);
        }
    }
    ReplaceSubtitle();
    mLines.clear();
    mFirstTextLine = -1;
    mLastTextLine = -1;
    int skipped = 0;
    const int count = exchange != nullptr ? static_cast<int>(exchange->mLines.size()) : 0;
    for (int i = 0; i < count; ++i) {
        const TimedTextExchange::Line& line = exchange->mLines[static_cast<std::size_t>(i)];
        if (IsActionActor(line.mActor)) {
            ++skipped;
            continue;
        }
        mLines.push_back(line.mpResource != nullptr ? std::make_unique<LanguageResource>(*line.mpResource) : nullptr);
        if (line.mpResource != nullptr && !VisibleText(*line.mpResource).empty()) {
            mLastTextLine = i - skipped;
            if (mFirstTextLine == -1)
                mFirstTextLine = mLastTextLine;
        }
    }
    mLineCount = static_cast<std::int32_t>(mLines.size());
    mbAdvance = true;
}

void TimedText::ReplaceSubtitle() {
    GetMetaClassDescription<Subtitle>()->Delete(mpSubtitle);
    mpSubtitle = static_cast<Subtitle*>(GetMetaClassDescription<Subtitle>()->New());
}

void TimedText::PeriodicCall() {
    if (!mbAdvance)
        return;
    if (IsChoreMode() && mpChoreController) {
        // Advance stays set; DialogUI deletes the text in its next periodic call.
        if (!mbDone) {
            mbDone = true;
            TellExchangeFinished(mDialogInstanceID);
        }
        return;
    }
    StartNextLine();
}

void TimedText::StartNextLine() {
    ReplaceSubtitle();
    if (mpLineController) {
        mpLineController->Stop();
        mpLineController->SetTime(0.0f);
    }
    const int index = mLineCount - static_cast<int>(mLines.size());
    if (mpSubtitle != nullptr) {
        if (index == mFirstTextLine)
            mpSubtitle->mFlags |= Subtitle::kBeginsSequence;
        if (index == mLastTextLine)
            mpSubtitle->mFlags |= Subtitle::kEndsSequence;
    }
    std::unique_ptr<LanguageResource> line;
    while (!line && !mLines.empty()) {
        line = std::move(mLines.front());
        mLines.pop_front();
    }
    if (!line || !mpLineController) {
        Finish();
        return;
    }
    const float duration = LineDuration(*line);
    const Handle<SoundData> voice = line->GetVoiceResource();
    if (voice.GetObject() != nullptr) {
        mpLineController->SetFlags(PlaybackFlags::kVoice);
        const auto play = GetLanguageHooks().mpPlayVoice;
        if (play == nullptr || !play(voice, mpLineController.Get()))
            ConsoleLog(ConsoleLevel::kNotice, nullptr, "No sound system: the voice \"%s\" of line %d plays silent\n",
                       voice.GetObjectName().c_str(), line->GetId());
    }
    mpLineController->SetLength(duration);
    if (mpSubtitle != nullptr)
        mpSubtitle->Display(mpLineController.Get(), Handle<LanguageResource>(line->GetResourceName()));
    mpLineController->Play();
    LanguageResource::PlayLineAnimation(*line, mpLineController.Get());
    mbAdvance = false;
}

void TimedText::Finish() {
    mbDone = true;
    mbAdvance = false;
    TellExchangeFinished(mDialogInstanceID);
}

void TimedText::Stop() {
    mLines.clear();
}

void TimedText::StopPlayback() {
    if (mpSubtitle != nullptr)
        mpSubtitle->AdvanceToEnd();
    if (IsChoreMode() && mpChoreController)
        mpChoreController->Kill();
    Stop();
}

void TimedText::OnControllerKilled(PlaybackController*) {
    mbAdvance = true;
}

Handle<Chore> TimedText::MakeExchangeChore(const TimedTextExchange* exchange) {
    if (exchange == nullptr)
        return Handle<Chore>();
    auto* chore = static_cast<Chore*>(GetMetaClassDescription<Chore>()->New());
    if (chore == nullptr)
        return Handle<Chore>();
    chore->SetLength(100.0f);
    float start = 0.0f;
    for (const TimedTextExchange::Line& line : exchange->mLines) {
        if (IsActionActor(line.mActor) || line.mpResource == nullptr)
            continue;
        AddLineLane(*chore, line, start);
    }
    // As long as its lines together, which make one subtitle sequence.
    chore->SetLength(-1.0f);
    chore->MarkSubtitleSequence();
    const Ptr<HandleObjectInfo> record = HandleObjectInfo::Create(String(), GetMetaClassDescription<Chore>(), chore);
    if (!record) {
        GetMetaClassDescription<Chore>()->Delete(chore);
        return Handle<Chore>();
    }
    Handle<Chore> handle(record);
    Meta::PerformOperation(chore, GetMetaClassDescription<Chore>(), nullptr, eMetaOpAddToCache, record.Get());
    return handle;
}
