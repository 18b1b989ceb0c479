#pragma once

#include "core/math/Color.h"
#include "core/math/Vector3.h"
#include "render/Z4Texture.h"
#include "resources/Handle.h"

// What one frame draws of the game cursor: the texture as a screen quad over an area of the
// given size, its lower-left corner at mPosition (pixels from the area's lower-left corner),
// mSize pixels a side. The game cursor (app) computes it; the draw pipeline draws it.
struct GameCursorQuad {
    Handle<Z4Texture> mTexture;
    float mAreaWidth = 0.0f;
    float mAreaHeight = 0.0f;
    Vector3 mPosition;
    float mSize = 0.0f;
    Color mColor;
};
