#pragma once

#include <string>

// Which drivers the process runs on, for one diagnostic line: the video driver of the window
// system, the renderer that draws, the audio output. Each is set by whoever opens it; an unset
// one reads "none". Safe from any thread.
namespace PlatformDrivers {

void SetVideo(const std::string& name);
void SetRenderer(const std::string& name);
void SetAudio(const std::string& name);

// "video x11, renderer OpenGL (llvmpipe), audio pulseaudio".
std::string Describe();

// What the libraries under the drivers print of their own (SDL's log, ALSA's errors) goes to
// the debug output only when verbose; otherwise it is dropped, since it reads as errors to a
// player (a missing sound card, an absent display server).
void SetLogVerbose(bool verbose);
bool IsLogVerbose();

} // namespace PlatformDrivers
