#include "playback/PlaybackHooks.h"

#include "meta/MetaClassDescription_Typed.h"
#include "playback/PlaybackController.h"

namespace {

PlaybackHooks sHooks;

} // namespace

const PlaybackHooks& GetPlaybackHooks() {
    return sHooks;
}

void SetPlaybackHooks(const PlaybackHooks& hooks) {
    sHooks = hooks;
}

void RegisterPlaybackTypes() {
    GetMetaClassDescription<PlaybackController>();
}
