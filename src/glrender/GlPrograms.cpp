#include "glrender/GlPrograms.h"

#include "platform/DebugOutput.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <string>
#include <utility>

namespace GlProgram {

namespace {

// Effect indices of the built-in effects that draw a material's colour.
bool IsMaterialEffect(std::int32_t index) {
    // 0..5: the mesh effects (normal-mapped, toon, environment); 46 the environment-lit scene.
    return (index >= 0 && index <= 5) || index == 46;
}

// The depth-only, depth-of-field and glow passes draw the material unlit; so does the movie
// (6): a screen shows its picture whatever lights the room.
bool IsUnlitEffect(std::int32_t index) {
    return index == 6 || index == 7 || index == 8 || index == 9 || index == 12 || index == 17 || index == 18 ||
           index == 19;
}

// The toon effects: the sets' own (1 to 3) and the cartoon body's (46).
bool IsToonEffect(std::int32_t index) {
    return (index >= 1 && index <= 3) || index == 46;
}

bool IsShadowCastEffect(std::int32_t index) {
    return index == kShadowCastEffect || index == kSoftShadowCastEffect;
}

bool IsShadowReceiveEffect(std::int32_t index) {
    return index == kShadowReceiveEffect || index == kSoftShadowReceiveEffect;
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
// The texture's move, scale and turn: every map on the first coordinates reads through it.
uniform mat4 uTextureTransform;
#ifdef SKINNED
uniform mat4 uBones[64];
#endif
#ifdef SHADOW_CASTER
out vec2 vDepth;
#endif
// Every program computes the position alike, so the depth pass and the colour passes of one
// mesh meet the same depths.
invariant gl_Position;
out vec4 vColor;
out vec3 vWorld;
out vec3 vNormal;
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
#ifdef SHADOW_CASTER
    vDepth = gl_Position.zw;
#endif
    // Framebuffers keep rows top first, and depth runs 0..w in the engine's clip space.
    gl_Position.y = -gl_Position.y;
    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;
    vWorld = world.xyz;
    vNormal = mat3(uWorld) * normal;
    vColor = uMaterialColor;
    vColor.a *= aAlpha;
    vTexCoord0 = (uTextureTransform * vec4(aTexCoord0, 0.0, 1.0)).xy;
    vTexCoord1 = aTexCoord1;
}
)";

// Lit per pixel: the ambient colour (times the ambient map), the directional light by the angle
// to its direction, and each point light by its angle and its distance, full up to its near
// distance and falling linearly to nothing at its range; the sum is held to white before it
// tints the material. The maps' formulas are the README's.
constexpr const char* kFragmentSource = R"(
in vec4 vColor;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vTexCoord0;
in vec2 vTexCoord1;
uniform sampler2D uDiffuse;
uniform sampler2D uLightMap;
uniform vec4 uMaterialColor;
uniform vec3 uAmbient;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec4 uPointPositions[3];
uniform float uPointNear[3];
uniform vec3 uPointColors[3];
uniform int uAlphaFunction;
uniform float uAlphaReference;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform vec3 uSpecularColor;
uniform float uSpecularExponent;
uniform vec4 uShadowColor;
uniform sampler2D uDetailMap;
uniform sampler2D uBumpMap;
uniform float uBumpDepth;
uniform int uBumpAsNormalMap;
uniform sampler2D uSpecularColorMap;
#ifdef ENVIRONMENT_CUBE
uniform samplerCube uEnvironmentMap;
#else
uniform sampler2D uEnvironmentMap;
#endif
uniform float uReflectivity;
uniform sampler2D uAmbientMap;
uniform vec4 uViewDepth;
uniform vec4 uDepthOfField;
uniform sampler2D uToonRamp;
uniform vec3 uToonColor;
uniform vec4 uToonPivot;
#ifdef SHADOW_CASTER
in vec2 vDepth;
#endif
#ifdef SHADOW_RECEIVER
uniform mat4 uShadowMatrix[8];
uniform sampler2D uShadowMaps[8];
// The shadow light of each map: xyz a point light's position or where a directional one shines
// to, w 1 for a point light; its colour and a point light's range; its near distance. Each map
// holds its own copy, so every index is a constant one (a software rasteriser reads a varying
// index lane by lane).
uniform vec2 uShadowMapSpans[8];
uniform vec4 uShadowLightPlaces[8];
uniform vec4 uShadowLightColors[8];
uniform float uShadowLightNear[8];
// 1 where the map's casters hide its light, 0 where it is lit. The map's rows are the light's
// picture top first, its depth 0..1 from the light; a point outside it is lit. The margin keeps
// a caster from shadowing its own surface. A surface beyond the map's far plane lies behind
// whatever the map holds there.
float Shade(sampler2D map, mat4 matrix) {
    vec4 h = matrix * vec4(vWorld, 1.0);
    vec3 p = h.xyz / h.w;
    vec2 at = vec2(0.5 + 0.5 * p.x, 0.5 - 0.5 * p.y);
    bool inside = h.w > 0.0 && all(greaterThanEqual(at, vec2(0.0))) && all(lessThanEqual(at, vec2(1.0)));
    return inside && min(p.z, 1.0) - 0.001 > texture(map, at).r ? 1.0 : 0.0;
}
#endif
out vec4 oColor;
bool PassesAlpha(float alpha) {
    // Interpolation leaves a constant alpha a hair off its value; without the margin an alpha
    // of exactly one half would pass and fail a reference of 127 from pixel to pixel.
    float a = floor(alpha * 255.0 + 0.5 + 0.002);
    if (uAlphaFunction == 1) return false;
    if (uAlphaFunction == 2) return a < uAlphaReference;
    if (uAlphaFunction == 3) return a == uAlphaReference;
    if (uAlphaFunction == 4) return a <= uAlphaReference;
    if (uAlphaFunction == 5) return a > uAlphaReference;
    if (uAlphaFunction == 6) return a != uAlphaReference;
    if (uAlphaFunction == 7) return a >= uAlphaReference;
    return true;
}
#ifdef LIT
// Full light up to the point light's near distance, none past its range, linear between.
float PointFalloff(int i, float distance) {
    float range = uPointPositions[i].w;
    float near = min(uPointNear[i], range);
    return distance <= near ? 1.0 : range > near ? clamp((range - distance) / (range - near), 0.0, 1.0) : 0.0;
}
#endif
#ifdef TOON
// The ramp's texel at u = max(n . l, 0) across its middle row, unfiltered: the light falls into
// the ramp's bands.
vec3 ToonShade(float nDotL) {
    ivec2 size = textureSize(uToonRamp, 0);
    int column = clamp(int(max(nDotL, 0.0) * float(size.x)), 0, size.x - 1);
    return texelFetch(uToonRamp, ivec2(column, size.y / 2), 0).rgb;
}
#endif
#ifdef SHADOW_RECEIVER
// What a light of that colour from that direction gives the surface: by the angle, or the toon
// ramp's band of it.
vec3 Response(vec3 color, vec3 n, vec3 toLight) {
#ifdef TOON
    return color * ToonShade(dot(n, toLight));
#else
    return color * max(dot(n, toLight), 0.0);
#endif
}

// The light the shadow light of map i would bring here, with the point lights' falloff.
vec3 ShadowLightAt(int i, vec3 n) {
    vec4 place = uShadowLightPlaces[i];
    if (place.w <= 0.0)
        return Response(uShadowLightColors[i].rgb, n, -place.xyz);
    vec3 toLight = place.xyz - vWorld;
    float distance = length(toLight);
    float range = uShadowLightColors[i].w;
    float near = min(uShadowLightNear[i], range);
    float falloff = distance <= near ? 1.0 : range > near ? clamp((range - distance) / (range - near), 0.0, 1.0) : 0.0;
    return Response(uShadowLightColors[i].rgb * falloff, n, toLight / max(distance, 1e-6));
}

// The light the shadows take from this point: each shadow light's light here times its shade
// (1 - (1 - s)(1 - s')... over its maps, which follow one another), all but what passes through
// the shadow colour, by the receive intensity. Each map says whether it starts its light's maps
// (uShadowMapSpans[k].x 1) and whether it ends them (.y 1), so no branch is needed (a software
// rasteriser runs both sides of one). Sampler arrays take constant indices only, hence one line
// a map.
#define SHADE_MAP(k) shade = 1.0 - (1.0 - shade * (1.0 - uShadowMapSpans[k].x)) * (1.0 - Shade(uShadowMaps[k], uShadowMatrix[k])); taken += ShadowLightAt(k, n) * (shade * uShadowMapSpans[k].y);
vec3 ShadowedLight(vec3 n) {
    vec3 taken = vec3(0.0);
    float shade = 0.0;
    SHADE_MAP(0)
#if SHADOW_MAPS > 1
    SHADE_MAP(1)
#endif
#if SHADOW_MAPS > 2
    SHADE_MAP(2)
#endif
#if SHADOW_MAPS > 3
    SHADE_MAP(3)
#endif
#if SHADOW_MAPS > 4
    SHADE_MAP(4)
#endif
#if SHADOW_MAPS > 5
    SHADE_MAP(5)
#endif
#if SHADOW_MAPS > 6
    SHADE_MAP(6)
#endif
#if SHADOW_MAPS > 7
    SHADE_MAP(7)
#endif
    return taken * (1.0 - uShadowColor.rgb) * uShadowColor.a;
}
#endif
// The light the surface shows, ambient and direct held to white; where shadows fall, the share
// of it they leave (they take from the direct light only, never more than it gives, so the
// ambient light stays). *directShare: the share of the direct light left.
vec3 ShownLight(vec3 ambient, vec3 direct, vec3 n, out vec3 directShare) {
    vec3 total = ambient + direct;
#ifdef SHADOW_RECEIVER
    vec3 kept = max(direct - ShadowedLight(n), vec3(0.0));
    directShare = mix(vec3(1.0), kept / max(direct, vec3(1e-6)), step(vec3(1e-6), direct));
    return min(total, vec3(1.0)) * (ambient + kept) / max(total, vec3(1e-6));
#else
    directShare = vec3(1.0);
    return min(total, vec3(1.0));
#endif
}
#ifdef BUMPED
// The surface's own frame from the screen derivatives of its position and coordinates (exact on
// a flat face, whichever way the rows run), and the normal bent in it: a height map by its
// slope to the next texel in u and in v, a normal map by its texel (2 c - 1); both by the bump
// depth d as (d, d, 1).
vec3 BumpedNormal(vec3 n) {
    vec3 dp1 = dFdx(vWorld);
    vec3 dp2 = dFdy(vWorld);
    vec2 duv1 = dFdx(vTexCoord0);
    vec2 duv2 = dFdy(vTexCoord0);
    vec3 bent;
    if (uBumpAsNormalMap != 0) {
        bent = texture(uBumpMap, vTexCoord0).rgb * 2.0 - 1.0;
    } else {
        vec2 texel = 1.0 / vec2(textureSize(uBumpMap, 0));
        float h = texture(uBumpMap, vTexCoord0).r;
        bent = vec3(h - texture(uBumpMap, vTexCoord0 + vec2(texel.x, 0.0)).r,
                    h - texture(uBumpMap, vTexCoord0 + vec2(0.0, texel.y)).r, 1.0);
    }
    bent *= vec3(uBumpDepth, uBumpDepth, 1.0);
    float det = duv1.x * duv2.y - duv2.x * duv1.y;
    if (abs(det) < 1e-12 || dot(n, n) <= 0.0)
        return n;
    vec3 t = (dp1 * duv2.y - dp2 * duv1.y) / det;
    vec3 b = (dp2 * duv1.x - dp1 * duv2.x) / det;
    t -= n * dot(n, t);
    b -= n * dot(n, b);
    if (dot(t, t) <= 0.0 || dot(b, b) <= 0.0)
        return n;
    return normalize(normalize(t) * bent.x + normalize(b) * bent.y + n * bent.z);
}
#endif
void main() {
#ifdef SHADOW_CASTER
    oColor = vec4(vDepth.x / vDepth.y, 0.0, 0.0, 1.0);
    return;
#endif
#ifdef FLAT
    vec4 color = uMaterialColor;
#else
    vec4 color = vColor;
#endif
#ifdef TOON
    // Each light quantised by the ramp, the ambient as it is; the toon colour in the material's.
    vec3 n = length(vNormal) > 0.0 ? normalize(vNormal) : vec3(0.0);
    if (uToonPivot.w > 0.0 && length(vWorld - uToonPivot.xyz) > 0.0)
        n = normalize(vWorld - uToonPivot.xyz);
    vec3 direct = uLightColor * ToonShade(dot(n, -uLightDirection));
    for (int i = 0; i < POINT_LIGHTS; ++i) {
        vec3 toLight = uPointPositions[i].xyz - vWorld;
        float distance = length(toLight);
        float falloff = PointFalloff(i, distance);
        direct += uPointColors[i] * falloff * ToonShade(dot(n, toLight / max(distance, 1e-6)));
    }
    vec3 directShare;
    color.rgb = uToonColor * ShownLight(uAmbient, direct, n, directShare);
#elif defined(LIT)
    vec3 n = length(vNormal) > 0.0 ? normalize(vNormal) : vec3(0.0);
#ifdef BUMPED
    n = BumpedNormal(n);
#endif
    vec3 toEye = normalize(uEye - vWorld);
    vec3 ambient = uAmbient;
#ifdef AMBIENT_MAPPED
    ambient *= texture(uAmbientMap, vTexCoord0).rgb;
#endif
    vec3 direct = uLightColor * max(dot(n, -uLightDirection), 0.0);
#ifdef SPECULAR
    // Blinn's half vector per light, the highlight added over the texture.
    vec3 shine = vec3(0.0);
    if (dot(n, -uLightDirection) > 0.0)
        shine += uLightColor * pow(max(dot(n, normalize(toEye - uLightDirection)), 0.0), uSpecularExponent);
#endif
    for (int i = 0; i < POINT_LIGHTS; ++i) {
        vec3 toLight = uPointPositions[i].xyz - vWorld;
        float distance = length(toLight);
        float falloff = PointFalloff(i, distance);
        vec3 direction = toLight / max(distance, 1e-6);
        direct += uPointColors[i] * falloff * max(dot(n, direction), 0.0);
#ifdef SPECULAR
        if (dot(n, direction) > 0.0)
            shine += uPointColors[i] * falloff * pow(max(dot(n, normalize(toEye + direction)), 0.0), uSpecularExponent);
#endif
    }
    vec3 directShare;
    color.rgb *= ShownLight(ambient, direct, n, directShare);
#ifdef SPECULAR
    // Highlights fade by the share of the direct light a shadow takes.
    shine *= directShare;
#endif
#endif
#ifdef TEXTURED
    color *= texture(uDiffuse, vTexCoord0);
#endif
#ifdef LIGHT_MAPPED
    color.rgb *= texture(uLightMap, vTexCoord1).rgb;
#endif
#ifdef DETAIL_MAPPED
    color.rgb = min(color.rgb * 2.0 * texture(uDetailMap, vTexCoord0).rgb, vec3(1.0));
#endif
#ifdef ENVIRONMENT
    // The eye's ray mirrored about the normal reads the map by its direction: a cube map's face
    // by its major axis; a 2-D map by longitude atan(x, z) across, latitude from straight up
    // (row 0) to straight down.
    vec3 r = reflect(-toEye, n);
#ifdef ENVIRONMENT_CUBE
    vec3 reflected = textureLod(uEnvironmentMap, r, 0.0).rgb;
#else
    vec2 polar = vec2(0.5 + atan(r.x, r.z) / 6.28318531, acos(clamp(r.y, -1.0, 1.0)) / 3.14159265);
    vec3 reflected = textureLod(uEnvironmentMap, polar, 0.0).rgb;
#endif
    color.rgb = mix(color.rgb, reflected, clamp(uReflectivity, 0.0, 1.0));
#endif
#ifdef SPECULAR
#ifdef SPECULAR_MAPPED
    shine *= texture(uSpecularColorMap, vTexCoord0).rgb;
#endif
    color.rgb = min(color.rgb + uSpecularColor * shine, vec3(1.0));
#endif
#ifdef FOG
    float far = max(uFogRange.y, uFogRange.x + 1e-6);
    color.rgb = mix(color.rgb, uFogColor, clamp((length(vWorld - uEye) - uFogRange.x) / (far - uFogRange.x), 0.0, 1.0));
#endif
    if (!PassesAlpha(color.a))
        discard;
#ifdef DEPTH_OF_FIELD
    // The blur amount by the view depth: none from near to far, up to all over each ramp (at
    // once without one). Alpha carries the sharpness: what no such pass covers stays sharp.
    float z = dot(uViewDepth, vec4(vWorld, 1.0));
    float blur = 0.0;
    if (z < uDepthOfField.x)
        blur = uDepthOfField.z > 0.0 ? min((uDepthOfField.x - z) / uDepthOfField.z, 1.0) : 1.0;
    else if (z > uDepthOfField.y)
        blur = uDepthOfField.w > 0.0 ? min((z - uDepthOfField.y) / uDepthOfField.w, 1.0) : 1.0;
    oColor = vec4(0.0, 0.0, 0.0, 1.0 - blur);
    return;
#endif
    oColor = color;
}
)";

// Levels (black, white, intensity, on), saturations (red, green, blue, all), tint (colour,
// opacity); RenderColorGrade states the formula.
constexpr const char* kGradeFragmentSource = R"(
in vec2 vTexCoord0;
uniform sampler2D uDiffuse;
uniform vec4 uLevels;
uniform vec4 uSaturation;
uniform vec4 uTint;
out vec4 oColor;
void main() {
    vec4 color = texture(uDiffuse, vTexCoord0);
    if (uLevels.w > 0.0) {
        float span = uLevels.y - uLevels.x;
        vec3 c = abs(span) > 1e-6 ? clamp((color.rgb - uLevels.x) / span, 0.0, 1.0) : step(uLevels.x, color.rgb);
        c *= uLevels.z;
        float grey = dot(c, vec3(0.299, 0.587, 0.114));
        color.rgb = clamp(grey + (c - grey) * uSaturation.rgb * uSaturation.a, 0.0, 1.0);
    }
    color.rgb = mix(color.rgb, uTint.rgb, uTint.a);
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

const char* const kScreenQuadVertexSource = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec2 aTexCoord0;
out vec2 vTexCoord0;
void main() {
    gl_Position = vec4(aPosition.xy, 0.0, 1.0);
    vTexCoord0 = aTexCoord0;
}
)";

unsigned Build(const std::string& vertexSource, const std::string& fragmentSource, std::string* log) {
    const unsigned vertex = Compile(GL_VERTEX_SHADER, vertexSource, log);
    const unsigned fragment = vertex != 0 ? Compile(GL_FRAGMENT_SHADER, fragmentSource, log) : 0;
    if (fragment == 0) {
        if (vertex != 0)
            glDeleteShader(vertex);
        return 0;
    }
    const unsigned name = glCreateProgram();
    glAttachShader(name, vertex);
    glAttachShader(name, fragment);
    glLinkProgram(name);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(name, GL_LINK_STATUS, &linked);
    if (linked != 0)
        return name;
    char buffer[1024] = {};
    glGetProgramInfoLog(name, sizeof(buffer), nullptr, buffer);
    *log = buffer;
    glDeleteProgram(name);
    return 0;
}

void SetWholeTargetPassState() {
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

std::uint32_t ChooseFeatures(std::int32_t effectIndex, std::uint32_t materialFeatures, const DrawTraits& traits,
                             bool* known) {
    *known = true;
    std::uint32_t features = 0;
    if (IsShadowReceiveEffect(effectIndex))
        return features; // the receivers' own lit programs take the light
    if (IsShadowCastEffect(effectIndex)) {
        // The casters' depth from the light.
        features |= kShadowCaster;
        if ((materialFeatures & 0x1u) != 0 && traits.mbBones)
            features |= kSkinned;
        return features;
    }
    if (IsToonEffect(effectIndex) && traits.mbToonRamp) {
        features |= kLit | kToon;
    } else if (IsMaterialEffect(effectIndex)) {
        features |= kLit;
        if ((materialFeatures & 0x8u) != 0 && traits.mbLightMap)
            features |= kLightMapped;
        if ((materialFeatures & 0x40u) != 0 && traits.mbHighlights)
            features |= kSpecular;
        if ((materialFeatures & 0x4u) != 0 && traits.mbSpecularColorMap && (features & kSpecular) != 0)
            features |= kSpecularMapped;
        if ((materialFeatures & 0x2u) != 0 && traits.mbBumpMap)
            features |= kBumped;
        if ((materialFeatures & 0x10u) != 0 && traits.mbEnvironmentMap)
            features |= traits.mbEnvironmentCube ? kEnvironment | kEnvironmentCube : kEnvironment;
        if ((materialFeatures & 0x20u) != 0 && traits.mbAmbientMap)
            features |= kAmbientMapped;
        // A detail map has no feature bit of its own: the set's map decides.
        if (traits.mbDetailMap)
            features |= kDetailMapped;
    } else if (effectIndex == 19 && traits.mbDepthOfField) {
        features |= kDepthOfField;
    } else if (effectIndex == 45) { // the flat-colour scene effect
        features |= kFlat;
    } else if (!IsUnlitEffect(effectIndex)) {
        *known = false;
        features |= kFlat;
    }
    if (traits.mbDiffuse && (features & kFlat) == 0)
        features |= kTextured;
    if ((materialFeatures & 0x1u) != 0 && traits.mbBones)
        features |= kSkinned;
    if (traits.mbFog && (features & (kFlat | kDepthOfField)) == 0 && DrawsColor(effectIndex, features))
        features |= kFog;
    // A lit surface in shadow loses the shadows' lights where its maps hide them.
    // Lit programs light only the point lights the draw has.
    if ((features & kLit) != 0)
        features |= static_cast<std::uint32_t>(std::clamp(traits.mPointLightCount, 0, 3)) << kPointLightsShift;
    if ((features & kLit) != 0 && traits.mShadowMapCount > 0)
        features |=
            kShadowReceiver | (static_cast<std::uint32_t>(std::min(traits.mShadowMapCount, 8) - 1) << kShadowMapsShift);
    return features;
}

bool DrawsNothing(std::int32_t effectIndex) {
    return IsShadowReceiveEffect(effectIndex);
}

bool DrawsColor(std::int32_t effectIndex, std::uint32_t features) {
    if (IsShadowReceiveEffect(effectIndex))
        return false;
    if (IsShadowCastEffect(effectIndex))
        return (features & kShadowCaster) != 0;
    if (effectIndex == 19)
        return (features & kDepthOfField) != 0;
    return effectIndex != 17 && effectIndex != 18;
}

Set::~Set() = default;

namespace {

// The define of each feature bit the sources test.
constexpr std::pair<std::uint32_t, const char*> kDefines[] = {
    {kTextured, "TEXTURED"},
    {kLit, "LIT"},
    {kSkinned, "SKINNED"},
    {kLightMapped, "LIGHT_MAPPED"},
    {kFlat, "FLAT"},
    {kFog, "FOG"},
    {kSpecular, "SPECULAR"},
    {kShadowCaster, "SHADOW_CASTER"},
    {kShadowReceiver, "SHADOW_RECEIVER"},
    {kDetailMapped, "DETAIL_MAPPED"},
    {kBumped, "BUMPED"},
    {kSpecularMapped, "SPECULAR_MAPPED"},
    {kEnvironment, "ENVIRONMENT"},
    {kEnvironmentCube, "ENVIRONMENT_CUBE"},
    {kAmbientMapped, "AMBIENT_MAPPED"},
    {kDepthOfField, "DEPTH_OF_FIELD"},
    {kToon, "TOON"},
};

std::string Defines(std::uint32_t features) {
    std::string defines = "#version 330 core\n#define POINT_LIGHTS " +
                          std::to_string((features & kPointLightsMask) >> kPointLightsShift) + "\n";
    for (const auto& [bit, name] : kDefines) {
        if ((features & bit) != 0)
            defines += std::string("#define ") + name + "\n";
    }
    if ((features & kShadowReceiver) != 0)
        defines +=
            "#define SHADOW_MAPS " + std::to_string(((features & kShadowMapsMask) >> kShadowMapsShift) + 1) + "\n";
    return defines;
}

// Each uniform's location by its name in the sources.
constexpr std::pair<int Locations::*, const char*> kUniforms[] = {
    {&Locations::mWorld, "uWorld"},
    {&Locations::mViewProjection, "uViewProjection"},
    {&Locations::mMaterialColor, "uMaterialColor"},
    {&Locations::mTextureTransform, "uTextureTransform"},
    {&Locations::mAmbient, "uAmbient"},
    {&Locations::mLightDirection, "uLightDirection"},
    {&Locations::mLightColor, "uLightColor"},
    {&Locations::mPointPositions, "uPointPositions"},
    {&Locations::mPointNear, "uPointNear"},
    {&Locations::mPointColors, "uPointColors"},
    {&Locations::mBones, "uBones"},
    {&Locations::mDiffuse, "uDiffuse"},
    {&Locations::mLightMap, "uLightMap"},
    {&Locations::mAlphaFunction, "uAlphaFunction"},
    {&Locations::mAlphaReference, "uAlphaReference"},
    {&Locations::mEye, "uEye"},
    {&Locations::mFogColor, "uFogColor"},
    {&Locations::mFogRange, "uFogRange"},
    {&Locations::mSpecularColor, "uSpecularColor"},
    {&Locations::mSpecularExponent, "uSpecularExponent"},
    {&Locations::mLevels, "uLevels"},
    {&Locations::mSaturation, "uSaturation"},
    {&Locations::mTint, "uTint"},
    {&Locations::mShadowMatrix, "uShadowMatrix"},
    {&Locations::mShadowMaps, "uShadowMaps"},
    {&Locations::mShadowColor, "uShadowColor"},
    {&Locations::mShadowMapSpans, "uShadowMapSpans"},
    {&Locations::mShadowLightPlaces, "uShadowLightPlaces"},
    {&Locations::mShadowLightColors, "uShadowLightColors"},
    {&Locations::mShadowLightNear, "uShadowLightNear"},
    {&Locations::mDetailMap, "uDetailMap"},
    {&Locations::mBumpMap, "uBumpMap"},
    {&Locations::mBumpDepth, "uBumpDepth"},
    {&Locations::mBumpAsNormalMap, "uBumpAsNormalMap"},
    {&Locations::mSpecularColorMap, "uSpecularColorMap"},
    {&Locations::mEnvironmentMap, "uEnvironmentMap"},
    {&Locations::mReflectivity, "uReflectivity"},
    {&Locations::mAmbientMap, "uAmbientMap"},
    {&Locations::mViewDepth, "uViewDepth"},
    {&Locations::mDepthOfField, "uDepthOfField"},
    {&Locations::mToonRamp, "uToonRamp"},
    {&Locations::mToonColor, "uToonColor"},
    {&Locations::mToonPivot, "uToonPivot"},
};

// The samplers' units, and the coordinates' transform at rest (a quad drawn with the program
// before any mesh reads its texture as it is).
void SetFixedUniforms(const Locations& at) {
    glUniform1i(at.mDiffuse, 0);
    glUniform1i(at.mLightMap, 1);
    const GLint shadowUnits[8] = {kFirstShadowStage,     kFirstShadowStage + 1, kFirstShadowStage + 2,
                                  kFirstShadowStage + 3, kFirstShadowStage + 4, kFirstShadowStage + 5,
                                  kFirstShadowStage + 6, kFirstShadowStage + 7};
    if (at.mShadowMaps >= 0)
        glUniform1iv(at.mShadowMaps, 8, shadowUnits);
    glUniform1i(at.mDetailMap, kDetailStage);
    glUniform1i(at.mBumpMap, kBumpStage);
    glUniform1i(at.mSpecularColorMap, kSpecularColorStage);
    glUniform1i(at.mEnvironmentMap, kEnvironmentStage);
    glUniform1i(at.mAmbientMap, kAmbientStage);
    glUniform1i(at.mToonRamp, kToonRampStage);
    glUniformMatrix4fv(at.mTextureTransform, 1, GL_FALSE, kIdentityTransform);
}

} // namespace

const char* GetUniformName(int Locations::*member) {
    for (const auto& [location, uniform] : kUniforms) {
        if (location == member)
            return uniform;
    }
    return "";
}

const Program& Set::Get(std::uint32_t features) {
    const auto found = mPrograms.find(features);
    if (found != mPrograms.end())
        return found->second;
    Program& program = mPrograms[features];
    const std::string defines = Defines(features);
    const bool grade = (features & kGrade) != 0;
    std::string log;
    const unsigned name = Build(grade ? std::string(kScreenQuadVertexSource) : defines + kVertexSource,
                                defines + (grade ? kGradeFragmentSource : kFragmentSource), &log);
    if (name == 0) {
        DebugOutput::Printf("GlRenderBackend: the program of features 0x%x does not build: %s\n", features,
                            log.c_str());
        return program;
    }
    program.mName = name;
    for (const auto& [member, uniform] : kUniforms)
        program.mLocations.*member = glGetUniformLocation(name, uniform);
    glUseProgram(name);
    SetFixedUniforms(program.mLocations);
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
