// What a chore lane of a language line plays: the subtitle, the lip sync (or a mumble) and the
// voice, all under the lane's controller.
#include "chore/AnimOrChore.h"
#include "chore/ChoreInst.h"
#include "core/Console.h"
#include "language/LanguageDB.h"
#include "language/LanguageHooks.h"
#include "language/LanguageRes.h"
#include "language/LanguageResource.h"
#include "language/Subtitle.h"
#include "meta/Meta.h"
#include "playback/PlaybackConstants.h"
#include "propertyset/PropertySet.h"

#include <cstdio>

namespace {

// Priority of a line's lane in the mixers.
constexpr int kLinePriority = 10000;

// The lane's controller, or null when the operation does not apply.
PlaybackController* LaneOf(void* line, void* userData) {
    auto* context = static_cast<ChorePlayContext*>(userData);
    if (line == nullptr || context == nullptr)
        return nullptr;
    return context->mpController;
}

void PrepareLane(PlaybackController* controller, int dialogInstance) {
    controller->SetPriority(kLinePriority);
    controller->SetFlags(PlaybackFlags::kVoice);
    if (dialogInstance == -1)
        return;
    auto* id = static_cast<InstanceID*>(GetMetaClassDescription<InstanceID>()->New());
    if (id == nullptr)
        return;
    id->mID = dialogInstance;
    if (controller->AddObjData(id, Symbol("dialog_instance")) == nullptr)
        GetMetaClassDescription<InstanceID>()->Delete(id);
}

// A new subtitle with the lane's sequence flags and speaker, not yet attached.
Subtitle* NewSubtitle(const ChorePlayContext& context) {
    auto* subtitle = static_cast<Subtitle*>(GetMetaClassDescription<Subtitle>()->New());
    if (subtitle == nullptr)
        return nullptr;
    const std::uint32_t flags = context.mResourceFlags;
    if (flags & ChoreResource::kBeginsSequence)
        subtitle->mFlags |= Subtitle::kBeginsSequence;
    if (flags & ChoreResource::kEndsSequence)
        subtitle->mFlags |= Subtitle::kEndsSequence;
    if (context.mpChoreAgent != nullptr)
        subtitle->mAgentName = context.mpChoreAgent->mAgentName;
    // The lines of one chore make one sequence.
    if (context.mpChore != nullptr)
        subtitle->mSequenceName = context.mpChore->mName;
    return subtitle;
}

// Subtitles are keyed by their address, so several lines on one controller keep their own.
void AttachSubtitle(PlaybackController* controller, Subtitle* subtitle) {
    char key[32];
    std::snprintf(key, sizeof key, "anon%08X", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(subtitle)));
    if (controller->AddObjData(subtitle, Symbol(key)) == nullptr)
        GetMetaClassDescription<Subtitle>()->Delete(subtitle);
}

// Plays a loaded resource's own operation eMetaOpPlay with the lane's context.
void PlayResource(const HandleBase& resource, ChorePlayContext& context) {
    void* object = resource.GetObject();
    MetaClassDescription* type = resource.GetTypeDescription();
    if (object != nullptr && type != nullptr)
        Meta::PerformOperation(object, type, nullptr, eMetaOpPlay, &context);
}

// The voice plays when it is loaded, loadable or its file is there.
void PlayVoice(const Handle<SoundData>& voice, PlaybackController* controller, const char* line) {
    if (voice.IsEmpty() || !(voice.IsLoaded() || voice.ObjectExists()))
        return;
    const auto play = GetLanguageHooks().mpPlayVoice;
    if (play == nullptr || !play(voice, controller))
        ConsoleLog(ConsoleLevel::kNotice, nullptr, "No sound system: the voice \"%s\" of line %s plays silent\n",
                   voice.GetObjectName().c_str(), line);
}

bool IsPlayable(const AnimOrChore& value) {
    return (!value.mhAnim.IsEmpty() && value.mhAnim.GetObject() != nullptr) ||
           (!value.mhChore.IsEmpty() && value.mhChore.GetObject() != nullptr);
}

bool HasObject(const HandleBase& handle) {
    return !handle.IsEmpty() && (handle.IsLoaded() || handle.ObjectExists());
}

// The lane of a line belongs to the dialog run that builds the chore: the classic dialog's
// instance for older records, the Dialog 2.0 manager's for newer ones (none while it is off).
int PlayingInstance(const LanguageResource*) {
    const auto instance = GetLanguageHooks().mpGetDialogInstanceID;
    return instance != nullptr ? instance() : -1;
}
int PlayingInstance(const LanguageRes*) {
    const auto instance = GetLanguageHooks().mpGetDlgInstanceID;
    return instance != nullptr ? instance() : -1;
}

String LineName(const LanguageResource& line) {
    return line.GetResourceName();
}
String LineName(const LanguageRes& line) {
    return line.GetFileName();
}

// The record whose lip sync and voice play: the line itself, or for a newer line with an alias
// the alias's record (null when no database holds it).
LanguageResource* Performer(LanguageResource& line) {
    return &line;
}
LanguageRes* Performer(LanguageRes& line) {
    return line.mIDAlias != 0 ? LanguageDB::FindLanguageRes(line.mIDAlias, nullptr, true) : &line;
}

Handle<SoundData> VoiceOf(const LanguageResource& line) {
    return line.GetVoiceResource();
}
Handle<SoundData> VoiceOf(const LanguageRes& line) {
    return line.GetVoiceResource(true);
}

void PlayLipSync(const LanguageResource& line, ChorePlayContext& context) {
    if (context.mResourceFlags & (ChoreResource::kNoLipSync | ChoreResource::kNoLipSyncOlder))
        return;
    // The derived "<id>.anm" is often missing: looked for before it is loaded.
    const Handle<Animation> animation = line.GetAnimationResource();
    if (HasObject(animation))
        PlayResource(animation, context);
}

// The line's animation, else the agent's "Mumble Mouth Animation"; beside it the agent's
// "Phoneme Base Animation".
void PlayLipSync(const LanguageRes& line, ChorePlayContext& context) {
    if (context.mResourceFlags & ChoreResource::kNoLipSync)
        return;
    PropertySet* properties = context.mpWorldAgent != nullptr ? context.mpWorldAgent->GetRuntimeProperties() : nullptr;
    Handle<Animation> animation = line.GetAnimationResource();
    if (!HasObject(animation)) {
        animation = Handle<Animation>();
        AnimOrChore mumble;
        if (properties != nullptr &&
            properties->GetKeyValue<AnimOrChore>(Symbol("Mumble Mouth Animation"), mumble, true)) {
            if (mumble.mhAnim.GetObject() != nullptr)
                animation = mumble.mhAnim;
            else if (mumble.mhChore.GetObject() != nullptr)
                PlayResource(mumble.mhChore, context);
        }
    }
    if (!animation.IsEmpty())
        PlayResource(animation, context);
    AnimOrChore phonemes;
    if (properties != nullptr &&
        properties->GetKeyValue<AnimOrChore>(Symbol("Phoneme Base Animation"), phonemes, true) &&
        IsPlayable(phonemes)) {
        if (phonemes.mhAnim.GetObject() != nullptr)
            PlayResource(phonemes.mhAnim, context);
        else
            PlayResource(phonemes.mhChore, context);
    }
}

// Operation eMetaOpPlay of either record: the lane, the subtitle under the line's own name, then
// unless the performing record is silent its lip sync and voice.
template <class Record> MetaOpResult PlayLine(void* object, void* userData) {
    PlaybackController* controller = LaneOf(object, userData);
    if (controller == nullptr)
        return eMetaOp_NotHandled;
    auto& line = *static_cast<Record*>(object);
    auto& context = *static_cast<ChorePlayContext*>(userData);
    PrepareLane(controller, PlayingInstance(&line));

    if (Subtitle* subtitle = NewSubtitle(context)) {
        subtitle->Display(controller, Handle<Record>(LineName(line)));
        AttachSubtitle(controller, subtitle);
    }

    const Record* performer = Performer(line);
    if (performer == nullptr || performer->mFlags.Test(Record::eIsSilent))
        return eMetaOp_Succeed;
    PlayLipSync(*performer, context);
    PlayVoice(VoiceOf(*performer), controller, LineName(*performer).c_str());
    return eMetaOp_Succeed;
}

} // namespace

MetaOpResult LanguageResource::MetaOperation_Play(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                  void* userData) {
    return PlayLine<LanguageResource>(object, userData);
}

MetaOpResult LanguageRes::MetaOperation_Play(void* object, MetaClassDescription*, MetaMemberDescription*,
                                             void* userData) {
    return PlayLine<LanguageRes>(object, userData);
}
