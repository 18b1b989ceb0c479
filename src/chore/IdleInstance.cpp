#include "chore/IdleInstance.h"

#include "meta/Method1.h"
#include "propertyset/PropertySet.h"
#include "resources/HandleObjectInfo.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using IdleCallback = Method1<IdleInstance, PlaybackController>;

bool PlayOnController(Chore& chore, PlaybackController& controller, int priority) {
    return chore.CreateInstance(priority, nullptr, &controller) != nullptr;
}

IdleInstance::IdlePlayer sPlayer = &PlayOnController;
IdleInstance::SlotDefaultsSource sSlotDefaults = &IdleInstance::ReadSlotDefaults;

// Loaded, or known to exist and not failed, or found by the file system.
bool CanLoad(const HandleBase& handle) {
    HandleObjectInfo* record = handle.GetObjectInfo();
    if (record == nullptr)
        return false;
    if (handle.IsLoaded())
        return true;
    if (record->TestFlags(HandleObjectInfo::kExistsMask))
        return true;
    return !record->HasFailed() && record->Locate();
}

int FadeKind(int transitionKind) {
    return transitionKind == IdleInstance::kTransitionLinear ? ePlaybackFadeLinear : ePlaybackFadeEased;
}

} // namespace

void IdleInstance::SetIdlePlayer(IdlePlayer player) {
    sPlayer = player != nullptr ? player : &PlayOnController;
}

void IdleInstance::SetSlotDefaultsSource(SlotDefaultsSource source) {
    sSlotDefaults = source != nullptr ? source : &ReadSlotDefaults;
}

const IdleSlotDefaults* IdleInstance::GetSlotDefaults(int slot) {
    return sSlotDefaults(slot);
}

const IdleSlotDefaults* IdleInstance::ReadSlotDefaults(int slot) {
    if (slot < kBackgroundSlot || slot > kBackgroundSlot + kIdleSlotCount)
        return nullptr;
    String key(kBackgroundSlotKey);
    if (slot != kBackgroundSlot)
        key = String(kIdleSlotKeyPrefix) + String(std::to_string(slot - kBackgroundSlot).c_str());
    const Handle<PropertySet> prefs{String(kIdlePrefsName)};
    PropertySet* set = prefs.GetObject();
    return set != nullptr ? set->GetKeyValuePtr<IdleSlotDefaults>(Symbol(key), true) : nullptr;
}

IdleInstance::IdleInstance(int slot) : mSlot(slot) {}

IdleInstance* IdleInstance::FindInGroup(const IdleGroup& group, int slot) {
    return dynamic_cast<IdleInstance*>(group.FindIdleInstance(slot));
}

IdleInstance* IdleInstance::CreateInGroup(IdleGroup& group, int slot) {
    if (group.FindIdleInstance(slot) != nullptr)
        return nullptr;
    auto* instance = new IdleInstance(slot);
    if (!group.AddIdleInstance(slot, instance)) {
        delete instance;
        return nullptr;
    }
    return instance;
}

IdleInstance* IdleInstance::GetInGroup(IdleGroup& group, int slot) {
    IdleInstance* instance = FindInGroup(group, slot);
    return instance != nullptr ? instance : CreateInGroup(group, slot);
}

IdleInstance::~IdleInstance() {
    EndAll(true);
}

int IdleInstance::GetBasePriority() const {
    if (mBasePriority)
        return *mBasePriority;
    const IdleSlotDefaults* defaults = GetSlotDefaults(mSlot);
    return defaults != nullptr ? defaults->mBasePriority : IdleSlotDefaults::kDefaultBasePriority;
}

bool IdleInstance::Transition::IsImmediate() const {
    return mKind == kTransitionImmediate || mTime < 0.0f || std::fabs(mTime) <= kTimeTolerance;
}

IdleInstance::Transition IdleInstance::Resolve(int kind, float time, const std::optional<IdleTransitionSettings>& own,
                                               const IdleTransitionSettings* slot) const {
    Transition transition{kind, time};
    if (kind == kTransitionFromSettings)
        transition.mKind =
            own ? own->mTransitionStyle
                : (slot != nullptr ? slot->mTransitionStyle : IdleTransitionSettings::kDefaultTransitionStyle);
    if (std::fabs(time + 1.0f) <= kTimeTolerance)
        transition.mTime =
            own ? own->mTransitionTime
                : (slot != nullptr ? slot->mTransitionTime : IdleTransitionSettings::kDefaultTransitionTime);
    if (transition.mKind == kTransitionImmediate)
        transition.mTime = 0.0f;
    return transition;
}

void IdleInstance::SetIdle(const Handle<Chore>& idle, int kind, float time) {
    if (!CanLoad(idle))
        return;
    Chore* chore = idle.GetObject();
    if (chore == nullptr)
        return;
    const bool first = !mpCurrent;
    const IdleSlotDefaults* defaults = GetSlotDefaults(mSlot);
    const IdleTransitionSettings* slot =
        defaults == nullptr ? nullptr : (first ? &defaults->mTransitionInDefault : &defaults->mTransitionDefault);
    const Transition transition = Resolve(kind, time, first ? mTransitionIn : mTransition, slot);

    Ptr<PlaybackController> controller(new PlaybackController());
    if (!controller)
        return;
    controller->SetFlags(PlaybackFlags::kLooping);
    if (!sPlayer(*chore, *controller, GetBasePriority())) {
        controller->Kill();
        return;
    }
    controller->mKillCallbacks.Add(new IdleCallback(this, &IdleInstance::OnControllerKilled));

    const Ptr<PlaybackController> old = std::exchange(mpCurrent, controller);
    const bool fade =
        !transition.IsImmediate() && (transition.mKind == kTransitionLinear || transition.mKind == kTransitionEase);
    if (!fade) {
        if (old)
            End(old, false);
        controller->Play();
        return;
    }
    if (old) {
        mTransitioningOut.push_back(old);
        old->mCompletionCallbacks.Add(new IdleCallback(this, &IdleInstance::OnFadeCompleted));
        old->FadeOut(transition.mTime, FadeKind(transition.mKind));
    }
    controller->FadeIn(transition.mTime, FadeKind(transition.mKind));
}

void IdleInstance::TransitionOut(int kind, float time) {
    const IdleSlotDefaults* defaults = GetSlotDefaults(mSlot);
    const Transition transition =
        Resolve(kind, time, mTransitionOut, defaults != nullptr ? &defaults->mTransitionOutDefault : nullptr);
    if (transition.IsImmediate()) {
        EndAll(false);
        return;
    }
    if (transition.mKind != kTransitionLinear && transition.mKind != kTransitionEase)
        return;
    if (!mpCurrent)
        return;
    const Ptr<PlaybackController> current = std::exchange(mpCurrent, nullptr);
    mTransitioningOut.push_back(current);
    current->mCompletionCallbacks.Add(new IdleCallback(this, &IdleInstance::OnFadeCompleted));
    current->FadeOut(transition.mTime, FadeKind(transition.mKind));
}

void IdleInstance::OnControllerKilled(PlaybackController* controller) {
    Detach(controller);
    if (mpCurrent.Get() == controller)
        mpCurrent = nullptr;
    RemoveFading(controller);
}

void IdleInstance::OnFadeCompleted(PlaybackController* controller) {
    Detach(controller);
    RemoveFading(controller);
}

void IdleInstance::Detach(PlaybackController* controller) {
    controller->mKillCallbacks.Remove(IdleCallback(this, &IdleInstance::OnControllerKilled));
    controller->mCompletionCallbacks.Remove(IdleCallback(this, &IdleInstance::OnFadeCompleted));
}

void IdleInstance::RemoveFading(PlaybackController* controller) {
    std::erase_if(mTransitioningOut, [&](const Ptr<PlaybackController>& held) { return held.Get() == controller; });
}

void IdleInstance::End(const Ptr<PlaybackController>& controller, bool complete) {
    Detach(controller.Get());
    if (complete)
        controller->CallCompletionCallbacks();
    controller->Stop();
    controller->Kill();
}

void IdleInstance::EndAll(bool complete) {
    // Taken out first: the controllers' own callbacks may reach this instance.
    std::vector<Ptr<PlaybackController>> ending = std::move(mTransitioningOut);
    mTransitioningOut.clear();
    if (mpCurrent)
        ending.insert(ending.begin(), std::exchange(mpCurrent, nullptr));
    for (const Ptr<PlaybackController>& controller : ending)
        End(controller, complete);
}
