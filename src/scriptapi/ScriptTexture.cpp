// The texture and photo family: a texture's mip-mapping and filtering switches, one pixel, and
// the pixel-exact overlap of two placed textures. The photo functions answer as if no photo
// were ever taken.
#include "core/math/Color.h"
#include "core/math/Vector2.h"
#include "render/RenderStateLayout.h"
#include "render/Z4Texture.h"
#include "resources/Handle.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

#include <cstdint>

namespace {

// Nil when the texture cannot be loaded.
int TextureGetMipMapping(lua_State* L) {
    const Handle<Z4Texture> handle = ScriptApi::ToResource<Z4Texture>(L, 1);
    lua_settop(L, 0);
    const Z4Texture* texture = ScriptApi::ToLoadedResource(handle);
    if (texture == nullptr)
        lua_pushnil(L);
    else
        lua_pushboolean(L, texture->mbIsMipMapped ? 1 : 0);
    return 1;
}

// The flag only: the device texture keeps its levels until it is made again.
int TextureSetMipMapping(lua_State* L) {
    const Handle<Z4Texture> handle = ScriptApi::ToResource<Z4Texture>(L, 1);
    const bool on = ScriptArgs(L).Bool(2);
    lua_settop(L, 0);
    if (Z4Texture* texture = ScriptApi::ToLoadedResource(handle))
        texture->mbIsMipMapped = on;
    return 0;
}

int TextureSetFiltering(lua_State* L) {
    const Handle<Z4Texture> handle = ScriptApi::ToResource<Z4Texture>(L, 1);
    const bool on = ScriptArgs(L).Bool(2);
    lua_settop(L, 0);
    if (Z4Texture* texture = ScriptApi::ToLoadedResource(handle))
        texture->mSamplerState.SetValue(eSamplerStateFiltered, on ? 1u : 0u);
    return 0;
}

// Opaque black for a texture that cannot be loaded; transparent black outside the pixel grid.
int TextureGetPixel(lua_State* L) {
    const ScriptArgs args(L);
    const Handle<Z4Texture> handle = ScriptApi::ToResource<Z4Texture>(L, 1);
    const float u = args.Number(2);
    const float v = args.Number(3);
    Color color(0.0f, 0.0f, 0.0f, 1.0f);
    if (const Z4Texture* texture = ScriptApi::ToLoadedResource(handle)) {
        const std::uint32_t pixel = texture->GetPixel(u, v);
        const auto channel = [pixel](int shift) { return static_cast<float>((pixel >> shift) & 0xFFu) / 255.0f; };
        color = Color(channel(16), channel(8), channel(0), channel(24));
    }
    lua_settop(L, 0);
    ScriptManager::PushColor(L, color);
    return 1;
}

// The number of overlapping samples where both textures are opaque; 0 for anything that
// cannot be compared (a missing texture or grid, no overlap, a size that is not positive).
int TextureTestCollision(lua_State* L) {
    const Handle<Z4Texture> handleA = ScriptApi::ToResource<Z4Texture>(L, 1);
    Vector2 posA(0.0f, 0.0f);
    Vector2 sizeA(0.0f, 0.0f);
    ScriptManager::ToVector2(L, 2, posA);
    ScriptManager::ToVector2(L, 3, sizeA);
    const Handle<Z4Texture> handleB = ScriptApi::ToResource<Z4Texture>(L, 4);
    Vector2 posB(0.0f, 0.0f);
    Vector2 sizeB(0.0f, 0.0f);
    ScriptManager::ToVector2(L, 5, posB);
    ScriptManager::ToVector2(L, 6, sizeB);
    lua_settop(L, 0);
    const Z4Texture* a = ScriptApi::ToLoadedResource(handleA);
    const Z4Texture* b = a != nullptr ? ScriptApi::ToLoadedResource(handleB) : nullptr;
    lua_pushinteger(L, Z4Texture::CountOverlappingOpaquePixels(a, posA, sizeA, b, posB, sizeB));
    return 1;
}

// Photos are taken on other platforms only.
int PhotoFalse(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, 0);
    return 1;
}

int PhotoNothing(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

int PhotoNil(lua_State* L) {
    lua_settop(L, 0);
    lua_pushnil(L);
    return 1;
}

} // namespace

void RegisterTextureFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"TextureGetMipMapping", &TextureGetMipMapping},
        {"TextureSetMipMapping", &TextureSetMipMapping},
        {"TextureSetFiltering", &TextureSetFiltering},
        {"TextureGetPixel", &TextureGetPixel},
        {"TextureTestCollision", &TextureTestCollision},
        {"Photo_IsSlotUsed", &PhotoFalse},
        {"Photo_CapturePhoto", &PhotoNothing},
        {"Photo_IsPhotoReady", &PhotoFalse},
        {"Photo_SavePhotos", &PhotoNothing},
        {"Photo_LoadPhotos", &PhotoNothing},
        {"Photo_GetPhotoTexture", &PhotoNil},
    };
    RegisterScriptFamily(ScriptFunctionFamily::ePhotoAndTexture, kFunctions);
}
