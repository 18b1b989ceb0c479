#include "core/math/Vector2.h"

#include "core/math/CompactEncoding.h"

uint32_t Vector2::Pack32(const Vector2& min, const Vector2& max) const {
    return PackField(x, min.x, max.x, 16) | PackField(y, min.y, max.y, 16) << 16;
}

void Vector2::Unpack32(uint32_t code, const Vector2& min, const Vector2& max) {
    x = UnpackField(code, min.x, max.x, 16);
    y = UnpackField(code >> 16, min.y, max.y, 16);
}
