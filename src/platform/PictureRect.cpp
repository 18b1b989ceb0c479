#include "platform/PictureRect.h"

#include <algorithm>
#include <cmath>

WindowRect FitPictureRect(int32_t areaWidth, int32_t areaHeight, int32_t pictureWidth, int32_t pictureHeight) {
    if (areaWidth <= 0 || areaHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0)
        return WindowRect{0, 0, std::max(areaWidth, 0), std::max(areaHeight, 0)};
    int32_t width = areaWidth;
    int32_t height = areaHeight;
    // 64-bit products: a wide area times a tall picture passes 2^31.
    if (static_cast<int64_t>(areaWidth) * pictureHeight > static_cast<int64_t>(areaHeight) * pictureWidth)
        width = static_cast<int32_t>(static_cast<int64_t>(areaHeight) * pictureWidth / pictureHeight);
    else
        height = static_cast<int32_t>(static_cast<int64_t>(areaWidth) * pictureHeight / pictureWidth);
    const int32_t left = (areaWidth - width) / 2;
    const int32_t top = (areaHeight - height) / 2;
    return WindowRect{left, top, left + width, top + height};
}

namespace {

int32_t PixelAlong(double at, int32_t start, int32_t shownLength, int32_t pictureLength) {
    if (shownLength <= 0 || pictureLength <= 0)
        return 0;
    const double scaled = (at - start) * pictureLength / shownLength;
    // Written so that a NaN takes the first pixel.
    if (!(scaled >= 0.0))
        return 0;
    if (scaled >= pictureLength)
        return pictureLength - 1;
    return static_cast<int32_t>(std::floor(scaled));
}

} // namespace

WindowPoint AreaToPicturePixel(const WindowRect& shown, int32_t pictureWidth, int32_t pictureHeight, double x,
                               double y) {
    return WindowPoint{PixelAlong(x, shown.mLeft, shown.Width(), pictureWidth),
                       PixelAlong(y, shown.mTop, shown.Height(), pictureHeight)};
}

void PicturePixelToArea(const WindowRect& shown, int32_t pictureWidth, int32_t pictureHeight, int32_t x, int32_t y,
                        double* areaX, double* areaY) {
    const double scaleX = pictureWidth > 0 ? static_cast<double>(shown.Width()) / pictureWidth : 1.0;
    const double scaleY = pictureHeight > 0 ? static_cast<double>(shown.Height()) / pictureHeight : 1.0;
    *areaX = shown.mLeft + (x + 0.5) * scaleX;
    *areaY = shown.mTop + (y + 0.5) * scaleY;
}
