#pragma once

#include "platform/WindowSystem.h"

#include <cstdint>

// How a window shows the picture the renderer draws (its back buffer): as large as the window's
// drawable area allows with the picture's shape kept, centred, with black bars on the two other
// sides. The renderer draws by FitPictureRect and the window system maps the pointer by the same
// rectangle, so what the pointer is over is what the player sees under it.

// The picture's rectangle in an area of areaWidth x areaHeight pixels (origin top-left). Sizes
// that are not positive give the whole area.
WindowRect FitPictureRect(int32_t areaWidth, int32_t areaHeight, int32_t pictureWidth, int32_t pictureHeight);

// The picture pixel under the area point (x, y), in area pixels (a pixel's centre is at +0.5). A
// point over the bars or beyond the area takes the nearest pixel of the picture's edge.
WindowPoint AreaToPicturePixel(const WindowRect& shown, int32_t pictureWidth, int32_t pictureHeight, double x,
                               double y);

// The area point at the centre of a picture pixel.
void PicturePixelToArea(const WindowRect& shown, int32_t pictureWidth, int32_t pictureHeight, int32_t x, int32_t y,
                        double* areaX, double* areaY);
