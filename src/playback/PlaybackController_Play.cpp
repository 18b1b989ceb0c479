// Playing, stopping and killing, time, contribution, fades, trees and scenes.
#include "core/Console.h"
#include "playback/PlaybackController.h"
#include "playback/PlaybackHooks.h"

#include <algorithm>
#include <cmath>

using namespace PlaybackFlags;

namespace {

// A fade that has this little time left (relative to its duration) has ended: steps summed in
// single precision fall short of the duration by a rounding error.
constexpr float kFadeEndTolerance = 1.0e-5f;

float FadeShape(float fraction, int kind) {
    if (kind == ePlaybackFadeEased)
        return fraction * fraction * (3.0f - 2.0f * fraction);
    return fraction;
}

} // namespace

void PlaybackController::Play() {
    mFlags |= kPlaying;
    if (!IsActive() && (mpParent == nullptr || mpParent->IsActive()))
        SetActive(true);
    mFlags |= kJustStarted;
    mFlags &= ~kPaused;
}

void PlaybackController::Pause() {
    Play();
    mFlags |= kPaused;
}

void PlaybackController::Stop() {
    mFlags &= ~(kPaused | kJustStarted | kEndReached | kPlaying);
    if (IsActive())
        SetActive(false);
}

void PlaybackController::Kill() {
    if (IsActive())
        SetActive(false);
    // Users of a controller often kill it on their own way out: its kill callbacks run once,
    // unless it was played again since (a reused line controller ends once per line).
    if ((mFlags & kKilled) == 0 || (mFlags & kPlaying) != 0)
        mKillCallbacks.Call(this, ::GetMetaClassDescription<PlaybackController>());
    // Parent and children hold counts on each other: a killed controller lets go of both.
    if (mpParent)
        SetParent(nullptr);
    while (PlaybackController* child = mpFirstChild.Get())
        child->SetParent(nullptr);
    mFlags |= kKilled;
    mFlags &= ~(kPlaying | kJustStarted | kEndReached);
}

void PlaybackController::SetActive(bool active) {
    if (IsActive() != active) {
        if (active)
            mFlags |= kActive;
        else
            mFlags &= ~kActive;
        SetActiveWeight(active ? mEffectiveContribution : 0.0f);
        CallStateCallbacks();
    }
    Ptr<PlaybackController> child = mpFirstChild;
    while (child) {
        Ptr<PlaybackController> next = child->mpNextSibling;
        if (child->mpParent.Get() == this)
            child->SetActive(active);
        child = std::move(next);
    }
}

bool PlaybackController::IsPaused() const {
    return GetRoot()->TestFlags(kPaused);
}

PlaybackController* PlaybackController::GetRoot() const {
    const PlaybackController* root = this;
    while (root->mpParent)
        root = root->mpParent.Get();
    return const_cast<PlaybackController*>(root);
}

void PlaybackController::SetTime(float time) {
    float result = time;
    if (!std::isfinite(result)) {
        ConsoleLog(ConsoleLevel::kNotice, nullptr, "Bad time in PlaybackController\n");
        result = 0.0f;
    } else if (!(mLength > 0.0f)) {
        result = 0.0f;
    } else if (result < 0.0f || (result >= mLength && (mFlags & kLooping) != 0)) {
        result = std::fmod(result, mLength);
        if (result < 0.0f)
            result += mLength;
    }
    // fmod of a tiny negative time plus the length can round up to the length itself.
    if (mLength > 0.0f)
        result = std::clamp(result, 0.0f, mLength);
    mTime = result;
    if ((mFlags & kTimeSynced) == 0)
        SetCurrentTime(result);
}

void PlaybackController::SetCurrentTime(float time) {
    mCurrentTime = time;
    for (PlaybackController* child = mpFirstChild.Get(); child != nullptr; child = child->mpNextSibling.Get()) {
        if (child->TestFlags(kTimeSynced))
            child->SetCurrentTime(time);
    }
}

void PlaybackController::SetTimePercent(float fraction) {
    SetTime(mLength * fraction);
}

void PlaybackController::SetPriority(int priority) {
    if (priority == mPriority)
        return;
    const int old = mPriority;
    mPriority = priority;
    mMixerEntries.ForEach([&](PlaybackMixerEntry* entry) { entry->PriorityChanged(old, priority); });
}

void PlaybackController::SetActiveWeight(float weight) {
    if (weight == mActiveWeight)
        return;
    const float old = mActiveWeight;
    mActiveWeight = weight;
    mMixerEntries.ForEach([&](PlaybackMixerEntry* entry) { entry->ActiveWeightChanged(old, weight); });
}

void PlaybackController::SetOwnedContribution(float contribution) {
    if ((mFlags & kContributionDisabled) == 0 || contribution == mEffectiveContribution)
        return;
    mEffectiveContribution = contribution;
    if (IsActive())
        SetActiveWeight(contribution);
}

void PlaybackController::SetContribution(float contribution) {
    mContribution = contribution;
    UpdateEffectiveContribution();
}

void PlaybackController::UpdateEffectiveContribution() {
    if ((mFlags & kContributionDisabled) != 0)
        return;
    mEffectiveContribution = mpParent ? mContribution * mpParent->mEffectiveContribution : mContribution;
    if (IsActive())
        SetActiveWeight(mEffectiveContribution);
    Ptr<PlaybackController> child = mpFirstChild;
    while (child) {
        Ptr<PlaybackController> next = child->mpNextSibling;
        if (child->mpParent.Get() == this)
            child->UpdateEffectiveContribution();
        child = std::move(next);
    }
}

void PlaybackController::FadeIn(float duration, int kind) {
    if (duration > 0.0f) {
        mFlags &= ~(kFadingOut | kFadeRunning | kPauseAtFadeEnd);
        mFlags |= kFadingIn;
        StartFade(duration, 0.0f, mContribution, false, kind);
    }
    Play();
}

void PlaybackController::FadeOut(float duration, int kind) {
    // Negated tests: a NaN duration or contribution cannot fade, so it ends at once too.
    if (!(duration > 0.0f) || !(mEffectiveContribution > 0.0f) || !(mContribution > 0.0f)) {
        Stop();
        Kill();
        return;
    }
    mFlags &= ~(kFadingIn | kFadeRunning | kPauseAtFadeEnd);
    mFlags |= kFadingOut;
    StartFade(duration, mContribution, 0.0f, false, kind);
}

void PlaybackController::FadeTo(float duration, float from, float to, bool pauseAtEnd, int kind) {
    if (!std::isfinite(from) || !std::isfinite(to))
        return;
    // A plain fade replaces a fade-in or fade-out: a fade-out's end would kill the controller.
    mFlags &= ~(kFadingIn | kFadingOut);
    StartFade(duration, from, to, pauseAtEnd, kind);
}

void PlaybackController::StartFade(float duration, float from, float to, bool pauseAtEnd, int kind) {
    if (to != from && duration > 0.0f) {
        mFadeDuration = duration;
        mFadeElapsed = 0.0f;
        mFadeFrom = from;
        mFadeTo = to;
        mFadeKind = kind;
        SetContribution(from);
        mFlags |= kFadeRunning;
        if (pauseAtEnd)
            mFlags |= kPauseAtFadeEnd;
        else
            mFlags &= ~kPauseAtFadeEnd;
        return;
    }
    SetContribution(to);
    mFlags &= ~kFadeBits;
    if (pauseAtEnd)
        Pause();
}

void PlaybackController::ApplyFade(float step) {
    mFadeElapsed += std::fabs(step);
    if (mFadeElapsed < mFadeDuration * (1.0f - kFadeEndTolerance)) {
        const float value = mFadeFrom + (mFadeTo - mFadeFrom) * FadeShape(mFadeElapsed / mFadeDuration, mFadeKind);
        SetContribution(std::clamp(value, 0.0f, 1.0f));
        return;
    }
    const bool fadeOut = (mFlags & kFadingOut) != 0;
    const bool pause = (mFlags & kPauseAtFadeEnd) != 0;
    SetContribution(mFadeTo);
    mFlags &= ~kFadeBits;
    if (fadeOut)
        mFlags |= kEndReached;
    if (pause)
        Pause();
    mFadeEndCallbacks.Call(this, ::GetMetaClassDescription<PlaybackController>());
}

void PlaybackController::CrossFade(PlaybackController* oldController, PlaybackController* newController, float duration,
                                   float target, int kind) {
    if (oldController == newController)
        oldController = nullptr;
    if (std::fabs(target + 1.0f) < 1.0e-6f)
        target = oldController != nullptr ? oldController->mEffectiveContribution : 1.0f;
    if (oldController != nullptr)
        oldController->FadeOut(duration, kind);
    if (newController == nullptr)
        return;
    newController->FadeTo(duration, newController->mContribution, target, false, kind);
    if ((newController->mFlags & kPlaying) == 0)
        newController->Play();
}

bool PlaybackController::SetParent(PlaybackController* parent) {
    if (parent == mpParent.Get())
        return true;
    for (const PlaybackController* p = parent; p != nullptr; p = p->mpParent.Get()) {
        if (p == this)
            return false;
    }
    if (mpParent) {
        Ptr<PlaybackController> old = std::move(mpParent);
        old->DetachChild(this);
    }
    if (parent != nullptr) {
        mpParent = parent;
        // Appended, so children keep the order they were attached in.
        Ptr<PlaybackController>* link = &parent->mpFirstChild;
        while (*link)
            link = &(*link)->mpNextSibling;
        *link = this;
        if ((mFlags & kTimeSynced) != 0)
            SetCurrentTime(parent->mCurrentTime);
    }
    UpdateEffectiveContribution();
    if (parent != nullptr)
        SetActive(parent->IsActive());
    return true;
}

void PlaybackController::DetachChild(PlaybackController* child) {
    Ptr<PlaybackController>* link = &mpFirstChild;
    while (*link && link->Get() != child)
        link = &(*link)->mpNextSibling;
    if (!*link)
        return;
    *link = std::move(child->mpNextSibling);
}

void PlaybackController::SetScene(WeakPointerID* scene) {
    GetRoot()->mScene = scene;
}

WeakPointerID* PlaybackController::GetScene() const {
    return GetRoot()->mScene.Get();
}

float PlaybackController::GetSceneTimeScale() const {
    WeakPointerID* scene = GetScene();
    auto timeScale = GetPlaybackHooks().mpGetSceneTimeScale;
    if (scene == nullptr || timeScale == nullptr)
        return 1.0f;
    return timeScale(scene);
}
