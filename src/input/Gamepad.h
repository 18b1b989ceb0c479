#pragma once

#include "core/math/Vector2.h"

// The one game controller of the process, read through the platform's game-controller source
// (GamepadSource). It is chosen once at start-up and polled at the start of every input step;
// its changes become raw input events: stick and trigger moves as stick events (or, with stick
// events off, mouse moves of a virtual cursor the left stick steers), and its buttons, triggers
// and hat as platform button codes that the platform mapper turns into the engine's codes. A
// second A press within 0.35 s is a double click.
//
// The chooser takes the first device the source lists: a pad of the standard layout gets the
// standard pad's axes (right stick on Rx, Ry; the triggers share Z), any other joystick the
// alternate layout (right stick on Z, Rz; no trigger). Device names are not looked at: the
// platform's names do not tell pad makers apart.
//
// Main thread only.

// Whether a pad was chosen, and whether it has the standard pad layout.
bool IsGamepadFound();
bool IsXboxJoystick();
// Chooses the controller from the installed source (once; later calls change nothing).
void InitGamepad();
// One poll with the frame timer's running time.
void PollGamepad();
// One poll at the given running time (seconds).
void PollGamepadAt(float seconds);
void EnableJoystick(bool enable);
bool IsJoystickEnabled();
// Each kept within 0..1.
void SetJoystickDeadZones(float left, float right);
void SetJoystickCursorLimits(float minX, float minY, float maxX, float maxY);
Vector2 GetJoystickCursorPos();
void SetJoystickCursorPos(float x, float y);
// Forgets the device and every remembered value (tests, and a new source).
void ResetGamepad();
