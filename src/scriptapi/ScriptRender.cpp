// The render family: drawing a frame or a full-screen picture at once, the drawing switch and
// delay, quality levels, screen and window sizes, the aspect ratio, the lightmap display, the
// after-effect switches and the display resolutions.
#include "app/DisplaySettings.h"
#include "app/GameEngine.h"
#include "app/GameWindow.h"
#include "containers/DCArray.h"
#include "core/math/Color.h"
#include "core/math/Vector2.h"
#include "meta/MathTypes.h"
#include "propertyset/MainPrefs.h"
#include "propertyset/PropertySet.h"
#include "render/RenderDevice.h"
#include "render/Z4Texture.h"
#include "rendercounters/RenderCounters.h"
#include "renderframe/AfterEffect.h"
#include "renderframe/ScreenDrawing.h"
#include "renderframe/Z4AfterEffect.h"
#include "resources/Handle.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

#include <cstdint>

namespace {

constexpr const char kBaseTextureOnlyKey[] = "Base Texture only";
constexpr const char kLightmapsOnlyKey[] = "Lightmaps only";
constexpr int kMaxToonQuality = 2;

// Calls of RenderFullscreenTexture in progress: a nested one draws nothing.
int gFullscreenTextureDepth = 0;

// Draws and presents a frame at once; the stack is left as it is.
int Render(lua_State* L) {
    GameEngine::RenderFrame();
    return lua_gettop(L);
}

int RenderReset(lua_State* L) {
    RenderDevice::EvictManagedResources();
    return lua_gettop(L);
}

// Kept so that scripts written for other platforms run; nothing to do here.
int RenderNoEffect(lua_State* /*L*/) {
    return 0;
}

// A loading picture: the texture over the whole back buffer, presented at once, outside the
// engine frame. The flag is read and changes nothing.
int RenderFullscreenTexture(lua_State* L) {
    const ScriptArgs args(L);
    Handle<Z4Texture> texture = ScriptManager::ToHandle<Z4Texture>(L, 1);
    if (args.Count() == 2)
        args.Bool(2);
    lua_settop(L, 0);
    if (GameWindow::Get() == nullptr || RenderDevice::IsInFrame() || gFullscreenTextureDepth > 0)
        return 0;
    Z4Texture* object = texture.GetObject();
    if (object == nullptr)
        return 0;
    ++gFullscreenTextureDepth;
    if (RenderDevice::BeginScene()) {
        RenderDevice::ClearBackBuffer();
        DrawFullscreenTexture(object, Color(1.0f, 1.0f, 1.0f, 1.0f), false);
        RenderDevice::EndScene();
        RenderDevice::Present();
    }
    --gFullscreenTextureDepth;
    return 0;
}

int RenderEnable(lua_State* L) {
    const bool on = ScriptArgs(L).Bool(1);
    lua_settop(L, 0);
    RenderCounters::SetRenderingEnabled(on);
    return 0;
}

// Raises the delay; a smaller count than the current one is ignored.
int RenderDelay(lua_State* L) {
    const int frames = ScriptArgs(L).Int(1);
    lua_settop(L, 0);
    RenderCounters::RaiseRenderDelayTo(frames);
    return 0;
}

int RenderIsRendering(lua_State* L) {
    lua_settop(L, 0);
    const bool rendering = RenderCounters::IsRenderingEnabled() && RenderCounters::GetRenderDelay() <= 0;
    lua_pushboolean(L, rendering ? 1 : 0);
    return 1;
}

// "Base Texture only" := not on, "Lightmaps only" := false; nothing without main preferences.
int RenderLightmaps(lua_State* L) {
    const bool on = ScriptArgs(L).Bool(1);
    lua_settop(L, 0);
    if (PropertySet* prefs = GetLoadedMainPrefs()) {
        prefs->SetKeyValue<bool>(Symbol(kBaseTextureOnlyKey), !on, true);
        prefs->SetKeyValue<bool>(Symbol(kLightmapsOnlyKey), false, true);
    }
    return 0;
}

int RenderGetQualityLevel(lua_State* L) {
    lua_settop(L, 0);
    lua_pushinteger(L, RenderDevice::GetState().mAntiAliasingQuality);
    return 1;
}

int RenderSetQualityLevel(lua_State* L) {
    const int level = ScriptArgs(L).Int(1);
    lua_settop(L, 0);
    RenderDevice::SetAntiAliasingQuality(level);
    return 0;
}

int RenderSetScreenSize(lua_State* L) {
    const ScriptArgs args(L);
    const Vector2 size(args.Number(1), args.Number(2));
    lua_settop(L, 0);
    if (GameWindow::Get() == nullptr)
        return 0;
    SetWindowSize(size);
    SetFullscreenSize(size);
    return 0;
}

int TestResolution(lua_State* L) {
    const ScriptArgs args(L);
    const int width = args.Int(1);
    const int height = args.Int(2);
    lua_settop(L, 0);
    const bool offered = GameWindow::Get() != nullptr && RenderDevice::HasDisplayMode(width, height);
    lua_pushboolean(L, offered ? 1 : 0);
    return 1;
}

// {{x = width, y = height}, ...} in the adapter's order; nothing at all when it lists none.
int RenderGetDisplayResolutions(lua_State* L) {
    lua_settop(L, 0);
    DCArray<Vector2> resolutions;
    RenderDevice::GetDisplayResolutions(resolutions);
    const int count = resolutions.GetSize();
    if (count == 0)
        return 0;
    lua_createtable(L, count, 0);
    for (int i = 0; i < count; ++i) {
        ScriptManager::PushVector2(L, resolutions[i]);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

// Keys and values are the level numbers: 1..3, 1..6 or 1..9 by shader level, none at level 0.
int RenderGetQualityLevels(lua_State* L) {
    lua_settop(L, 0);
    const int count = CountQualityLevels(RenderDevice::GetState().mShaderLevel);
    lua_createtable(L, count, 0);
    for (int level = 1; level <= count; ++level) {
        lua_pushinteger(L, level);
        lua_rawseti(L, -2, level);
    }
    return 1;
}

int RenderGetCurQualityLevel(lua_State* L) {
    lua_settop(L, 0);
    lua_pushinteger(L, RenderDevice::GetState().mCurrentQualityLevel);
    return 1;
}

int RenderUseLightsRadiusForDistances(lua_State* L) {
    const bool on = ScriptArgs(L).Bool(1);
    lua_settop(L, 0);
    RenderDevice::GetState().mbLightsRadius = on;
    return 0;
}

int RenderSetCurQualityLevel(lua_State* L) {
    const int level = ScriptArgs(L).Int(1);
    lua_settop(L, 0);
    SetEffectQualityLevel(level);
    lua_pushboolean(L, 1);
    return 1;
}

// Only an agent whose node carries after-effect data; none is made.
int RenderSetAgentSelectableAE(lua_State* L) {
    const bool selectable = ScriptArgs(L).Bool(2);
    {
        Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        Node* node = agent ? agent->GetNode() : nullptr;
        if (AfterEffect* afterEffect = node != nullptr ? node->GetObjData<AfterEffect>(Symbol(), false) : nullptr)
            afterEffect->mSelectable = selectable;
    }
    lua_settop(L, 0);
    return 0;
}

int RenderSetSelectDimAmountAE(lua_State* L) {
    const float amount = ScriptArgs(L).Number(1);
    lua_settop(L, 0);
    SetSelectDimAmount(amount);
    return 0;
}

// The argument is read and changes nothing: the ratio stays forced for good.
int RenderForce_16_by_9_AspectRatio(lua_State* L) {
    lua_settop(L, 0);
    ForceWideScreenAspectRatio();
    return 0;
}

int RenderGetScreenResolution(lua_State* L) {
    lua_settop(L, 0);
    std::int32_t width = 0;
    std::int32_t height = 0;
    RenderDevice::GetScreenSize(&width, &height);
    ScriptManager::PushVector2(L, Vector2(static_cast<float>(width), static_cast<float>(height)));
    return 1;
}

int RenderGetAspectRatio(lua_State* L) {
    lua_settop(L, 0);
    lua_pushnumber(L, RenderDevice::GetRenderAspectRatio());
    return 1;
}

// Used only while the ratio is forced.
int RenderSetAspectRatio(lua_State* L) {
    const float ratio = ScriptArgs(L).Number(1);
    lua_settop(L, 0);
    SetForcedAspectRatio(ratio);
    return 0;
}

// Quality 0 (or less) leaves the cartoon passes out (mode 2); 1 and 2 (or more) choose modes 1, 0.
int RenderSetFXToonRenderingQuality(lua_State* L) {
    int quality = ScriptArgs(L).Int(1);
    lua_settop(L, 0);
    if (quality < 0)
        quality = 0;
    else if (quality > kMaxToonQuality)
        quality = kMaxToonQuality;
    RenderDevice::GetState().mToonEffectMode = kMaxToonQuality - quality;
    return 0;
}

} // namespace

void RegisterRenderFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"Render", &Render},
        {"RenderReset", &RenderReset},
        {"RenderSetRebootTexture", &RenderNoEffect},
        {"RenderFullscreenTexture", &RenderFullscreenTexture},
        {"RenderEnable", &RenderEnable},
        {"RenderDelay", &RenderDelay},
        {"RenderIsRendering", &RenderIsRendering},
        {"RenderLightmaps", &RenderLightmaps},
        {"RenderGetQualityLevel", &RenderGetQualityLevel},
        {"RenderSetQualityLevel", &RenderSetQualityLevel},
        {"ScreenShot", &RenderNoEffect},
        {"RenderSetScreenSize", &RenderSetScreenSize},
        {"TestResolution", &TestResolution},
        {"RenderGetDisplayResolutions", &RenderGetDisplayResolutions},
        {"RenderGetQualityLevels", &RenderGetQualityLevels},
        {"RenderGetCurQualityLevel", &RenderGetCurQualityLevel},
        {"RenderUseLightsRadiusForDistances", &RenderUseLightsRadiusForDistances},
        {"RenderSetCurQualityLevel", &RenderSetCurQualityLevel},
        {"RenderSetIphoneEmulation", &RenderNoEffect},
        {"ResetShaderEmulation", &RenderNoEffect},
        {"RenderSetAgentSelectableAE", &RenderSetAgentSelectableAE},
        {"RenderSetSelectDimAmountAE", &RenderSetSelectDimAmountAE},
        {"RenderForce_16_by_9_AspectRatio", &RenderForce_16_by_9_AspectRatio},
        {"RenderGetScreenResolution", &RenderGetScreenResolution},
        {"RenderGetAspectRatio", &RenderGetAspectRatio},
        {"RenderSetAspectRatio", &RenderSetAspectRatio},
        {"RenderSetFXToonRenderingQuality", &RenderSetFXToonRenderingQuality},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eRender, kFunctions);
}
