#pragma once

#include <cstdint>

// The renderer's viewport record: the area of the target a draw covers and its depth range. A
// seventh word follows that both constructors clear and nothing reads.
struct RenderViewport {
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    std::int32_t mOriginX = 0;
    std::int32_t mOriginY = 0;
    float mMinZ = 0.0f;
    float mMaxZ = 0.0f;
    std::uint32_t mReserved = 0;

    RenderViewport() = default;
    RenderViewport(std::int32_t width, std::int32_t height, std::int32_t originX, std::int32_t originY, float minZ,
                   float maxZ)
        : mWidth(width), mHeight(height), mOriginX(originX), mOriginY(originY), mMinZ(minZ), mMaxZ(maxZ) {}

    bool operator==(const RenderViewport& other) const {
        return mWidth == other.mWidth && mHeight == other.mHeight && mOriginX == other.mOriginX &&
               mOriginY == other.mOriginY && mMinZ == other.mMinZ && mMaxZ == other.mMaxZ;
    }
};
