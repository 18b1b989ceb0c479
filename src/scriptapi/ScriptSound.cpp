// The sound family and the audio and voice family: a sound file played by name on a new
// controller of its own (handed back, or waited for), a sound's pitch, and a voice's length.
#include "media/Sound.h"
#include "media/SoundData.h"
#include "media/VoiceData.h"
#include "playback/PlaybackController.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

namespace {

// How the forms differ: the extension the name is given, the key the sound hangs under, and
// whether argument 3 is a fade-in time or the voice switch.
enum class SoundForm { eSound, eAudio, eVoice };

const char* ExtensionOf(SoundForm form) {
    switch (form) {
    case SoundForm::eSound:
        return "dsp";
    case SoundForm::eAudio:
        return "aud";
    case SoundForm::eVoice:
        break;
    }
    return "vox";
}

struct SoundRequest {
    Handle<SoundData> mhSound;
    float mVolume = 1.0f;
    float mFadeIn = 0.0f;
    bool mbVoice = false;
};

// A name given the form's extension (the file itself may be found under another ending), or a
// sound resource's object; nil or nothing is no sound, silently.
Handle<SoundData> ToSoundHandle(lua_State* L, int index, const char* extension) {
    const ScriptArgs args(L);
    if (args.IsNil(index))
        return Handle<SoundData>();
    if (!args.IsText(index))
        return ScriptManager::ToHandle<SoundData>(L, index);
    String name = args.Text(index);
    name.SetExtension(extension);
    Handle<SoundData> handle;
    handle.SetObjectInfo(ScriptManager::GetHandle(name, GetMetaClassDescription<SoundData>()).GetObjectInfo());
    return handle;
}

// Reads the arguments and clears the stack.
SoundRequest ReadSoundRequest(lua_State* L, SoundForm form) {
    const ScriptArgs args(L);
    SoundRequest request;
    request.mhSound = ToSoundHandle(L, 1, ExtensionOf(form));
    if (args.Count() > 1)
        request.mVolume = args.Number(2);
    if (args.Count() > 2) {
        if (form == SoundForm::eVoice)
            request.mbVoice = args.Bool(3);
        else
            request.mFadeIn = args.Number(3);
    }
    lua_settop(L, 0);
    return request;
}

// The sound forms hang their sound under the empty key, where the pitch is looked for; null when
// it cannot be attached (the controller then holds no sound).
Sound* AttachUnderEmptyKey(PlaybackController* controller, const Handle<SoundData>& data) {
    auto* sound = new Sound();
    if (sound == nullptr)
        return nullptr;
    sound->SetSoundData(data);
    sound->SetController(controller);
    if (controller->AddObjData(sound, Symbol()) == nullptr) {
        delete sound;
        return nullptr;
    }
    return sound;
}

// A new controller as long as the sound, named after the sound as it was asked for, playing
// the sound at the volume (faded in for the sound and audio forms). Null when the sound cannot
// be had.
Ptr<PlaybackController> StartSound(const SoundRequest& request, SoundForm form) {
    SoundData* data = ScriptApi::ToLoadedResource(request.mhSound);
    if (data == nullptr)
        return nullptr;
    Ptr<PlaybackController> controller(new PlaybackController());
    if (controller == nullptr)
        return nullptr;
    // Before the sound binds: the group is chosen from the flags.
    if (request.mbVoice)
        controller->SetFlags(PlaybackFlags::kVoice);
    controller->SetLength(data->GetLength());
    controller->SetName(Symbol(request.mhSound.GetObjectName()));
    controller->SetContribution(request.mVolume);
    const Sound* sound = form == SoundForm::eSound ? AttachUnderEmptyKey(controller.Get(), request.mhSound)
                                                   : Sound::Attach(controller.Get(), request.mhSound);
    if (sound == nullptr) {
        controller->Kill();
        return nullptr;
    }
    if (form == SoundForm::eVoice || request.mFadeIn == 0.0f)
        controller->Play();
    else
        controller->FadeIn(request.mFadeIn);
    return controller;
}

// The controller, or nil when the sound cannot be had; nothing of ours is alive across the push.
int PlayAndReturn(lua_State* L, SoundForm form) {
    SoundRequest request = ReadSoundRequest(L, form);
    Ptr<PlaybackController> controller = StartSound(request, form);
    request = SoundRequest();
    PlaybackController* started = controller.Get();
    controller = nullptr;
    ScriptApi::PushController(L, started);
    return 1;
}

// No results: at once when the sound cannot be had or the thread cannot be suspended, else after
// the controller has ended.
int PlayAndWait(lua_State* L, SoundForm form) {
    SoundRequest request = ReadSoundRequest(L, form);
    Ptr<PlaybackController> controller = StartSound(request, form);
    request = SoundRequest();
    ScriptObject* thread = ScriptManager::GetCurrentThread();
    if (controller == nullptr || thread == nullptr || !ScriptManager::CanYield(L))
        return 0;
    ScriptManager::WaitForController(thread, controller.Get());
    // The wait holds its own count; ours must not cross the yield.
    controller = nullptr;
    return ScriptManager::Yield(L);
}

int SoundPlay(lua_State* L) {
    return PlayAndReturn(L, SoundForm::eSound);
}

int SoundPlayNoReturn(lua_State* L) {
    SoundRequest request = ReadSoundRequest(L, SoundForm::eSound);
    StartSound(request, SoundForm::eSound);
    return 0;
}

int SoundPlayAndWait(lua_State* L) {
    return PlayAndWait(L, SoundForm::eSound);
}

// Reaches only the sounds of the sound forms: the others hang under keys of their own.
int SoundSetPitch(lua_State* L) {
    Ptr<PlaybackController> controller = ScriptApi::ToController(L, 1);
    const float pitch = ScriptArgs(L).Number(2);
    lua_settop(L, 0);
    if (controller == nullptr)
        return 0;
    if (Sound* sound = controller->GetObjData<Sound>(Symbol(), false))
        sound->mPitch = pitch;
    return 0;
}

int AudioPlay(lua_State* L) {
    return PlayAndReturn(L, SoundForm::eAudio);
}

int AudioPlayAndWait(lua_State* L) {
    return PlayAndWait(L, SoundForm::eAudio);
}

int VoicePlay(lua_State* L) {
    return PlayAndReturn(L, SoundForm::eVoice);
}

int VoicePlayAndWait(lua_State* L) {
    return PlayAndWait(L, SoundForm::eVoice);
}

// The name as given (no extension put on it); 0 when the voice cannot be had.
int GetVoiceLength(lua_State* L) {
    const ScriptArgs args(L);
    Handle<VoiceData> handle;
    if (args.IsText(1))
        handle.SetObjectInfo(
            ScriptManager::GetHandle(args.Text(1), GetMetaClassDescription<VoiceData>()).GetObjectInfo());
    else
        handle = ScriptApi::ToResource<VoiceData>(L, 1);
    lua_settop(L, 0);
    const VoiceData* voice = ScriptApi::ToLoadedResource(handle);
    lua_pushnumber(L, voice != nullptr ? voice->mLength : 0.0f);
    return 1;
}

} // namespace

void RegisterSoundFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"SoundPlay", &SoundPlay},
        {"SoundPlayNoReturn", &SoundPlayNoReturn},
        {"SoundPlayAndWait", &SoundPlayAndWait},
        {"SoundSetPitch", &SoundSetPitch},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eSound, kFunctions);
}

void RegisterAudioAndVoiceFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"AudioPlay", &AudioPlay},           {"AudioPlayAndWait", &AudioPlayAndWait},
        {"VoicePlay", &VoicePlay},           {"VoicePlayAndWait", &VoicePlayAndWait},
        {"GetVoiceLength", &GetVoiceLength},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eAudioAndVoice, kFunctions);
}
