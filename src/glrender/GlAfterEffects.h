#pragma once

#include "glrender/GlPrograms.h"
#include "platform/RenderBackend.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// The GLSL programs that stand in for the after effects, one pass each, over a full-screen quad
// into the bound framebuffer. What each draws (c a colour in 0..1, uv the pixel's place in the
// picture, every map sampled at uv unless said otherwise):
//
// - blur steps 34 to 37 (the frame map, then "sGaussX1Map" .. "sGaussX3Map" into the next), two
//   passes: across, map(uv - d) / 4 + map(uv) / 2 + map(uv + d) / 4 with d one pixel of the
//   target across, filtered linearly; then the same down over what the first pass wrote
//   ("sTempTextureMap"), so the redirect of the frame map ends with the step's first pass;
// - glow 31: frame + "sGaussX4Map", held to 1, the frame's alpha kept;
// - 2-D shadow mask 29: m = "s2DShadowTexture".a (the casters), b = "sGaussX3Map".a (their blur);
//   red clamp(size x max(b - m, 0), 0, 1) (the contour), green m;
// - 2-D shadow 30: shade = clamp(contour x mask.r + background x (1 - mask.g), 0, 1), frame x
//   (1 - shade);
// - outline 47: where "sDepthtTargetMap" (the outline silhouettes) has alpha below 0.5, the
//   colour of the first silhouette pixel found within the outline size (steps of one of its
//   pixels, outwards, in the eight directions; at most 8) with alpha 1, else transparent;
// - outline 48: the frame mixed toward "sOutlineTargetMap" by its alpha;
// - depth of field 32: b = 1 - the frame's alpha (the sharpness its depth-of-field passes
//   wrote), l1 = "sGaussX1Map" and l2 = "sGaussX2Map" filtered linearly; mix(frame, l1, 2 b) for
//   b up to 0.5, else mix(l1, l2, 2 b - 1); alpha 1;
// - levels 40 and tint 41: the colour grade's program (RenderColorGrade) over the frame map.
//
// Main thread only, with the context current.
class GlAfterEffects {
public:
    // The passes of the type: 2 for the blur steps, 1 for the other types above, 0 for the
    // others of the renderer's table.
    static int GetPassCount(std::int32_t type);
    // The types (below 64) whose passes read the map, in type order.
    static std::vector<std::int32_t> GetTypesReading(RenderScreenMap map);

    // Draws the pass into the bound framebuffer of width x height. textureName gives the GL name
    // of a device texture (0: none; such a map reads black).
    void Draw(const RenderScreenEffect& effect, std::int32_t width, std::int32_t height,
              const std::function<unsigned(RenderTextureId)>& textureName, GlProgram::Set& programs);
    // Deletes the programs and the quad (the context is still current).
    void Release();
    // Forgets them: their context is gone.
    void Forget();

private:
    unsigned GetProgram(int kind);
    void BindQuad();

    std::map<int, unsigned> mPrograms; // by kind; 0: did not compile
    unsigned mVertexArray = 0;
    unsigned mQuadBuffer = 0;
};
