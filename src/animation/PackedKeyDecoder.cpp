#include "animation/PackedKeyDecoder.h"

float DequantizeSignedCode(std::uint32_t code, std::uint32_t width, float scale) {
    if (width == 0)
        return 0.0f;
    return -scale + 2.0f * scale * static_cast<float>(code) / QuantizationMask(width);
}
