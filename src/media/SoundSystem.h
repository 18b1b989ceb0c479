#pragma once

#include "platform/AudioSystem.h"

#include <cstdint>
#include <mutex>
#include <string>

class AudioCapture;
class Clock;

// The engine's one sound-library set-up: a system with a private 15 MiB pool, every file opened
// through the engine's file system, and four channel groups under the master group. Each frame
// in which game time advances, Update sets the group volumes from three layers of factors
// (the player's volumes and the mixing levels of the main preferences, the open scenes'
// levels), applies the scene's reverb preset, lets the library work, advances every Sound and
// trims cached sound data.
//
// Main thread only, except the library callbacks (memory, files, channels), which take the
// locks below. Lock order: sound lock, sound-data list lock, engine file lock.
namespace SoundSystem {

// Indices of the volume factors.
enum FactorIndex : int { eFactorMaster, eFactorVoice, eFactorSfx, eFactorMusic, eFactorAmbient, eFactorCount };

// Channel groups under the master group, in the order they are created.
enum GroupId : int { eGroupVoice, eGroupMusic, eGroupAmbient, eGroupSfx, eGroupCount };

inline constexpr std::uint32_t kPoolBytes = 0xF00000;
inline constexpr int kChannelCount = 24;
inline constexpr int kReverbPresetCount = 27;

// The volume of one layer stack: the player's volume x the mixing level (main preferences) x
// the open scenes' level of that index.
float GetVolumeFactor(FactorIndex index);

// Where the mix goes; read by Initialize. The null output is the default (tests, --headless);
// the executable asks for the device. The clock drives the null output (null: the engine's).
void SetOutput(Audio::OutputType output);
void SetClock(Clock* clock);
// Where the mix is also written, by the clock above (Audio::System::setCapture); null: nowhere.
void SetCapture(AudioCapture* capture);

// Sets the system up once; true, also when it already is. A library that refuses to start
// leaves the sound system off (every sound stays silent) and still answers true: a game runs
// without sound.
bool Initialize();
// Stops every sound, closes every open sound data, releases the groups, the system and the pool.
void Shutdown();
bool IsInitialized();
// The per-frame step (see above).
void Update();

// Clears the saved mute, ends any temporary mute and mutes or unmutes the master group.
void SetMasterMute(bool mute);
// Mutes the master group through the next frames updates; the mute state from before returns
// in the update after them. A running temporary mute only ever grows.
void MuteForFrames(int frames);
// Pauses or resumes the channel of every Sound that has one.
void PauseAllSounds(bool pause);
void SetMasterVolume(float volume);
float GetMasterVolume(); // 1.0 without a system
void SetMasterPaused(bool paused);
bool IsMasterPaused(); // false without a system
bool IsMasterMuted();  // false without a system

// "FMOD_ERR(0x%08X)" of a library result.
std::string ErrorString(int result);

Audio::System* GetSystem();
// Null before Initialize.
Audio::ChannelGroup* GetGroup(GroupId group);
Audio::ChannelGroup* GetMasterGroup();

// The reverb preset table: names "Off" to "Psychotic". Out of range: null.
const char* GetReverbPresetName(int index);
const Audio::ReverbProperties* GetReverbPreset(int index);
// The row Update applies: a scene's "Scene Audio Reverb".
int GetReverbPresetIndex();

// The out-of-memory flag: set by a failed library allocation, consumed by the next update.
void ReportOutOfMemory();

// Starting, stopping and the channel callbacks of every Sound.
std::recursive_mutex& GetSoundLock();

} // namespace SoundSystem
