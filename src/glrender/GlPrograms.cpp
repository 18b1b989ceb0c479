#include "glrender/GlPrograms.h"

#include "platform/DebugOutput.h"

#include <epoxy/gl.h>

#include <string>

namespace GlProgram {

namespace {

// Effect indices of the built-in effects that draw a material's colour.
bool IsMaterialEffect(std::int32_t index) {
    // 0..5: the mesh effects (normal-mapped, toon, environment); 46 the environment-lit scene.
    return (index >= 0 && index <= 5) || index == 46;
}

// The depth-only and glow passes draw the material unlit; so does the movie (6): a screen shows
// its picture whatever lights the room.
bool IsUnlitEffect(std::int32_t index) {
    return index == 6 || index == 7 || index == 8 || index == 9 || index == 12 || index == 17 || index == 18;
}

constexpr const char* kVertexSource = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in float aAlpha;
layout(location = 3) in vec2 aTexCoord0;
layout(location = 4) in vec2 aTexCoord1;
layout(location = 5) in vec3 aBlendWeights;
layout(location = 6) in vec4 aBlendIndices;
uniform mat4 uWorld;
uniform mat4 uViewProjection;
uniform vec4 uMaterialColor;
uniform vec3 uAmbient;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec4 uPointPositions[3];
uniform vec3 uPointColors[3];
#ifdef SKINNED
uniform mat4 uBones[64];
#endif
out vec4 vColor;
out vec2 vTexCoord0;
out vec2 vTexCoord1;
void main() {
    vec4 position = vec4(aPosition, 1.0);
    vec3 normal = aNormal;
#ifdef SKINNED
    float last = 1.0 - aBlendWeights.x - aBlendWeights.y - aBlendWeights.z;
    mat4 skin = uBones[int(aBlendIndices.x)] * aBlendWeights.x + uBones[int(aBlendIndices.y)] * aBlendWeights.y +
                uBones[int(aBlendIndices.z)] * aBlendWeights.z + uBones[int(aBlendIndices.w)] * last;
    position = skin * position;
    normal = mat3(skin) * normal;
#endif
    vec4 world = uWorld * position;
    gl_Position = uViewProjection * world;
    // Framebuffers keep rows top first, and depth runs 0..w in the engine's clip space.
    gl_Position.y = -gl_Position.y;
    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;
    vec3 light = vec3(1.0);
#ifdef LIT
    vec3 n = normalize(mat3(uWorld) * normal);
    light = uAmbient + uLightColor * max(dot(n, -uLightDirection), 0.0);
    for (int i = 0; i < 3; ++i) {
        vec3 toLight = uPointPositions[i].xyz - world.xyz;
        float distance = length(toLight);
        float range = uPointPositions[i].w;
        float falloff = range > 0.0 ? clamp(1.0 - distance / range, 0.0, 1.0) : 0.0;
        light += uPointColors[i] * falloff * max(dot(n, toLight / max(distance, 1e-6)), 0.0);
    }
#endif
    vColor = vec4(min(light, vec3(1.0)), 1.0) * uMaterialColor;
    vColor.a *= aAlpha;
    vTexCoord0 = aTexCoord0;
    vTexCoord1 = aTexCoord1;
}
)";

constexpr const char* kFragmentSource = R"(
in vec4 vColor;
in vec2 vTexCoord0;
in vec2 vTexCoord1;
uniform sampler2D uDiffuse;
uniform sampler2D uLightMap;
uniform vec4 uMaterialColor;
uniform int uAlphaFunction;
uniform float uAlphaReference;
out vec4 oColor;
bool PassesAlpha(float alpha) {
    float a = floor(alpha * 255.0 + 0.5);
    if (uAlphaFunction == 1) return false;
    if (uAlphaFunction == 2) return a < uAlphaReference;
    if (uAlphaFunction == 3) return a == uAlphaReference;
    if (uAlphaFunction == 4) return a <= uAlphaReference;
    if (uAlphaFunction == 5) return a > uAlphaReference;
    if (uAlphaFunction == 6) return a != uAlphaReference;
    if (uAlphaFunction == 7) return a >= uAlphaReference;
    return true;
}
void main() {
#ifdef FLAT
    vec4 color = uMaterialColor;
#else
    vec4 color = vColor;
#endif
#ifdef TEXTURED
    color *= texture(uDiffuse, vTexCoord0);
#endif
#ifdef LIGHT_MAPPED
    color.rgb *= texture(uLightMap, vTexCoord1).rgb;
#endif
    if (!PassesAlpha(color.a))
        discard;
    oColor = color;
}
)";

unsigned Compile(unsigned kind, const std::string& source, std::string* log) {
    const unsigned shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        char buffer[1024] = {};
        glGetShaderInfoLog(shader, sizeof(buffer), nullptr, buffer);
        *log = buffer;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

std::uint32_t ChooseFeatures(std::int32_t effectIndex, std::uint32_t materialFeatures, bool hasDiffuse,
                             bool hasLightMap, bool hasBones, bool* known) {
    *known = true;
    std::uint32_t features = 0;
    if (IsMaterialEffect(effectIndex)) {
        features |= kLit;
        if ((materialFeatures & 0x8u) != 0 && hasLightMap)
            features |= kLightMapped;
    } else if (effectIndex == 45) { // the flat-colour scene effect
        features |= kFlat;
    } else if (!IsUnlitEffect(effectIndex)) {
        *known = false;
        features |= kFlat;
    }
    if (hasDiffuse && (features & kFlat) == 0)
        features |= kTextured;
    if ((materialFeatures & 0x1u) != 0 && hasBones)
        features |= kSkinned;
    return features;
}

Set::~Set() = default;

const Program& Set::Get(std::uint32_t features) {
    const auto found = mPrograms.find(features);
    if (found != mPrograms.end())
        return found->second;
    Program& program = mPrograms[features];
    std::string defines = "#version 330 core\n";
    if ((features & kTextured) != 0)
        defines += "#define TEXTURED\n";
    if ((features & kLit) != 0)
        defines += "#define LIT\n";
    if ((features & kSkinned) != 0)
        defines += "#define SKINNED\n";
    if ((features & kLightMapped) != 0)
        defines += "#define LIGHT_MAPPED\n";
    if ((features & kFlat) != 0)
        defines += "#define FLAT\n";
    std::string log;
    const unsigned vertex = Compile(GL_VERTEX_SHADER, defines + kVertexSource, &log);
    const unsigned fragment = vertex != 0 ? Compile(GL_FRAGMENT_SHADER, defines + kFragmentSource, &log) : 0;
    if (vertex == 0 || fragment == 0) {
        if (vertex != 0)
            glDeleteShader(vertex);
        DebugOutput::Printf("GlRenderBackend: the program of features 0x%x does not compile: %s\n", features,
                            log.c_str());
        return program;
    }
    const unsigned name = glCreateProgram();
    glAttachShader(name, vertex);
    glAttachShader(name, fragment);
    glLinkProgram(name);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(name, GL_LINK_STATUS, &linked);
    if (linked == 0) {
        char buffer[1024] = {};
        glGetProgramInfoLog(name, sizeof(buffer), nullptr, buffer);
        DebugOutput::Printf("GlRenderBackend: the program of features 0x%x does not link: %s\n", features, buffer);
        glDeleteProgram(name);
        return program;
    }
    program.mName = name;
    Locations& at = program.mLocations;
    at.mWorld = glGetUniformLocation(name, "uWorld");
    at.mViewProjection = glGetUniformLocation(name, "uViewProjection");
    at.mMaterialColor = glGetUniformLocation(name, "uMaterialColor");
    at.mAmbient = glGetUniformLocation(name, "uAmbient");
    at.mLightDirection = glGetUniformLocation(name, "uLightDirection");
    at.mLightColor = glGetUniformLocation(name, "uLightColor");
    at.mPointPositions = glGetUniformLocation(name, "uPointPositions");
    at.mPointColors = glGetUniformLocation(name, "uPointColors");
    at.mBones = glGetUniformLocation(name, "uBones");
    at.mDiffuse = glGetUniformLocation(name, "uDiffuse");
    at.mLightMap = glGetUniformLocation(name, "uLightMap");
    at.mAlphaFunction = glGetUniformLocation(name, "uAlphaFunction");
    at.mAlphaReference = glGetUniformLocation(name, "uAlphaReference");
    glUseProgram(name);
    glUniform1i(at.mDiffuse, 0);
    glUniform1i(at.mLightMap, 1);
    return program;
}

void Set::Release() {
    for (auto& [features, program] : mPrograms) {
        if (program.mName != 0)
            glDeleteProgram(program.mName);
    }
    mPrograms.clear();
}

} // namespace GlProgram
