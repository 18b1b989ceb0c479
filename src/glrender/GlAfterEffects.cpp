#include "glrender/GlAfterEffects.h"

#include "glrender/GlRenderBackend.h"
#include "platform/DebugOutput.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <string>

namespace {

enum ProgramKind : int { eBlur, eGlow, e2DShadowMask, e2DShadow, eOutlineFind, eOutlineOver, eDepthOfField };

// Every program reads up to three maps and four values; uTexel is the target's pixel size.
constexpr const char* kFragmentHead = R"(#version 330 core
in vec2 vTexCoord0;
uniform sampler2D uMap0;
uniform sampler2D uMap1;
uniform sampler2D uMap2;
uniform vec4 uValues;
uniform vec2 uTexel;
out vec4 oColor;
)";

constexpr const char* kBlurSource = R"(
void main() {
    vec2 step = uValues.xy * uTexel;
    oColor = 0.25 * texture(uMap0, vTexCoord0 - step) + 0.5 * texture(uMap0, vTexCoord0) +
             0.25 * texture(uMap0, vTexCoord0 + step);
}
)";

constexpr const char* kGlowSource = R"(
void main() {
    vec4 frame = texture(uMap0, vTexCoord0);
    oColor = vec4(min(frame.rgb + texture(uMap1, vTexCoord0).rgb, 1.0), frame.a);
}
)";

constexpr const char* k2DShadowMaskSource = R"(
void main() {
    float casters = texture(uMap0, vTexCoord0).a;
    float blurred = texture(uMap1, vTexCoord0).a;
    oColor = vec4(clamp(uValues.x * max(blurred - casters, 0.0), 0.0, 1.0), casters, 0.0, 1.0);
}
)";

constexpr const char* k2DShadowSource = R"(
void main() {
    vec4 frame = texture(uMap0, vTexCoord0);
    vec4 mask = texture(uMap1, vTexCoord0);
    float shade = clamp(uValues.x * mask.r + uValues.y * (1.0 - mask.g), 0.0, 1.0);
    oColor = vec4(frame.rgb * (1.0 - shade), frame.a);
}
)";

constexpr const char* kOutlineFindSource = R"(
void main() {
    vec2 pixel = 1.0 / vec2(textureSize(uMap0, 0));
    oColor = vec4(0.0);
    if (texture(uMap0, vTexCoord0).a >= 0.5)
        return;
    int steps = int(min(ceil(uValues.x), 8.0));
    for (int s = 1; s <= steps; ++s) {
        for (int d = 0; d < 8; ++d) {
            vec2 dir = vec2(d < 3 ? -1.0 : d > 4 ? 1.0 : 0.0, d == 0 || d == 3 || d == 5 ? -1.0 : d == 2 || d == 4 || d == 7 ? 1.0 : 0.0);
            if (length(dir * float(s)) > uValues.x + 0.5)
                continue;
            vec4 there = texture(uMap0, vTexCoord0 + dir * float(s) * pixel);
            if (there.a >= 0.5) {
                oColor = vec4(there.rgb, 1.0);
                return;
            }
        }
    }
}
)";

constexpr const char* kOutlineOverSource = R"(
void main() {
    vec4 frame = texture(uMap0, vTexCoord0);
    vec4 outline = texture(uMap1, vTexCoord0);
    oColor = vec4(mix(frame.rgb, outline.rgb, outline.a), frame.a);
}
)";

// The frame's alpha holds the sharpness its depth-of-field passes wrote.
constexpr const char* kDepthOfFieldSource = R"(
void main() {
    vec4 frame = texture(uMap0, vTexCoord0);
    vec3 level1 = texture(uMap1, vTexCoord0).rgb;
    vec3 level2 = texture(uMap2, vTexCoord0).rgb;
    float blur = clamp(1.0 - frame.a, 0.0, 1.0);
    vec3 color = blur <= 0.5 ? mix(frame.rgb, level1, 2.0 * blur) : mix(level1, level2, 2.0 * blur - 1.0);
    oColor = vec4(color, 1.0);
}
)";

const char* SourceOf(int kind) {
    switch (kind) {
    case eBlur:
        return kBlurSource;
    case eGlow:
        return kGlowSource;
    case e2DShadowMask:
        return k2DShadowMaskSource;
    case e2DShadow:
        return k2DShadowSource;
    case eOutlineFind:
        return kOutlineFindSource;
    case eDepthOfField:
        return kDepthOfFieldSource;
    default:
        return kOutlineOverSource;
    }
}

// The program's inputs: which maps, filtered how, and its values.
struct PassInputs {
    static constexpr int kMaps = 3;
    int mKind = -1; // -1: the grade program
    RenderScreenMap mMaps[kMaps] = {eScreenMapFrame, eScreenMapCount, eScreenMapCount};
    bool mbLinear[kMaps] = {false, false, false};
    float mValues[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

bool ChooseInputs(const RenderScreenEffect& effect, PassInputs* inputs) {
    switch (effect.mEffectType) {
    case 34:
    case 35:
    case 36:
    case 37:
        // Across in pass 0 from the step's source, down in pass 1 from what pass 0 wrote.
        inputs->mKind = eBlur;
        if (effect.mPass > 0)
            inputs->mMaps[0] = eScreenMapTemp;
        else if (effect.mEffectType == 34)
            inputs->mMaps[0] = eScreenMapFrame;
        else
            inputs->mMaps[0] = static_cast<RenderScreenMap>(eScreenMapGauss1 + effect.mEffectType - 35);
        inputs->mbLinear[0] = true;
        inputs->mValues[0] = effect.mPass > 0 ? 0.0f : 1.0f;
        inputs->mValues[1] = effect.mPass > 0 ? 1.0f : 0.0f;
        return true;
    case 31:
        *inputs = {eGlow, {eScreenMapFrame, eScreenMapGauss4, eScreenMapCount}, {false, true, false}, {}};
        return true;
    case 29:
        *inputs = {e2DShadowMask,
                   {eScreenMap2DShadow, eScreenMapGauss3, eScreenMapCount},
                   {false, true, false},
                   {effect.m2DShadowSize}};
        return true;
    case 30:
        *inputs = {e2DShadow,
                   {eScreenMapFrame, eScreenMap2DShadowMask, eScreenMapCount},
                   {false, false, false},
                   {effect.m2DShadowContour, effect.m2DShadowBackground}};
        return true;
    case 47:
        *inputs = {eOutlineFind,
                   {eScreenMapDepth, eScreenMapCount, eScreenMapCount},
                   {false, false, false},
                   {effect.mOutlineSize}};
        return true;
    case 48:
        *inputs = {eOutlineOver, {eScreenMapFrame, eScreenMapOutline, eScreenMapCount}, {false, false, false}, {}};
        return true;
    case 32:
        // The blur levels are smaller than the frame: read between their texels.
        *inputs = {eDepthOfField, {eScreenMapFrame, eScreenMapGauss1, eScreenMapGauss2}, {false, true, true}, {}};
        return true;
    case 40:
    case 41:
        inputs->mKind = -1;
        return true;
    default:
        return false;
    }
}

void BindMap(int stage, unsigned name, bool linear) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(stage));
    glBindTexture(GL_TEXTURE_2D, name);
    if (name == 0)
        return;
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

} // namespace

int GlAfterEffects::GetPassCount(std::int32_t type) {
    PassInputs inputs;
    RenderScreenEffect effect;
    effect.mEffectType = type;
    if (!ChooseInputs(effect, &inputs))
        return 0;
    return inputs.mKind == eBlur ? 2 : 1;
}

unsigned GlAfterEffects::GetProgram(int kind) {
    const auto found = mPrograms.find(kind);
    if (found != mPrograms.end())
        return found->second;
    unsigned& program = mPrograms[kind];
    std::string log;
    program = GlProgram::Build(GlProgram::kScreenQuadVertexSource, std::string(kFragmentHead) + SourceOf(kind), &log);
    if (program == 0) {
        DebugOutput::Printf("GlRenderBackend: the after-effect program %d does not build: %s\n", kind, log.c_str());
        return program;
    }
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "uMap0"), 0);
    glUniform1i(glGetUniformLocation(program, "uMap1"), 1);
    glUniform1i(glGetUniformLocation(program, "uMap2"), 2);
    return program;
}

void GlAfterEffects::BindQuad() {
    if (mVertexArray == 0) {
        // A strip of four corners in clip space with their texture coordinates: framebuffers and
        // the targets read both keep rows top first, so uv maps texel for pixel.
        static constexpr float kCorners[20] = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, -1, 1, 0, 0, 1, 1, 1, 0, 1, 1};
        glGenVertexArrays(1, &mVertexArray);
        glGenBuffers(1, &mQuadBuffer);
        glBindVertexArray(mVertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, mQuadBuffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof(kCorners), kCorners, GL_STATIC_DRAW);
        glEnableVertexAttribArray(eRenderMeshPosition);
        glVertexAttribPointer(eRenderMeshPosition, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
        glEnableVertexAttribArray(eRenderMeshTexCoord0);
        glVertexAttribPointer(eRenderMeshTexCoord0, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                              reinterpret_cast<const void*>(3 * sizeof(float)));
    }
    glBindVertexArray(mVertexArray);
}

void GlAfterEffects::Draw(const RenderScreenEffect& effect, std::int32_t width, std::int32_t height,
                          const std::function<unsigned(RenderTextureId)>& textureName, GlProgram::Set& programs) {
    PassInputs inputs;
    if (width <= 0 || height <= 0 || !ChooseInputs(effect, &inputs))
        return;
    const GlProgram::Program* grade = inputs.mKind < 0 ? &programs.Get(GlProgram::kGrade) : nullptr;
    const unsigned program = grade != nullptr ? grade->mName : GetProgram(inputs.mKind);
    if (program == 0)
        return;
    glViewport(0, 0, width, height);
    GlProgram::SetWholeTargetPassState();
    BindQuad();
    glUseProgram(program);
    for (int stage = 0; stage < PassInputs::kMaps; ++stage) {
        const RenderScreenMap map = inputs.mMaps[stage];
        BindMap(stage, map < eScreenMapCount ? textureName(effect.mMaps[map]) : 0, inputs.mbLinear[stage]);
    }
    if (grade != nullptr) {
        const RenderColorGrade& g = effect.mGrade;
        const GlProgram::Locations& at = grade->mLocations;
        glUniform4f(at.mLevels, g.mBlack, g.mWhite, g.mIntensity, g.mbLevels ? 1.0f : 0.0f);
        glUniform4fv(at.mSaturation, 1, g.mSaturation);
        glUniform4f(at.mTint, g.mTint[0], g.mTint[1], g.mTint[2],
                    g.mbTint ? std::clamp(g.mTintOpacity, 0.0f, 1.0f) : 0.0f);
    } else {
        glUniform4fv(glGetUniformLocation(program, "uValues"), 1, inputs.mValues);
        glUniform2f(glGetUniformLocation(program, "uTexel"), 1.0f / static_cast<float>(width),
                    1.0f / static_cast<float>(height));
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glActiveTexture(GL_TEXTURE0);
}

std::vector<std::int32_t> GlAfterEffects::GetTypesReading(RenderScreenMap map) {
    std::vector<std::int32_t> types;
    for (std::int32_t type = 0; type < 64; ++type) {
        bool reads = false;
        for (std::int32_t pass = 0; pass < GetPassCount(type) && !reads; ++pass) {
            RenderScreenEffect effect;
            effect.mEffectType = type;
            effect.mPass = pass;
            PassInputs inputs;
            if (ChooseInputs(effect, &inputs))
                reads = std::find(std::begin(inputs.mMaps), std::end(inputs.mMaps), map) != std::end(inputs.mMaps);
        }
        if (reads)
            types.push_back(type);
    }
    return types;
}

void GlAfterEffects::Release() {
    for (auto& [kind, program] : mPrograms) {
        if (program != 0)
            glDeleteProgram(program);
    }
    if (mQuadBuffer != 0)
        glDeleteBuffers(1, &mQuadBuffer);
    if (mVertexArray != 0)
        glDeleteVertexArrays(1, &mVertexArray);
    Forget();
}

void GlAfterEffects::Forget() {
    mPrograms.clear();
    mVertexArray = mQuadBuffer = 0;
}

// The backend's side: the passes it draws, into the current target.

int GlRenderBackend::GetScreenEffectPassCount(std::int32_t type) {
    return Gl() ? GlAfterEffects::GetPassCount(type) : -1;
}

void GlRenderBackend::DrawScreenEffect(const RenderScreenEffect& effect) {
    HeadlessRenderBackend::DrawScreenEffect(effect);
    if (!Gl() || !HasDevice())
        return;
    const Target target = CurrentTarget();
    BindTarget();
    mAfterEffects.Draw(
        effect, target.mWidth, target.mHeight,
        [this](RenderTextureId id) {
            const auto found = mGlTextures.find(id);
            return found != mGlTextures.end() ? found->second.mName : 0u;
        },
        mPrograms);
}
