#pragma once

#include <cstdint>

// The letterbox rule of the render aspect ratio (RenderDevice::GetRenderAspectRatio), which the
// display settings apply to the back buffer and the draw pipeline to its views.

// The area of a width x height target that keeps the render aspect ratio: full height and
// centred across when the target is wider (pillarbox), else full width and centred down
// (letterbox). Sizes truncate toward zero; a ratio that gives no finite size leaves the whole
// target.
void ComputeLetterboxViewport(std::int32_t width, std::int32_t height, std::int32_t* x, std::int32_t* y,
                              std::int32_t* viewportWidth, std::int32_t* viewportHeight);
// The height of each bar above and below the letterboxed area: 0 in the pillarbox case and
// when a bar would be less than 2 rows high.
std::int32_t GetLetterboxBarHeight(std::int32_t width, std::int32_t height);
