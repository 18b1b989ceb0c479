#pragma once

class PlaybackController;
class WeakPointerID;

// What playback asks of the libraries above it. Each hook is set by the Install<Lib>Hooks() of
// the library named beside it, through SetPlaybackHooks; start-up calls those installers.
//
// Set on the main thread while no job worker runs; read from any thread.
struct PlaybackHooks {
    // scene (not there yet): the time scale of the scene a controller tree plays in, the object
    // that PlaybackController::SetScene was given (never null here). Null: 1.0.
    float (*mpGetSceneTimeScale)(WeakPointerID* scene) = nullptr;
    // script (not there yet): unbinds the script object bound to the controller and releases it
    // to Lua (ScriptObject::SetObject with null, then ReleaseToLua). Called by the controller's
    // destructor, first, only while a script object is bound (meta operation
    // eMetaOpScriptLock without its eMetaOpScriptUnlock). Null: nothing is unbound.
    void (*mpUnbindScriptObject)(PlaybackController* controller) = nullptr;

    // Each hook by name with whether it is set, for the start-up check.
    template <class Visit> void ForEach(Visit&& visit) const {
        visit("mpGetSceneTimeScale", mpGetSceneTimeScale != nullptr);
        visit("mpUnbindScriptObject", mpUnbindScriptObject != nullptr);
    }
};
static_assert(sizeof(PlaybackHooks) == 2 * sizeof(void (*)()), "a new hook needs its line in ForEach");

const PlaybackHooks& GetPlaybackHooks();
// Replaces every hook at once: an installer copies GetPlaybackHooks(), sets its own and passes
// it back. Install<Lib>Hooks() only (tests excepted).
void SetPlaybackHooks(const PlaybackHooks& hooks);

// Makes PlaybackController known to the registry. Calling it again changes nothing.
void RegisterPlaybackTypes();
