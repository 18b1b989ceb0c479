#include "dlg/runtime/DlgNodeInstanceChorePlayer.h"

#include "dlg/data/DlgNodeChore.h"
#include "dlg/runtime/DlgContextVisitor.h"
#include "dlg/runtime/DlgManager.h"

#include <algorithm>

using namespace PlaybackFlags;

namespace {

Symbol PendingKey() {
    return Symbol(DlgNodeInstanceChorePlayer::kPendingKey);
}

// The first agent whose name ends with ".scene" and whose first resource of the same name keys a
// bool "Chore Crossfade"; null when none does.
KeyframedValue<bool>* FindCrossfadeKeys(const Chore& chore) {
    const String sceneSuffix(".scene");
    const Symbol valueName(DlgNodeInstanceChorePlayer::kCrossfadeValueName);
    for (int i = 0; i < chore.GetNumAgents(); ++i) {
        const Ptr<ChoreAgent> agent = chore.GetAgent(i);
        if (!agent || !agent->mAgentName.EndsWith(sceneSuffix))
            continue;
        DCArray<int> indices;
        chore.FindResources(agent->mAgentName, indices);
        if (indices.IsEmpty())
            continue;
        const Ptr<ChoreResource> resource = chore.GetResource(indices[0]);
        if (!resource)
            continue;
        if (KeyframedValue<bool>* keys = resource->FindKeyframedValue<bool>(valueName))
            return keys;
    }
    return nullptr;
}

} // namespace

void DlgContextVisitor::VisitChore(const Ptr<DlgNodeInstanceChore>& instance) {
    VisitNodeInstance(Ptr<DlgNodeInstance>(instance));
}

DlgNodeInstanceChorePlayer::~DlgNodeInstanceChorePlayer() {
    // OnStop is virtual: a subclass runs its own from its destructor; this is the player's.
    if (mpController)
        DlgNodeInstanceChorePlayer::OnStop();
}

void DlgNodeInstanceChorePlayer::Pause() {
    // Pausing starts a controller: one that has already ended must stay ended.
    if (mpController && !mpController->TestFlags(kKilled))
        mpController->Pause();
}

void DlgNodeInstanceChorePlayer::Resume() {
    if (mpController && mpController->TestFlags(kPaused))
        mpController->Play();
}

void DlgNodeInstanceChorePlayer::EndController(PlaybackController* controller) {
    if (controller == nullptr || controller->TestFlags(kKilled))
        return;
    controller->Stop();
    controller->CallCompletionCallbacks();
    controller->Kill();
}

void DlgNodeInstanceChorePlayer::OnStop() {
    if (!mpController)
        return;
    if (!mbCrossfadeHandedOff) {
        EndController(mpController.Get());
        ClearPendingCrossfade(this);
    }
    mpController = nullptr;
}

int DlgNodeInstanceChorePlayer::FindCrossfadeWindows(const Handle<Chore>& chore, Window& first, Window& second) {
    const Chore* object = chore.GetObject();
    if (object == nullptr)
        return 0;
    const KeyframedValue<bool>* keys = FindCrossfadeKeys(*object);
    if (keys == nullptr)
        return 0;
    int count = 0;
    bool open = false;
    float start = 0.0f;
    for (int i = 0; i < keys->mSamples.GetSize() && count < 2; ++i) {
        const auto& sample = keys->mSamples[i];
        if (sample.mValue) {
            if (!open) {
                open = true;
                start = sample.mTime;
            }
        } else if (open) {
            open = false;
            Window& window = count == 0 ? first : second;
            window.mStart = start;
            window.mEnd = sample.mTime;
            ++count;
        }
    }
    return count;
}

DlgNodeInstanceChorePlayer::CrossfadePending* DlgNodeInstanceChorePlayer::GetPending() const {
    PropertySet* props = GetTransientProperties();
    return props != nullptr ? props->GetKeyValuePtr<CrossfadePending>(PendingKey(), true) : nullptr;
}

bool DlgNodeInstanceChorePlayer::HasPendingCrossfade() const {
    const CrossfadePending* pending = GetPending();
    return pending != nullptr && pending->mpController;
}

void DlgNodeInstanceChorePlayer::ClearPendingCrossfade(DlgContext* context) {
    PropertySet* props = context != nullptr ? context->GetTransientProperties() : nullptr;
    if (props == nullptr || !props->ExistKey(PendingKey(), true))
        return;
    if (CrossfadePending* pending = props->GetKeyValuePtr<CrossfadePending>(PendingKey(), true)) {
        // Taken out of the set first: its callbacks may reach the set again.
        const Ptr<PlaybackController> controller = std::move(pending->mpController);
        *pending = CrossfadePending();
        EndController(controller.Get());
    }
    props->RemoveKey(PendingKey());
}

void DlgNodeInstanceChorePlayer::SetupCrossfade(const Handle<Chore>& chore) {
    Window first;
    Window second;
    const int windows = FindCrossfadeWindows(chore, first, second);
    const CrossfadePending* pending = GetPending();
    const bool hasPending = pending != nullptr && pending->mpController;
    mbHasFadeIn = false;
    mbHasFadeOut = false;
    if (hasPending && windows > 0) {
        mbHasFadeIn = true;
        mFadeInStart = first.mStart;
        mFadeInDuration = first.mEnd - first.mStart;
        if (windows > 1) {
            mbHasFadeOut = true;
            mFadeOutStart = second.mStart;
            mFadeOutDuration = second.mEnd - second.mStart;
        }
    } else if (hasPending) {
        mbHasFadeIn = true;
        mFadeInStart = 0.0f;
        mFadeInDuration = pending->mDuration;
    } else if (windows > 0) {
        mbHasFadeOut = true;
        mFadeOutStart = first.mStart;
        mFadeOutDuration = first.mEnd - first.mStart;
    }
}

void DlgNodeInstanceChorePlayer::BeginCrossfadeIn() {
    const CrossfadePending* pending = GetPending();
    if (!mpController || pending == nullptr || !pending->mpController)
        return;
    PlaybackController* own = mpController.Get();
    const PlaybackController* previous = pending->mpController.Get();
    if (own->GetPriority() <= previous->GetPriority()) {
        mbPriorityRaised = true;
        mSavedPriority = own->GetPriority();
        own->SetPriority(previous->GetPriority() + 1);
    }
    const float elapsed = previous->GetTime() - pending->mStartTime;
    const float start = (mbHasFadeIn ? mFadeInStart : 0.0f) + (elapsed >= 0.0f ? elapsed : 0.0f);
    own->SetTime(start);
    float fade = std::min(mFadeInDuration, pending->mDuration) - std::max(elapsed, 0.0f);
    fade = std::min(fade, previous->GetLength() - previous->GetTime());
    fade = std::min(fade, own->GetLength() - own->GetTime());
    mCrossfadeEndTime = own->GetTime() + fade;
    own->FadeIn(fade);
}

bool DlgNodeInstanceChorePlayer::CreateController(Chore& chore, int priority, const Map<String, String>* remap,
                                                  std::uint32_t flags, const char* ownerName) {
    mpController = new PlaybackController();
    if (!mpController)
        return false;
    DlgManager* manager = GetDlgManager();
    if (manager != nullptr)
        manager->mPlayingInstanceID = GetID();
    mpController->SetFlags(flags);
    if (ownerName != nullptr)
        mpController->AddObjData(&chore, Symbol(ownerName));
    chore.CreateInstance(priority, remap, mpController.Get());
    if (manager != nullptr)
        manager->mPlayingInstanceID = -1;
    return true;
}

int DlgNodeInstanceChorePlayer::UpdateRunning() {
    if (mRunState != eRunning)
        return mRunState;
    UpdateCrossfade();
    if (mpController && mpController->TestFlags(kKilled)) {
        OnStop();
        mRunState = eDone;
    }
    return mRunState;
}

void DlgNodeInstanceChorePlayer::StartChoreCrossfade() {
    Handle<Chore> chore;
    GetChore(chore);
    SetupCrossfade(chore);
    BeginCrossfadeIn();
}

void DlgNodeInstanceChorePlayer::UpdateCrossfade() {
    if (mbHasFadeOut && mpController && mFadeOutStart <= mpController->GetTime()) {
        HandOffCrossfade();
        mRunState = eDone;
    }
    if (mpController && mCrossfadeEndTime > 0.0f && mCrossfadeEndTime <= mpController->GetTime())
        FinishCrossfadeIn();
}

void DlgNodeInstanceChorePlayer::HandOffCrossfade() {
    ClearPendingCrossfade(this);
    if (!mpController || !mbHasFadeOut)
        return;
    PropertySet* props = GetTransientProperties();
    if (props == nullptr)
        return;
    CrossfadePending pending;
    pending.mpController = mpController;
    pending.mStartTime = mFadeOutStart;
    pending.mDuration = mFadeOutDuration;
    props->SetKeyValue(PendingKey(), pending, true);
    // A key removed earlier in the run is only marked: bring it back.
    props->RestoreKey(PendingKey());
    mbCrossfadeHandedOff = true;
}

void DlgNodeInstanceChorePlayer::FinishCrossfadeIn() {
    ClearPendingCrossfade(this);
    if (mbPriorityRaised && mpController) {
        mpController->SetPriority(mSavedPriority);
        mbPriorityRaised = false;
    }
    mCrossfadeEndTime = -1.0f;
}

int DlgNodeInstanceChore::Update() {
    if (!RunPrologue(true))
        return eStopped;
    if (GetMode() != eModeRun) {
        mRunState = eDone;
        return mRunState;
    }
    if (mRunState == eNotStarted) {
        mRunState = eDone;
        Handle<Chore> handle;
        GetChore(handle);
        Chore* chore = handle.GetObject();
        auto* node = dynamic_cast<DlgNodeChore*>(GetNode());
        if (chore == nullptr || node == nullptr)
            return mRunState;
        const float fade = chore->mFlags.Test(Chore::kFadeInAndOut) ? GetDefaultChoreFadeTime() : 0.0f;
        if (!CreateController(*chore, node->mPriority, nullptr, 0, nullptr))
            return mRunState;
        if (node->mLooping)
            mpController->SetFlags(kLooping);
        else
            mpController->ClearFlags(kLooping);
        if (fade > 0.0f)
            mpController->FadeIn(fade);
        else
            mpController->Play();
        StartChoreCrossfade();
        mRunState = eRunning;
        return mRunState;
    }
    return UpdateRunning();
}

void DlgNodeInstanceChore::Accept(const Ptr<DlgContextVisitor>& visitor) {
    if (visitor)
        visitor->VisitChore(Ptr<DlgNodeInstanceChore>(this));
}

void DlgNodeInstanceChore::GetChore(Handle<Chore>& out) {
    auto* node = dynamic_cast<DlgNodeChore*>(GetNode());
    out = node != nullptr ? node->mChore : Handle<Chore>();
}
