#pragma once

// The hooks the application shell installs into the libraries below it, once, from the start-up
// sequence:
// - message boxes (platform) are written to the engine console, at level 0 without a channel,
//   as "caption: text" (the console's writer puts them on standard error); off the main thread
//   or without a console they stay headless boxes on standard error;
// - assertion reports (core) go to the platform object's ReportAssert.
void InstallAppHooks();
