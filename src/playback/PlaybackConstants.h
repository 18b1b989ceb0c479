#pragma once

#include <cstdint>

// The bits of PlaybackController::mFlags and the numbers the controllers work with. Bits that
// callers above playback set and read are listed with the caller's reading; the controller
// itself never tests those.
namespace PlaybackFlags {

// Values that answer IsConstant are not handed to a chore agent (read by chores).
inline constexpr std::uint32_t kSkipConstantValues = 0x1;
// Play or Pause ran since the last per-frame pass; that pass clears it without advancing.
inline constexpr std::uint32_t kJustStarted = 0x4;
// The end (or the end of a fade-out) was reached: the next pass calls the completion callbacks,
// then kills the controller unless it is paused.
inline constexpr std::uint32_t kEndReached = 0x8;
// Started by Play or Pause; cleared by Stop and Kill. Only playing controllers advance.
inline constexpr std::uint32_t kPlaying = 0x10;
// Does not advance. A controller with a parent answers paused from its root (IsPaused).
inline constexpr std::uint32_t kPaused = 0x20;
// At its end the time wraps and mLoops counts up, instead of ending.
inline constexpr std::uint32_t kLooping = 0x40;
// The current (evaluated) time follows the parent's current time instead of mTime.
inline constexpr std::uint32_t kTimeSynced = 0x80;
// The running fade is a fade-in (FadeIn).
inline constexpr std::uint32_t kFadingIn = 0x100;
// The running fade is a fade-out (FadeOut): its end marks kEndReached.
inline constexpr std::uint32_t kFadingOut = 0x200;
// A contribution fade runs with every advance.
inline constexpr std::uint32_t kFadeRunning = 0x400;
// Set by Kill; the completion callbacks are not called by it.
inline constexpr std::uint32_t kKilled = 0x1000;
// One bit, two readings by two callers: the sound layer plays the controller's sounds in the
// "voice" channel group (also set for language lines); the chore path plays the animation
// without an animation manager.
inline constexpr std::uint32_t kVoice = 0x2000;
inline constexpr std::uint32_t kPlayWithoutAnimationManager = kVoice;
// Advances by the frame's unscaled step; its sounds are not pulled back to the controller's time.
inline constexpr std::uint32_t kUnscaledTime = 0x8000;
// Sounds play in the "music" channel group.
inline constexpr std::uint32_t kMusic = 0x10000;
// On reaching its end (not looping) the controller also pauses, so the pass after completes it
// without killing it.
inline constexpr std::uint32_t kPauseAtEnd = 0x20000;
// Exempt from the leak check (the script let it drift).
inline constexpr std::uint32_t kNoLeakCheck = 0x40000;
// Sounds play in the "ambient" channel group.
inline constexpr std::uint32_t kAmbient = 0x80000;
// Sounds re-align to the controller's time at their next update, which clears it. Set by a
// script time change, on the root of every controller when the engine resumes, and by a scene
// whose time scale changed.
inline constexpr std::uint32_t kResynchronise = 0x100000;
// The effective contribution is not derived from mContribution and the parent's.
inline constexpr std::uint32_t kContributionDisabled = 0x200000;
// The chore of a timed text or a Dialog 2.0 exchange: a root with it shows "Is Silent" lines.
inline constexpr std::uint32_t kGeneratedLineChore = 0x400000;
// The running fade pauses the controller when it ends.
inline constexpr std::uint32_t kPauseAtFadeEnd = 0x800000;
// Contributes: the active weight is the effective contribution (0 otherwise).
inline constexpr std::uint32_t kActive = 0x1000000;
// A subtitle's own controller was advanced to its end.
inline constexpr std::uint32_t kSubtitleAdvanced = 0x2000000;

inline constexpr std::uint32_t kFadeBits = kFadingIn | kFadingOut | kFadeRunning | kPauseAtFadeEnd;

} // namespace PlaybackFlags

// How a contribution fade moves from its start value to its target.
enum PlaybackFadeKind : int {
    ePlaybackFadeLinear = 0,
    ePlaybackFadeEased = 1, // smoothstep: slow at both ends
};

// A controller shorter than this (seconds) cannot play: the pass completes and kills it.
inline constexpr float kPlaybackMinLength = 0.0001f;
// The fade time (seconds) of dialog and chore-node playback when the chore asks for a fade-in.
inline constexpr float kDefaultChoreFadeTime = 0.25f;
