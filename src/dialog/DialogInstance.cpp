#include "dialog/DialogInstance.h"

#include "chore/Chore.h"
#include "chore/StyleGuide.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "dialog/DialogItemInstance.h"
#include "dialog/DialogManagerState.h"
#include "playback/PlaybackConstants.h"

namespace {

// The chore's fade time: the default chore fade time for chores that fade, else 0.
float BGChoreFadeTime(const Handle<Chore>& chore) {
    const Chore* object = chore.GetObject();
    return object != nullptr && object->mFlags.Test(Chore::kFadeInAndOut) ? kDefaultChoreFadeTime : 0.0f;
}

} // namespace

DialogInstance::DialogInstance(const Handle<DialogResource>& resource) : mhResource(resource) {}

DialogInstance::~DialogInstance() {
    if (!mbFinished)
        Stop();
    // An instance never filed under an id started no statuses of its own.
    if (mInstanceID != -1)
        ActingPaletteClass::EndDialogStatuses(mInstanceID);
    // Element instances deleted after this point may find the instance unfiled and could not pop
    // their levels, so every chore goes completely here, whatever its stack holds.
    while (!mBGChores.empty()) {
        auto first = mBGChores.begin();
        ConsoleLog(ConsoleLevel::kDetail, nullptr, "Removing BG Chore: %s\n", first->first.c_str());
        const String name = first->first;
        EndBGChore(name, first->second);
        mBGChores.erase(name);
    }
    DeleteDialogInstances();
    delete mpSoloItem;
    mpSoloItem = nullptr;
}

Handle<DialogResource> DialogInstance::GetResource() const {
    return mhResource.GetHandle();
}

void DialogInstance::Stop() {
    const int id = mInstanceID;
    mEndCallbacks.Call(&id, GetMetaClassDescription<int>());
    mbFinished = true;
    mActiveDialogName = String();
}

const DialogInstance::BGChoreState* DialogInstance::FindBGChore(const String& name) const {
    const auto found = mBGChores.find(name);
    return found != mBGChores.end() ? &found->second : nullptr;
}

void DialogInstance::AddBGChore(const String& name, int priority) {
    if (auto found = mBGChores.find(name); found != mBGChores.end()) {
        if (found->second.mpController != nullptr)
            found->second.mpController->SetPriority(priority);
        found->second.mPriorities.Add(priority);
        return;
    }
    const Handle<Chore> chore(name);
    Chore* object = chore.GetObject();
    if (object == nullptr)
        return;
    const float fadeTime = BGChoreFadeTime(chore);
    BGChoreState& state = mBGChores[name];
    PlaybackController* controller = nullptr;
    {
        DialogPublishingScope publishing(mInstanceID);
        controller = new PlaybackController();
        if (controller != nullptr) {
            state.mpController = controller;
            object->CreateInstance(priority, nullptr, controller);
            if (object->mFlags.Test(Chore::kLooping))
                controller->SetFlags(PlaybackFlags::kLooping);
            else
                controller->ClearFlags(PlaybackFlags::kLooping);
        }
    }
    if (controller != nullptr) {
        if (fadeTime > 0.0f)
            controller->FadeIn(fadeTime);
        else
            controller->Play();
    }
    state.mPriorities.Add(priority);
}

void DialogInstance::RemoveBGChore(const String& name) {
    const auto found = mBGChores.find(name);
    if (found == mBGChores.end())
        return;
    BGChoreState& state = found->second;
    if (state.mPriorities.GetSize() > 0)
        state.mPriorities.RemoveElement(state.mPriorities.GetSize() - 1);
    if (state.mPriorities.GetSize() > 0) {
        if (state.mpController != nullptr)
            state.mpController->SetPriority(state.mPriorities[state.mPriorities.GetSize() - 1]);
        return;
    }
    EndBGChore(name, state);
    mBGChores.erase(found);
}

void DialogInstance::RemoveAllBGChores() {
    DCArray<String> names;
    for (const auto& entry : mBGChores)
        names.AppendElement(entry.first);
    for (const String& name : names) {
        ConsoleLog(ConsoleLevel::kDetail, nullptr, "Removing BG Chore: %s\n", name.c_str());
        RemoveBGChore(name);
    }
}

void DialogInstance::EndBGChore(const String& name, BGChoreState& state) {
    Ptr<PlaybackController> controller = std::move(state.mpController);
    state.mpController = nullptr;
    if (controller == nullptr)
        return;
    const float fadeTime = BGChoreFadeTime(Handle<Chore>(name));
    if (fadeTime > 0.0f) {
        controller->FadeOut(fadeTime);
    } else {
        controller->CallCompletionCallbacks();
        controller->Kill();
    }
}

void DialogInstance::SetSoloItemInstance(DialogItemInstance* item) {
    if (item == mpSoloItem)
        return;
    delete mpSoloItem;
    mpSoloItem = item;
}
