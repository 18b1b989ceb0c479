#include "render/RenderDevice.h"

#include "core/Console.h"
#include "meta/ColorType.h"
#include "meta/Function1.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassDescription_Typed.h"
#include "platform/ProcessorInfo.h"
#include "propertyset/PropertySet.h"
#include "render/LinearHeap.h"
#include "render/RenderHooks.h"
#include "render/Z4EffectBinary.h"
#include "render/Z4Texture.h"
#include "rendercounters/RenderCounters.h"
#include "resources/ObjCacheMgr.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr const char* kWindowedKey = "Windowed";
constexpr const char* kBackgroundColorKey = "Background Color";
constexpr const char* kFullscreenSizeKey = "Fullscreen Size";
constexpr const char* kAntiAliasingKey = "Fullscreen anti-aliasing quality";

// Multisample types tried, from the non-maskable one upwards.
constexpr int kNonMaskableMultisample = 1;
constexpr int kMaxMultisample = 16;

// The sampler state a stage was last given, to send only what changes.
struct SamplerWords {
    std::array<std::uint32_t, eRenderBackendSamplerStateCount> mValues{};
    bool mbKnown = false;
};

struct Device {
    bool mbCreated = false;
    bool mbLost = false;
    bool mbInScene = false;
    bool mbInFrame = false;
    bool mbStateKnown = false; // whether mApplied is what the backend holds
    bool mbCullMirror = false;
    bool mbLetterboxEnabled = true;
    std::uint32_t mWindow = 0;
    RenderPresentParams mParams;
    Z4RenderStateBlock mApplied;
    Color mBackground{0.0f, 0.0f, 0.0f, 1.0f};
    RenderDisplayState mOwnDisplay;
    RenderDevice::DrawStatistics mStatistics;
    RenderDevice::State mState;
    std::array<Z4Texture*, kRenderTextureStageCount> mpBound{};
    std::array<SamplerWords, kRenderTextureStageCount> mSamplers{};
    std::map<std::uint32_t, RenderVertexDeclarationId> mDeclarations;
    std::array<Z4Texture*, RenderDevice::kToonShadesMax - RenderDevice::kToonShadesMin + 1> mpToon{};
    Z4Texture* mpWhite = nullptr;
    Z4Texture* mpBlack = nullptr;
    Z4Texture* mpCursorArrow = nullptr;
};

Device& D() {
    // Never destroyed: textures that outlive the statics may still ask for the device.
    static Device* device = new Device();
    return *device;
}

RenderBackend& Backend() {
    return RenderBackend::Get();
}

RenderDisplayState& Display() {
    if (RenderDisplayState * (*get)() = GetRenderHooks().mpGetDisplayState; get != nullptr) {
        if (RenderDisplayState* state = get(); state != nullptr)
            return *state;
    }
    return D().mOwnDisplay;
}

PropertySet* MainPrefs() {
    PropertySet* (*get)() = GetRenderHooks().mpGetMainPrefs;
    return get != nullptr ? get() : nullptr;
}

// A float size as whole pixels; values out of the int range (or not numbers) count as 0.
std::int32_t Pixels(float value) {
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    return static_cast<std::int32_t>(value);
}

// The preference callbacks.
void OnWindowedKey(bool windowed) {
    if (void (*set)(bool) = GetRenderHooks().mpSetWindowed; set != nullptr)
        set(windowed);
}

void OnBackgroundColorKey(const Color& color) {
    RenderDevice::SetBackgroundColor(color);
}

void OnFullscreenSizeKey(const Vector2& size) {
    if (void (*set)(const Vector2&) = GetRenderHooks().mpSetFullscreenSize; set != nullptr)
        set(size);
}

void RemovePreferenceCallbacks(PropertySet* prefs) {
    prefs->RemoveKeyCallback(Symbol(kWindowedKey), Function1<bool>(&OnWindowedKey));
    prefs->RemoveKeyCallback(Symbol(kBackgroundColorKey), Function1<Color>(&OnBackgroundColorKey));
    prefs->RemoveKeyCallback(Symbol(kFullscreenSizeKey), Function1<Vector2>(&OnFullscreenSizeKey));
}

// Each once, whatever ran before: a restart may bring a new preference set, a re-creation the
// same one.
void RegisterPreferenceCallbacks() {
    PropertySet* prefs = MainPrefs();
    if (prefs == nullptr)
        return;
    RemovePreferenceCallbacks(prefs);
    prefs->AddKeyCallback<bool>(Symbol(kWindowedKey), &OnWindowedKey);
    prefs->AddKeyCallback<Color>(Symbol(kBackgroundColorKey), &OnBackgroundColorKey);
    prefs->AddKeyCallback<Vector2>(Symbol(kFullscreenSizeKey), &OnFullscreenSizeKey);
    // The preferences were applied before the device was there to hear them: the game's clear
    // colour holds from the first frame on, not only from its next change.
    if (Color background; prefs->GetKeyValue<Color>(Symbol(kBackgroundColorKey), background, true))
        RenderDevice::SetBackgroundColor(background);
}

// The backend's cull mode for the block: clockwise and counter-clockwise swap with the flip.
std::uint32_t DeviceCullMode(const Z4RenderStateBlock& block) {
    const std::uint32_t mode = block.GetValue(eRenderStateCullMode);
    if (block.GetValue(eRenderStateCullFlip) == 0 || (mode != 2 && mode != 3))
        return mode;
    return mode == 2 ? 3 : 2;
}

// Every field of the block the backend takes directly, with its backend state.
constexpr std::pair<RenderStateField, RenderBackendState> kDirectFields[] = {
    {eRenderStateDepthTest, eRenderBackendDepthTest},
    {eRenderStateDepthWrite, eRenderBackendDepthWrite},
    {eRenderStateDepthFunction, eRenderBackendDepthFunction},
    {eRenderStateAlphaTest, eRenderBackendAlphaTest},
    {eRenderStateAlphaFunction, eRenderBackendAlphaFunction},
    {eRenderStateAlphaReference, eRenderBackendAlphaReference},
    {eRenderStateBlend, eRenderBackendBlend},
    {eRenderStateBlendOperation, eRenderBackendBlendOperation},
    {eRenderStateSourceBlend, eRenderBackendSourceBlend},
    {eRenderStateDestinationBlend, eRenderBackendDestinationBlend},
    {eRenderStateColorWriteMask, eRenderBackendColorWriteMask},
    {eRenderStateBlendFactor, eRenderBackendBlendFactor},
};

// Sends the block's fields; with force every one, else those that differ from what was sent.
void SendRenderState(const Z4RenderStateBlock& block, bool force) {
    Device& d = D();
    RenderBackend& backend = Backend();
    for (const auto& [field, state] : kDirectFields) {
        const std::uint32_t value = block.GetValue(field);
        if (force || value != d.mApplied.GetValue(field))
            backend.SetRenderState(state, value);
    }
    const std::uint32_t cull = DeviceCullMode(block);
    if (force || cull != DeviceCullMode(d.mApplied))
        backend.SetRenderState(eRenderBackendCullMode, cull);
    d.mApplied = block;
    d.mbStateKnown = true;
}

// The backend's sampler states for a sampler block: address 0 clamp, 1 wrap, 2 border become the
// device's 3, 1, 4; the filtered flag chooses linear filters over point ones.
std::array<std::uint32_t, eRenderBackendSamplerStateCount> SamplerValues(const Z4Texture* texture) {
    static constexpr std::uint32_t kAddress[4] = {3, 1, 4, 1};
    const Z4SamplerStateBlock& block = texture->mSamplerState;
    const bool filtered = block.GetValue(eSamplerStateFiltered) != 0;
    std::array<std::uint32_t, eRenderBackendSamplerStateCount> values{};
    values[eRenderBackendAddressU] = kAddress[block.GetValue(eSamplerStateAddressU) & 3];
    values[eRenderBackendAddressV] = kAddress[block.GetValue(eSamplerStateAddressV) & 3];
    values[eRenderBackendMagFilter] = filtered ? 2 : 1;
    values[eRenderBackendMinFilter] = filtered ? 2 : 1;
    values[eRenderBackendMipFilter] = texture->mbIsMipMapped ? (filtered ? 2 : 1) : 0;
    return values;
}

void ApplySampler(int stage, const Z4Texture* texture) {
    SamplerWords& applied = D().mSamplers[static_cast<std::size_t>(stage)];
    const auto values = SamplerValues(texture);
    for (int s = 0; s < eRenderBackendSamplerStateCount; ++s) {
        const std::size_t i = static_cast<std::size_t>(s);
        if (!applied.mbKnown || applied.mValues[i] != values[i])
            Backend().SetSamplerState(stage, static_cast<RenderBackendSamplerState>(s), values[i]);
    }
    applied.mValues = values;
    applied.mbKnown = true;
}

// After a creation or reset the backend holds its own defaults: send everything again.
void ForgetDeviceState() {
    Device& d = D();
    d.mbStateKnown = false;
    d.mpBound = {};
    d.mSamplers = {};
    d.mbInScene = false;
}

// The letterboxed area of the back buffer while the forced-aspect switch is on, else all of it.
RenderViewport StartViewport() {
    std::int32_t width = 0;
    std::int32_t height = 0;
    RenderDevice::GetScreenSize(&width, &height);
    RenderViewport viewport(width, height, 0, 0, 0.0f, 1.0f);
    const auto letterbox = GetRenderHooks().mpComputeLetterboxViewport;
    if (Display().mbForcedAspect && letterbox != nullptr)
        letterbox(width, height, &viewport.mOriginX, &viewport.mOriginY, &viewport.mWidth, &viewport.mHeight);
    return viewport;
}

void UnloadCachedDeviceTypes() {
    if (ObjCacheMgr* cache = ObjCacheMgr::Get(); cache != nullptr) {
        cache->UnloadAllOfType(GetMetaClassDescription<Z4Texture>());
        cache->UnloadAllOfType(GetMetaClassDescription<Z4EffectBinary>());
    }
}

void ReleaseVertexDeclarations() {
    Device& d = D();
    for (const auto& [mask, declaration] : d.mDeclarations)
        Backend().ReleaseVertexDeclaration(declaration);
    d.mDeclarations.clear();
}

// Everything that holds device objects lets go of them. With keepManaged, only what a reset
// loses (the default pool) goes, and the static textures stay.
void ReleaseDeviceObjects(bool keepManaged) {
    if (void (*releasing)() = GetRenderHooks().mpDeviceReleasing; releasing != nullptr)
        releasing();
    RenderDevice::UnbindAllTextures();
    UnloadCachedDeviceTypes();
    Z4RenderResource::ReleaseDeviceObjectsOf(eRenderPoolDefault);
    if (keepManaged)
        return;
    ReleaseStaticResources();
    Z4RenderResource::ReleaseDeviceObjectsOf(eRenderPoolManaged);
    ReleaseVertexDeclarations();
}

// What a device made or restored needs: its state (the default for a new device, the one it
// had for a reset or a restart), the viewport, the static textures and what the layers above
// keep on it.
void SetUpDevice(bool newDevice, bool withStaticResources) {
    Device& d = D();
    if (newDevice)
        d.mApplied = Z4RenderStateBlock::GetDefault();
    ForgetDeviceState();
    SendRenderState(d.mApplied, true);
    RenderDevice::SetDeviceViewport(StartViewport());
    if (withStaticResources)
        InitStaticResources();
    if (void (*created)() = GetRenderHooks().mpDeviceCreated; created != nullptr)
        created();
}

int ShaderLevel(const RenderDeviceCaps& caps) {
    if (caps.mPixelShaderVersion >= 0x300 && caps.mVertexShaderVersion >= 0x300)
        return 3;
    if (caps.mPixelShaderVersion >= 0x200 && caps.mVertexShaderVersion >= 0x200)
        return 2;
    if (caps.mPixelShaderVersion >= 0x104)
        return 1;
    ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kRender,
               "WARNING: Can't use new renderign system -  PS version < 1.4 \n");
    return 0;
}

// The multisampling of a new device from the preference; sets the quality in use.
void ChooseMultisampling(const RenderDeviceCaps& caps, RenderPresentParams* params) {
    int preference = 0;
    if (PropertySet* prefs = MainPrefs(); prefs != nullptr)
        prefs->GetKeyValue<int>(Symbol(kAntiAliasingKey), preference, true);
    // Automatic: as much as the device offers.
    if (preference == -1)
        preference = INT_MAX;
    int& quality = D().mState.mAntiAliasingQuality;
    quality = 0;
    params->mMultisampleType = 0;
    params->mMultisampleQuality = 0;
    if (preference <= 0 || !caps.mbHardwareVertexProcessing)
        return;
    for (int type = kNonMaskableMultisample; type <= kMaxMultisample; ++type) {
        std::uint32_t levels = 0;
        if (!Backend().CheckMultisampleType(type, params->mbWindowed, &levels))
            continue;
        const auto offered = static_cast<int>(std::min<std::uint32_t>(std::max<std::uint32_t>(levels, 1), INT_MAX));
        quality = std::min(offered, preference);
        params->mMultisampleType = type;
        params->mMultisampleQuality = static_cast<std::uint32_t>(quality - 1);
        return;
    }
}

void ChooseFirstQualityLevel(const RenderDeviceCaps& caps) {
    RenderDevice::State& state = D().mState;
    if (state.mbQualityLevelChosen)
        return;
    state.mbQualityLevelChosen = true;
    int level = 9;
    const int processors = ProcessorInfo::GetProcessorCount();
    if (!caps.mbHardwareVertexProcessing || caps.mVertexShaderVersion == 0)
        level = 3;
    else if (processors <= 1)
        level = 4;
    else if (processors <= 3)
        level = 5;
    SetEffectQualityLevel(level);
}

Z4Texture* NewStaticTexture(const char* name, std::uint32_t pixel) {
    auto* texture = new (std::nothrow) Z4Texture();
    if (texture == nullptr)
        return nullptr;
    texture->mName = name;
    texture->SetPixels(1, 1, &pixel, true);
    return texture;
}

// The built-in arrow: 'X' black, 'W' white, '.' transparent; rows top first.
Z4Texture* NewCursorArrowTexture() {
    static constexpr const char* kRows[] = {
        "X...............", "XX..............", "XWX.............", "XWWX............",
        "XWWWX...........", "XWWWWX..........", "XWWWWWX.........", "XWWWWWWX........",
        "XWWWWWWWX.......", "XWWWWWXXXX......", "XWWXWWX.........", "XWX.XWWX........",
        "XX..XWWX........", "X....XWWX.......", ".....XWWX.......", "......XX........",
    };
    constexpr std::int32_t kSide = 16;
    std::uint32_t pixels[kSide * kSide];
    for (std::int32_t y = 0; y < kSide; ++y) {
        for (std::int32_t x = 0; x < kSide; ++x) {
            const char c = kRows[y][x];
            pixels[y * kSide + x] = c == 'X' ? 0xFF000000u : c == 'W' ? 0xFFFFFFFFu : 0x00FFFFFFu;
        }
    }
    auto* texture = new (std::nothrow) Z4Texture();
    if (texture == nullptr)
        return nullptr;
    texture->mName = "CursorArrow.d3dtx";
    texture->SetPixels(kSide, kSide, pixels, true);
    return texture;
}

} // namespace

bool RenderDevice::Create(std::uint32_t window) {
    Device& d = D();
    if (d.mbCreated) {
        ReleaseDeviceObjects(false);
        Backend().ReleaseDevice();
        d.mbCreated = false;
    }
    RenderDisplayState& display = Display();
    const bool windowed = display.mbWindowed;
    Vector2 size = windowed ? display.mWindowSize : display.mFullscreenSize;
    if (!windowed && !HasDisplayMode(Pixels(size.x), Pixels(size.y))) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kRender, "Display does not support %dx%d in fullscreen.\n",
                   Pixels(size.x), Pixels(size.y));
        FindNearestDisplayResolution(size.x, size.y);
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kRender, "Switching to %dx%d\n", Pixels(size.x),
                   Pixels(size.y));
    }
    RegisterPreferenceCallbacks();
    if (auto prepare = GetRenderHooks().mpPrepareGameWindow; prepare != nullptr)
        prepare(windowed, size);

    const RenderDeviceCaps caps = Backend().GetDeviceCaps();
    d.mState.mShaderLevel = ShaderLevel(caps);
    RenderPresentParams params;
    params.mWindow = window;
    params.mbWindowed = windowed;
    params.mBackBufferWidth = Pixels(size.x);
    params.mBackBufferHeight = Pixels(size.y);
    ChooseMultisampling(caps, &params);
    if (Backend().CreateDevice(params) != eRenderOk) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kRender, "Cannot create the render device (%dx%d, %s).\n",
                   params.mBackBufferWidth, params.mBackBufferHeight, windowed ? "windowed" : "fullscreen");
        return false;
    }
    d.mbCreated = true;
    d.mbLost = false;
    d.mWindow = window;
    d.mParams = params;
    ChooseFirstQualityLevel(caps);
    RenderCounters::SetLoadingUpdatesEnabled(true);
    SetUpDevice(true, true);
    return true;
}

bool RenderDevice::IsCreated() {
    return D().mbCreated;
}

void RenderDevice::ReleaseForRestart() {
    if (!D().mbCreated)
        return;
    ReleaseDeviceObjects(false);
    LinearHeap::GetRenderHeap().Reset();
}

void RenderDevice::RestoreAfterRestart() {
    if (!D().mbCreated)
        return;
    RegisterPreferenceCallbacks();
    SetUpDevice(false, true);
}

void RenderDevice::Shutdown() {
    Device& d = D();
    if (PropertySet* prefs = MainPrefs(); prefs != nullptr)
        RemovePreferenceCallbacks(prefs);
    if (!d.mbCreated) {
        ReleaseStaticResources();
        return;
    }
    ReleaseDeviceObjects(false);
    LinearHeap::GetRenderHeap().FreeAll();
    Backend().ReleaseDevice();
    d.mbCreated = false;
    d.mbLost = false;
    d.mbInScene = false;
}

std::uint32_t RenderDevice::PackColor(float r, float g, float b, float a) {
    const auto channel = [](float value) {
        // Not a number counts as 0.
        const float clamped = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
        return static_cast<std::uint32_t>(clamped * 255.0f);
    };
    return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

void RenderDevice::ClearBackBuffer() {
    Device& d = D();
    if (!d.mbCreated)
        return;
    RenderBackend& backend = Backend();
    const RenderBackendViewport saved = backend.GetViewport();
    std::int32_t width = 0;
    std::int32_t height = 0;
    backend.GetBackBufferSize(&width, &height);
    backend.SetViewport({0, 0, width, height, 0.0f, 1.0f});
    backend.Clear(kRenderClearTarget | kRenderClearDepth,
                  PackColor(d.mBackground.r, d.mBackground.g, d.mBackground.b, d.mBackground.a), 1.0f, 0);
    backend.SetViewport(saved);
}

void RenderDevice::ClearTarget(bool useBackgroundColor, float r, float g, float b, float a) {
    Device& d = D();
    if (!d.mbCreated)
        return;
    const std::uint32_t color = useBackgroundColor
                                    ? PackColor(d.mBackground.r, d.mBackground.g, d.mBackground.b, d.mBackground.a)
                                    : PackColor(r, g, b, a);
    Backend().Clear(kRenderClearTarget, color, 1.0f, 0);
}

bool RenderDevice::BeginScene() {
    Device& d = D();
    if (!d.mbCreated || d.mbInScene || d.mbLost)
        return false;
    if (Display().mbForcedAspect)
        SetDeviceViewport(StartViewport());
    if (!Backend().BeginScene())
        return false;
    d.mbInScene = true;
    return true;
}

void RenderDevice::EndScene() {
    Device& d = D();
    if (!d.mbCreated || !d.mbInScene)
        return;
    Backend().EndScene();
    d.mbInScene = false;
}

void RenderDevice::Present() {
    Device& d = D();
    if (!d.mbCreated)
        return;
    RenderDisplayState& display = Display();
    if (display.mbDisplayChanged) {
        display.mbDisplayChanged = false;
        Create(d.mWindow);
        return;
    }
    RenderBackend& backend = Backend();
    if (!d.mbLost) {
        const RenderResult result = backend.Present();
        if (result != eRenderDeviceLost && result != eRenderDeviceNotReset)
            return;
        d.mbLost = true;
    }
    if (backend.TestCooperativeLevel() != eRenderDeviceNotReset)
        return;
    // Default-pool objects must be gone before the backend resets.
    ReleaseDeviceObjects(true);
    if (backend.ResetDevice(d.mParams) != eRenderOk)
        return;
    d.mbLost = false;
    SetUpDevice(false, false);
}

RenderDisplayState& RenderDevice::GetDisplayState() {
    return Display();
}

bool RenderDevice::IsDeviceLost() {
    return D().mbLost;
}

bool RenderDevice::EnterFrame() {
    if (D().mbInFrame)
        return false;
    D().mbInFrame = true;
    return true;
}

void RenderDevice::LeaveFrame() {
    D().mbInFrame = false;
}

bool RenderDevice::IsInFrame() {
    return D().mbInFrame;
}

void RenderDevice::SetDeviceViewport(const RenderViewport& viewport) {
    if (!D().mbCreated)
        return;
    Backend().SetViewport(
        {viewport.mOriginX, viewport.mOriginY, viewport.mWidth, viewport.mHeight, viewport.mMinZ, viewport.mMaxZ});
}

void RenderDevice::GetDeviceViewport(RenderViewport* viewport) {
    if (viewport == nullptr)
        return;
    if (!D().mbCreated) {
        *viewport = RenderViewport();
        return;
    }
    const RenderBackendViewport v = Backend().GetViewport();
    *viewport = RenderViewport(v.mWidth, v.mHeight, v.mX, v.mY, v.mMinZ, v.mMaxZ);
}

void RenderDevice::GetViewport(Rect* rect) {
    if (rect == nullptr)
        return;
    if (Display().mbForcedAspect) {
        RenderViewport viewport;
        GetDeviceViewport(&viewport);
        rect->left = viewport.mOriginX;
        rect->top = viewport.mOriginY;
        rect->right = viewport.mOriginX + viewport.mWidth;
        rect->bottom = viewport.mOriginY + viewport.mHeight;
        return;
    }
    if (auto windowRect = GetRenderHooks().mpGetGameWindowRect; windowRect != nullptr && windowRect(rect))
        return;
    std::int32_t width = 0;
    std::int32_t height = 0;
    GetScreenSize(&width, &height);
    *rect = Rect{0, width, 0, height};
}

void RenderDevice::GetScreenSize(std::int32_t* width, std::int32_t* height) {
    std::int32_t w = 0;
    std::int32_t h = 0;
    if (D().mbCreated)
        Backend().GetBackBufferSize(&w, &h);
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

bool RenderDevice::IsLetterboxed() {
    return Display().mbForcedAspect;
}

float RenderDevice::GetRenderAspectRatio() {
    if (Display().mbForcedAspect)
        return Display().mForcedAspectRatio;
    std::int32_t width = 0;
    std::int32_t height = 0;
    GetScreenSize(&width, &height);
    return static_cast<float>(static_cast<double>(static_cast<std::uint32_t>(width)) /
                              static_cast<double>(static_cast<std::uint32_t>(height)));
}

void RenderDevice::SetLetterboxEnabled(bool enabled) {
    D().mbLetterboxEnabled = enabled;
}

bool RenderDevice::IsLetterboxEnabled() {
    return D().mbLetterboxEnabled;
}

void RenderDevice::GetDisplayResolutions(DCArray<Vector2>& resolutions) {
    RenderBackend& backend = Backend();
    const int count = backend.GetDisplayModeCount(eRenderFormatX8R8G8B8);
    std::vector<std::pair<std::int32_t, std::int32_t>> seen;
    for (int i = 0; i < count; ++i) {
        RenderDisplayMode mode;
        if (!backend.GetDisplayMode(eRenderFormatX8R8G8B8, i, &mode))
            continue;
        const std::pair<std::int32_t, std::int32_t> size{mode.mWidth, mode.mHeight};
        if (std::find(seen.begin(), seen.end(), size) != seen.end())
            continue;
        seen.push_back(size);
        if (Vector2* added = resolutions.AddNewElement(); added != nullptr)
            *added = Vector2(static_cast<float>(mode.mWidth), static_cast<float>(mode.mHeight));
    }
}

bool RenderDevice::HasDisplayMode(std::int32_t width, std::int32_t height) {
    RenderBackend& backend = Backend();
    const int count = backend.GetDisplayModeCount(eRenderFormatX8R8G8B8);
    for (int i = 0; i < count; ++i) {
        RenderDisplayMode mode;
        if (backend.GetDisplayMode(eRenderFormatX8R8G8B8, i, &mode) && mode.mWidth == width && mode.mHeight == height)
            return true;
    }
    return false;
}

void RenderDevice::FindNearestDisplayResolution(float& width, float& height) {
    const std::int64_t w = Pixels(width);
    const std::int64_t h = Pixels(height);
    std::int64_t bestW = w;
    std::int64_t bestH = h;
    DCArray<Vector2> modes;
    GetDisplayResolutions(modes);
    std::int64_t bestDw = 999999;
    std::int64_t bestDh = 999999;
    for (int i = 0; i < modes.GetSize(); ++i) {
        const std::int64_t mw = Pixels(modes[i].x);
        const std::int64_t mh = Pixels(modes[i].y);
        const std::int64_t dw = std::llabs(mw - w);
        const std::int64_t dh = std::llabs(mh - h);
        if (dw < bestDw)
            bestDh = 999999;
        if (dw <= bestDw && dh <= bestDh) {
            bestW = mw;
            bestH = mh;
            bestDw = dw;
            bestDh = dh;
        }
    }
    width = static_cast<float>(bestW);
    height = static_cast<float>(bestH);
}

void RenderDevice::SetRenderStateField(RenderStateField field, std::uint32_t value) {
    Z4RenderStateBlock block = GetRenderState();
    block.SetValue(field, value);
    ApplyRenderState(block);
}

void RenderDevice::ApplyRenderState(const Z4RenderStateBlock& block) {
    Device& d = D();
    if (!d.mbCreated) {
        d.mApplied = block;
        return;
    }
    SendRenderState(block, !d.mbStateKnown);
}

const Z4RenderStateBlock& RenderDevice::GetRenderState() {
    return D().mApplied;
}

void RenderDevice::SetBlendMode(int mode) {
    Z4RenderStateBlock block = GetRenderState();
    if (block.SetBlendMode(mode, false))
        ApplyRenderState(block);
}

void RenderDevice::SetDepthFunc(int function) {
    SetRenderStateField(eRenderStateDepthFunction, static_cast<std::uint32_t>(function));
}

void RenderDevice::SetDepthFunc(const int* function) {
    if (function != nullptr)
        SetDepthFunc(*function);
}

void RenderDevice::SetCullMode(int kind) {
    const bool mirror = D().mbCullMirror;
    switch (kind) {
    case 1:
        SetRenderStateField(eRenderStateCullMode, 1);
        break;
    case 2:
        SetRenderStateField(eRenderStateCullMode, mirror ? 3 : 2);
        break;
    case 3:
        SetRenderStateField(eRenderStateCullMode, mirror ? 2 : 3);
        break;
    default:
        break;
    }
}

void RenderDevice::SetCullMirror(bool mirror) {
    D().mbCullMirror = mirror;
}

int RenderDevice::GetPrimitiveCount(int primitiveType, int vertexCount) {
    switch (primitiveType) {
    case 1:
        return vertexCount;
    case 2:
        return vertexCount / 2;
    case 3:
        return vertexCount - 1;
    case 4:
        return vertexCount / 3;
    case 5:
    case 6:
        return vertexCount - 2;
    default:
        return 0;
    }
}

void RenderDevice::SetTexture(int stage, Z4Texture* texture) {
    Device& d = D();
    if (!d.mbCreated || stage < 0 || stage >= kRenderTextureStageCount)
        return;
    if (texture == nullptr) {
        UnbindTexture(stage);
        return;
    }
    const RenderTextureId id = texture->GetDeviceTexture();
    Backend().SetTexture(stage, id);
    d.mpBound[static_cast<std::size_t>(stage)] = id != 0 ? texture : nullptr;
    if (id != 0)
        ApplySampler(stage, texture);
}

Z4Texture* RenderDevice::GetBoundTexture(int stage) {
    return stage >= 0 && stage < kRenderTextureStageCount ? D().mpBound[static_cast<std::size_t>(stage)] : nullptr;
}

void RenderDevice::UnbindTexture(int stage) {
    Device& d = D();
    if (stage < 0 || stage >= kRenderTextureStageCount || d.mpBound[static_cast<std::size_t>(stage)] == nullptr)
        return;
    d.mpBound[static_cast<std::size_t>(stage)] = nullptr;
    if (d.mbCreated)
        Backend().SetTexture(stage, 0);
}

void RenderDevice::ForgetTexture(const Z4Texture* texture) {
    if (texture == nullptr)
        return;
    for (int stage = 0; stage < kRenderTextureStageCount; ++stage) {
        if (D().mpBound[static_cast<std::size_t>(stage)] == texture)
            UnbindTexture(stage);
    }
}

void RenderDevice::UnbindAllTextures() {
    for (int stage = 0; stage < kRenderTextureStageCount; ++stage)
        UnbindTexture(stage);
}

Z4Texture* RenderDevice::GetToonTexture(int shades) {
    if (shades < kToonShadesMin || shades > kToonShadesMax)
        shades = 4;
    return D().mpToon[static_cast<std::size_t>(shades - kToonShadesMin)];
}

Z4Texture* RenderDevice::GetWhiteTexture() {
    return D().mpWhite;
}

Z4Texture* RenderDevice::GetBlackTexture() {
    return D().mpBlack;
}

Z4Texture* RenderDevice::GetCursorArrowTexture() {
    return D().mpCursorArrow;
}

void RenderDevice::EvictManagedResources() {
    if (D().mbCreated)
        Backend().EvictManagedResources();
}

void RenderDevice::SetVertexFormat(std::uint32_t attributeMask) {
    Device& d = D();
    if (!d.mbCreated)
        return;
    auto found = d.mDeclarations.find(attributeMask);
    if (found == d.mDeclarations.end()) {
        const RenderVertexDeclarationId made = Backend().CreateVertexDeclaration(attributeMask);
        if (made == 0)
            return;
        found = d.mDeclarations.emplace(attributeMask, made).first;
    }
    Backend().SetVertexDeclaration(found->second);
}

int RenderDevice::GetVertexDeclarationCount() {
    return static_cast<int>(D().mDeclarations.size());
}

void RenderDevice::DrawPrimitive(int primitiveType, std::uint32_t startVertex, std::uint32_t primitiveCount) {
    Device& d = D();
    if (!d.mbCreated)
        return;
    Backend().DrawPrimitive(primitiveType, startVertex, primitiveCount);
    ++d.mStatistics.mDrawCalls;
    d.mStatistics.mPrimitives += primitiveCount;
}

void RenderDevice::SetMeshDraw(const RenderMeshDraw* draw) {
    if (D().mbCreated || draw == nullptr)
        Backend().SetMeshDraw(draw);
}

void RenderDevice::ResetDrawStatistics() {
    D().mStatistics = DrawStatistics();
}

const RenderDevice::DrawStatistics& RenderDevice::GetDrawStatistics() {
    return D().mStatistics;
}

void RenderDevice::CountOctreeWalk(const OctreeStatistics& walk) {
    OctreeStatistics& total = D().mStatistics.mOctrees;
    total.mNodesDrawn += walk.mNodesDrawn;
    total.mTrianglesDrawn += walk.mTrianglesDrawn;
    total.mRuns += walk.mRuns;
    total.mNodesCulled += walk.mNodesCulled;
    total.mTrianglesCulled += walk.mTrianglesCulled;
}

void RenderDevice::SetBackgroundColor(const Color& color) {
    Color& background = D().mBackground;
    background.r = color.r;
    background.g = color.g;
    background.b = color.b;
}

Color RenderDevice::GetBackgroundColor() {
    return D().mBackground;
}

void RenderDevice::SetAntiAliasingQuality(int level) {
    if (PropertySet* prefs = MainPrefs(); prefs != nullptr)
        prefs->SetKeyValue<int>(Symbol(kAntiAliasingKey), std::max(level, -1), true);
    Display().mbDisplayChanged = true;
}

RenderDevice::State& RenderDevice::GetState() {
    return D().mState;
}

void SetFullViewport() {
    std::int32_t width = 0;
    std::int32_t height = 0;
    RenderDevice::GetScreenSize(&width, &height);
    RenderDevice::SetDeviceViewport(RenderViewport(width, height, 0, 0, 0.0f, 1.0f));
}

void GetRenderViewport(std::int32_t width, std::int32_t height, RenderViewport* viewport) {
    if (viewport == nullptr)
        return;
    *viewport = RenderViewport(width, height, 0, 0, 0.0f, 1.0f);
    const auto letterbox = GetRenderHooks().mpComputeLetterboxViewport;
    if (Display().mbForcedAspect && D().mbLetterboxEnabled && letterbox != nullptr)
        letterbox(width, height, &viewport->mOriginX, &viewport->mOriginY, &viewport->mWidth, &viewport->mHeight);
}

int CountQualityLevels(int shaderLevel) {
    return 3 * std::clamp(shaderLevel, 0, 3);
}

int EffectQualityTier(int level) {
    return level >= 4 && level <= 9 ? 9 - level : kLowestEffectQualityTier;
}

void SetEffectQualityLevel(int level) {
    RenderDevice::State& state = RenderDevice::GetState();
    const auto accepts = GetRenderHooks().mpEffectAcceptsQualityTier;
    for (int t = EffectQualityTier(level); t <= kLowestEffectQualityTier; ++t) {
        if (accepts == nullptr || accepts(t)) {
            state.mEffectQualityTier = t;
            break;
        }
    }
    state.mCurrentQualityLevel = level;
}

void InitStaticResources() {
    Device& d = D();
    if (d.mpWhite == nullptr)
        d.mpWhite = NewStaticTexture("White.d3dtx", 0xFFFFFFFFu);
    if (d.mpBlack == nullptr)
        d.mpBlack = NewStaticTexture("Black.d3dtx", 0xFF000000u);
    if (d.mpCursorArrow == nullptr)
        d.mpCursorArrow = NewCursorArrowTexture();
    CreateToonTextures();
}

void CreateToonTextures() {
    Device& d = D();
    const Color start(0.7f, 0.7f, 0.7f, 1.0f);
    const Color end(1.0f, 1.0f, 1.0f, 1.0f);
    for (int shades = RenderDevice::kToonShadesMin; shades <= RenderDevice::kToonShadesMax; ++shades) {
        Z4Texture*& slot = d.mpToon[static_cast<std::size_t>(shades - RenderDevice::kToonShadesMin)];
        delete slot;
        slot = new (std::nothrow) Z4Texture();
        if (slot == nullptr)
            break;
        Z4Texture::CreateBandedRamp(slot, RenderDevice::kToonTextureSize, RenderDevice::kToonTextureSize, start, end,
                                    shades);
        slot->mSamplerState.SetValue(eSamplerStateAddressU, 0);
        slot->mSamplerState.SetValue(eSamplerStateAddressV, 0);
        slot->mName = String("ToonTexture_" + std::to_string(shades));
    }
}

void ReleaseStaticResources() {
    if (void (*release)() = GetRenderHooks().mpReleaseCursorState; release != nullptr)
        release();
    Device& d = D();
    // Each texture unbinds itself as it goes.
    delete d.mpWhite;
    d.mpWhite = nullptr;
    delete d.mpBlack;
    d.mpBlack = nullptr;
    delete d.mpCursorArrow;
    d.mpCursorArrow = nullptr;
    for (Z4Texture*& toon : d.mpToon) {
        delete toon;
        toon = nullptr;
    }
}
