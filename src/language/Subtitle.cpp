#include "language/Subtitle.h"

#include "app/GameEngine.h"
#include "core/Console.h"
#include "core/Symbol.h"
#include "language/LanguageDB.h"
#include "language/LanguageHooks.h"
#include "language/LineText.h"
#include "language/RenderObject_Text.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/Method1.h"
#include "playback/PlaybackConstants.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"

#include <climits>
#include <set>

namespace {

LinkedList<Subtitle, 0> gSubtitles;
int gNextID = 1;
std::set<String> gActiveSequences;

Callbacks& CreateCallbacks() {
    static Callbacks list;
    return list;
}
Callbacks& DestroyCallbacks() {
    static Callbacks list;
    return list;
}
Callbacks& BeginSequenceCallbacks() {
    static Callbacks list;
    return list;
}
Callbacks& EndSequenceCallbacks() {
    static Callbacks list;
    return list;
}

int NextAfter(int id) {
    return id == INT_MAX ? 1 : id + 1;
}

void CallWithID(Callbacks& list, int id) {
    list.Call(&id, GetMetaClassDescription<int>());
}

bool IsHiddenByID(int id) {
    const Subtitle* subtitle = Subtitle::FindByID(id);
    return subtitle != nullptr && subtitle->IsHidden();
}

// The record's flags say hidden: "Hide Subtitles" always, "Is Silent" unless the line plays on a
// chore made for it (timed text, a dialog exchange), whose root carries kGeneratedLineChore.
bool FlagsHide(const Flags& flags, const PlaybackController* controller) {
    if (flags.Test(LanguageResource::eHideSubtitles))
        return true;
    const bool generated =
        controller != nullptr && controller->GetRoot()->TestFlags(PlaybackFlags::kGeneratedLineChore);
    return !generated && flags.Test(LanguageResource::eIsSilent);
}

RenderObject_Text* TextOf(Agent* agent) {
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    return node != nullptr ? node->GetObjData<RenderObject_Text>(Symbol(), false) : nullptr;
}

} // namespace

void InstanceID::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<InstanceID> b(description);
    b.Member<&InstanceID::mID>("mID");
}

Subtitle::Subtitle() : mID(GenerateID()), mbListed(true) {
    gSubtitles.AddTail(this);
}

Subtitle::Subtitle(const Subtitle& other)
    : Periodic(), ListNode<Subtitle, 0>(), mpController(other.mpController),
      mhLanguageResource(other.mhLanguageResource), mhLanguageRes(other.mhLanguageRes),
      mpDisplayAgent(other.mpDisplayAgent), mID(other.mID), mDlgInstanceID(other.mDlgInstanceID),
      mbAdvanceToEnd(other.mbAdvanceToEnd), mSequenceName(other.mSequenceName), mAgentName(other.mAgentName),
      mFlags(other.mFlags), mLastContribution(other.mLastContribution) {}

Subtitle::~Subtitle() {
    if (mbListed) {
        EndDisplay();
        gSubtitles.Remove(this);
    }
}

void Subtitle::DisplayCommon(PlaybackController* controller) {
    if (mpController)
        EndDisplay();
    mpController = controller;
    if (controller->mKillCallbacks.Add(new Method1<Subtitle, PlaybackController>(this, &Subtitle::OnControllerKilled)))
        mbWatching = true;
    const InstanceID* instance = controller->GetObjData<InstanceID>(Symbol("dialog_instance"), false);
    mDlgInstanceID = instance != nullptr ? instance->mID : -1;
}

void Subtitle::Display(PlaybackController* controller, const Handle<LanguageResource>& line) {
    if (controller == nullptr)
        return;
    DisplayCommon(controller);
    mhLanguageResource = line;
    mhLanguageRes.Clear();
}

void Subtitle::Display(PlaybackController* controller, const Handle<LanguageRes>& line) {
    if (controller == nullptr)
        return;
    DisplayCommon(controller);
    mhLanguageRes = line;
    mhLanguageResource.Clear();
}

void Subtitle::StopWatching() {
    // The kill list may be running this very callback: the list defers its deletion.
    if (mbWatching && mpController)
        mpController->mKillCallbacks.Remove(Method1<Subtitle, PlaybackController>(this, &Subtitle::OnControllerKilled));
    mbWatching = false;
    mpController = nullptr;
}

void Subtitle::EndDisplay() {
    SetDisplayAgent(nullptr);
    // Told while the controller is still held: without it an "Is Silent" line of a generated
    // chore would count as hidden, skipping the destroy after its create and keeping its
    // sequence active for ever.
    if (mLastContribution > 0.0f) {
        mLastContribution = 0.0f;
        if (HasText())
            CallDestroyCallbacks(mID);
    }
    if ((mFlags & kEndsSequence) != 0 && IsSequenceActive(mSequenceName))
        EndSequence(mID);
    StopWatching();
}

void Subtitle::OnControllerKilled(PlaybackController*) {
    EndDisplay();
}

void Subtitle::SetDisplayAgent(Agent* agent) {
    Agent* current = mpDisplayAgent.Get();
    if (agent == current)
        return;
    if (RenderObject_Text* text = TextOf(current))
        text->SetPlaybackController(nullptr);
    mpDisplayAgent = agent;
    if (agent == nullptr)
        return;
    if (mpController && mpController->GetScene() == nullptr)
        mpController->SetScene(agent->GetScene());
    if (RenderObject_Text* text = TextOf(agent))
        text->SetPlaybackController(mpController.Get());
}

bool Subtitle::IsHidden() const {
    const PlaybackController* controller = mpController.Get();
    if (const LanguageResource* record = mhLanguageResource.GetObject()) {
        if (FlagsHide(record->mFlags, controller))
            return true;
        const auto unspoken = GetLanguageHooks().mpIsUnspokenDialogInstance;
        return unspoken != nullptr && unspoken(mDlgInstanceID);
    }
    if (const LanguageRes* record = mhLanguageRes.GetObject())
        return FlagsHide(record->mFlags, controller);
    return false;
}

namespace {

// The line's text or speaker: the older record's, else the newer record's as the databases hold
// it now, for its database's active localisation.
String LineField(const Subtitle& subtitle, bool prefix) {
    if (const LanguageResource* record = subtitle.mhLanguageResource.GetObject())
        return prefix ? record->mPrefix : record->mText;
    const LanguageRes* record = subtitle.mhLanguageRes.GetObject();
    LanguageDB* database = nullptr;
    LanguageRes* found = record != nullptr ? LanguageDB::FindLanguageRes(record->mID, &database, false) : nullptr;
    if (found == nullptr || database == nullptr)
        return String();
    const LocalizeInfo& info = database->GetActiveLocalizeInfo();
    return prefix ? found->GetPrefix(info, false) : found->GetText(info, false);
}

} // namespace

String Subtitle::GetLineText() const {
    return LineField(*this, false);
}

String Subtitle::GetLinePrefix() const {
    return LineField(*this, true);
}

bool Subtitle::HasText() const {
    String text = GetLineText();
    StripBracketedText(text);
    return !text.empty();
}

bool Subtitle::IsEnabled() {
    bool enabled = true;
    if (PropertySet* prefs = GameEngine::GetLoadedPrefs())
        prefs->GetKeyValue<bool>(Symbol("Enable Subtitles"), enabled, true);
    return enabled;
}

void Subtitle::PeriodicCall() {
    if (!mbListed)
        return;
    if (mpController) {
        const float contribution = mpController->GetEffectiveContribution();
        const float previous = mLastContribution;
        const int id = mID;
        mLastContribution = contribution;
        if (previous <= 0.0f && contribution > 0.0f) {
            if ((mFlags & kBeginsSequence) != 0)
                BeginSequence(id);
            if (HasText())
                CallCreateCallbacks(id);
        } else if (previous > 0.0f && contribution <= 0.0f) {
            if (HasText())
                CallDestroyCallbacks(id);
            if ((mFlags & kEndsSequence) != 0)
                EndSequence(id);
        }
        // A callback may have ended the display (or deleted this subtitle: then id names none).
        if (FindByID(id) != this)
            return;
    }
    if (mbAdvanceToEnd && mpController)
        ServeAdvance();
}

void Subtitle::ServeAdvance() {
    PlaybackController* root = mpController->GetRoot();
    const float remaining = mpController->GetLength() - mpController->GetTime();
    root->SetTime(root->GetTime() + remaining);
    root->SetFlags(PlaybackFlags::kResynchronise);
    mpController->SetFlags(PlaybackFlags::kSubtitleAdvanced);
    mbAdvanceToEnd = false;
}

int Subtitle::GenerateID() {
    int id = gNextID;
    // There are fewer live subtitles than ids, so this ends.
    while (FindByID(id) != nullptr) {
        id = NextAfter(id);
        gNextID = id;
    }
    gNextID = NextAfter(id);
    return id;
}

int Subtitle::GetIDCounter() {
    return gNextID;
}

void Subtitle::SetIDCounter(int next) {
    gNextID = next >= 1 ? next : 1;
}

Subtitle* Subtitle::FindByID(int id) {
    for (Subtitle* subtitle = gSubtitles.GetHead(); subtitle != nullptr; subtitle = gSubtitles.Next(subtitle)) {
        if (subtitle->mID == id)
            return subtitle;
    }
    return nullptr;
}

Subtitle* Subtitle::FindActiveByDlgInstanceID(int id) {
    for (Subtitle* subtitle = gSubtitles.GetHead(); subtitle != nullptr; subtitle = gSubtitles.Next(subtitle)) {
        if (subtitle->mDlgInstanceID == id && subtitle->mpController &&
            subtitle->mpController->GetEffectiveContribution() > 0.0f)
            return subtitle;
    }
    return nullptr;
}

void Subtitle::AdvanceActive() {
    Subtitle* best = nullptr;
    float bestRemaining = 0.0f;
    for (Subtitle* subtitle = gSubtitles.GetHead(); subtitle != nullptr; subtitle = gSubtitles.Next(subtitle)) {
        const PlaybackController* controller = subtitle->mpController.Get();
        if (controller == nullptr || !(controller->GetEffectiveContribution() > 0.0f))
            continue;
        const float remaining = controller->GetLength() - controller->GetTime();
        if (best == nullptr || remaining < bestRemaining) {
            best = subtitle;
            bestRemaining = remaining;
        }
    }
    if (best != nullptr)
        best->mbAdvanceToEnd = true;
}

bool Subtitle::IsSequenceActive(const String& name) {
    return gActiveSequences.count(name) != 0;
}

void Subtitle::BeginSequence(int id) {
    const Subtitle* subtitle = FindByID(id);
    const bool hidden = subtitle != nullptr && subtitle->IsHidden();
    const bool fire = !BeginSequenceCallbacks().IsEmpty() && !hidden && gActiveSequences.empty();
    if (!hidden && subtitle != nullptr)
        gActiveSequences.insert(subtitle->mSequenceName);
    if (fire)
        CallWithID(BeginSequenceCallbacks(), id);
}

void Subtitle::EndSequence(int id) {
    const Subtitle* subtitle = FindByID(id);
    const bool hidden = subtitle != nullptr && subtitle->IsHidden();
    if (hidden || subtitle == nullptr || gActiveSequences.erase(subtitle->mSequenceName) == 0)
        return;
    if (gActiveSequences.empty())
        CallWithID(EndSequenceCallbacks(), id);
}

void Subtitle::CallCreateCallbacks(int id) {
    if (!IsHiddenByID(id))
        CallWithID(CreateCallbacks(), id);
}

void Subtitle::CallDestroyCallbacks(int id) {
    if (!IsHiddenByID(id))
        CallWithID(DestroyCallbacks(), id);
}

void Subtitle::ResetSequences() {
    if (!gActiveSequences.empty())
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Warning, subtitle sequence description is active at time of reset\n");
    gActiveSequences.clear();
}

void Subtitle::EndAll() {
    for (Subtitle* subtitle = gSubtitles.GetHead(); subtitle != nullptr;) {
        Subtitle* next = gSubtitles.Next(subtitle);
        subtitle->EndDisplay();
        subtitle = next;
    }
}

Callbacks& Subtitle::GetCreateCallbacks() {
    return CreateCallbacks();
}
Callbacks& Subtitle::GetDestroyCallbacks() {
    return DestroyCallbacks();
}
Callbacks& Subtitle::GetBeginSequenceCallbacks() {
    return BeginSequenceCallbacks();
}
Callbacks& Subtitle::GetEndSequenceCallbacks() {
    return EndSequenceCallbacks();
}

void Subtitle::ClearCallbacks() {
    CreateCallbacks().Clear();
    DestroyCallbacks().Clear();
    BeginSequenceCallbacks().Clear();
    EndSequenceCallbacks().Clear();
}

int Subtitle::GetSubtitleCount() {
    return gSubtitles.GetCount();
}

Subtitle* Subtitle::GetFirstSubtitle() {
    return gSubtitles.GetHead();
}

Subtitle* Subtitle::GetNextSubtitle(const Subtitle* subtitle) {
    return subtitle != nullptr ? LinkedList<Subtitle, 0>::Next(subtitle) : nullptr;
}

void Subtitle::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Subtitle> b(description);
    b.Member<&Subtitle::mpController>("mpController");
    b.Member<&Subtitle::mhLanguageResource>("mhLanguageResource");
    b.Member<&Subtitle::mhLanguageRes>("mhLanguageRes");
}
