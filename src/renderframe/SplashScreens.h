#pragma once

#include "core/String.h"

#include <vector>

// The splash screens shown on the process's first frame: textures by resource name, each drawn
// over the whole back buffer (white tint) in its own presented frame, pollExits (the engine's
// hardware exits, not forced; none when null) called after every present. The screens come from
// the data, named here before the first frame (none: nothing is shown). A name that does not
// load is skipped. Each shown screen is a RenderFrameLog record (eRecordSplashScreen). Main
// thread only.
void SetSplashScreens(const std::vector<String>& textureNames);
// Answers the number of screens shown.
int ShowSplashScreens(void (*pollExits)(bool force) = nullptr);
