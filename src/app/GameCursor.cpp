#include "app/GameCursor.h"

#include "app/AppHooks.h"
#include "app/GameWindow.h"
#include "core/math/Rect.h"
#include "render/RenderDevice.h"
#include "resources/HandleObjectInfo.h"

#include <algorithm>

namespace {

struct CursorState {
    bool mbShown = false;
    float mSize = 24.0f;
    float mOffsetX = 1.0f;
    float mOffsetY = 1.0f;
    Color mColor{1.0f, 1.0f, 1.0f, 1.0f};
    Handle<PropertySet> mDefaultProps;
    Handle<PropertySet> mCurrentProps;
    Handle<Z4Texture> mTexture;
};

// Never destroyed, only released by the shut-down: its handles must not be released at exit,
// after the pool holding their records.
CursorState& State() {
    static CursorState& sState = *new CursorState();
    return sState;
}

// Re-points a held handle: the new record gains a lock before the old one loses its own.
template <class T> void Replace(Handle<T>& held, const Handle<T>& with) {
    if (HandleObjectInfo* record = with.GetObjectInfo())
        record->ModifyLockCount(1);
    if (HandleObjectInfo* old = held.GetObjectInfo())
        old->ModifyLockCount(-1);
    held = with;
}

// Present, known to exist, or found by its file.
bool IsUsable(const Handle<Z4Texture>& texture) {
    HandleObjectInfo* record = texture.GetObjectInfo();
    if (record == nullptr)
        return false;
    if (record->GetObject() != nullptr)
        return true;
    if (record->TestFlags(HandleObjectInfo::kFlagLoaded | HandleObjectInfo::kFlagUnloaded |
                          HandleObjectInfo::kFlagLocated))
        return true;
    return !record->TestFlags(HandleObjectInfo::kFlagFailed) && record->Locate();
}

} // namespace

void SetCursorShown(bool shown) {
    State().mbShown = shown;
}

bool IsCursorShown() {
    return State().mbShown;
}

void SetCursorSize(float size) {
    State().mSize = size;
}

void SetCursorOffset(float x, float y) {
    State().mOffsetX = x;
    State().mOffsetY = y;
}

void SetCursorColor(const Color& color) {
    State().mColor = color;
}

float GetCursorSize() {
    return State().mSize;
}

float GetCursorOffsetX() {
    return State().mOffsetX;
}

float GetCursorOffsetY() {
    return State().mOffsetY;
}

Color GetCursorColor() {
    return State().mColor;
}

void SetCursorTexture(const Handle<Z4Texture>& texture) {
    Replace(State().mTexture, texture);
}

Handle<Z4Texture> GetCursorTexture() {
    return State().mTexture;
}

void SetCursorProps(const Handle<PropertySet>& props) {
    CursorState& state = State();
    Replace(state.mDefaultProps, props);
    Replace(state.mCurrentProps, state.mDefaultProps);
    ApplyCursorProps();
}

Handle<PropertySet> GetDefaultCursorProps() {
    return State().mDefaultProps;
}

Handle<PropertySet> GetCurrentCursorProps() {
    return State().mCurrentProps;
}

void ApplyCursorProps() {
    CursorState& state = State();
    // A copy: reading keys may load files, which must not see the handle change under it.
    const Handle<PropertySet> current = state.mCurrentProps;
    PropertySet* props = current.GetObject();
    if (props == nullptr)
        return;
    props->GetKeyValue<float>(Symbol(kCursorSizeKey), state.mSize, true);
    props->GetKeyValue<float>(Symbol(kCursorOffsetXKey), state.mOffsetX, true);
    props->GetKeyValue<float>(Symbol(kCursorOffsetYKey), state.mOffsetY, true);
    props->GetKeyValue<Color>(Symbol(kCursorColorKey), state.mColor, true);
    Handle<Z4Texture> texture;
    props->GetKeyValue<Handle<Z4Texture>>(Symbol(kCursorTextureKey), texture, true);
    SetCursorTexture(texture);
}

void ApplyDefaultCursorProps() {
    CursorState& state = State();
    Replace(state.mCurrentProps, state.mDefaultProps);
    ApplyCursorProps();
}

void ApplyRolloverCursorProps(const Handle<PropertySet>& props) {
    CursorState& state = State();
    Replace(state.mCurrentProps, props);
    if (!props.IsEmpty() && props.GetObject() != nullptr)
        ApplyCursorProps();
    else
        Replace(state.mCurrentProps, state.mDefaultProps);
}

bool ComputeGameCursorQuad(GameCursorQuad* quad) {
    CursorState& state = State();
    GameWindow* window = GameWindow::Get();
    // No texture named: the draw shows the built-in arrow. One named that cannot be had: nothing.
    if (window == nullptr || (!state.mTexture.IsEmpty() && !IsUsable(state.mTexture)))
        return false;
    const WindowPoint mouse = GameWindow::GetCursorDevicePos();
    float x = static_cast<float>(mouse.mX);
    float y = static_cast<float>(mouse.mY);
    float width = 0.0f;
    float height = 0.0f;
    if (RenderDevice::IsLetterboxed()) {
        Rect area;
        RenderDevice::GetViewport(&area);
        x -= static_cast<float>(area.left);
        y -= static_cast<float>(area.top);
        width = static_cast<float>(area.right - area.left);
        height = static_cast<float>(area.bottom - area.top);
    } else {
        const WindowRect client = window->GetClientRect();
        width = static_cast<float>(client.mRight - client.mLeft);
        height = static_cast<float>(client.mBottom - client.mTop);
    }
    x = std::min(x > 0.0f ? x : 0.0f, width);
    y = std::min(y > 0.0f ? y : 0.0f, height);
    quad->mTexture = state.mTexture;
    quad->mAreaWidth = width;
    quad->mAreaHeight = height;
    // Pixels from the lower-left corner: the texture's top-left corner sits at the mouse.
    quad->mPosition = Vector3(x + state.mOffsetX, height - y - state.mSize + state.mOffsetY, 0.0f);
    quad->mSize = state.mSize;
    quad->mColor = state.mColor;
    return true;
}

void UpdateGameCursor() {
    GameWindow* window = GameWindow::Get();
    if (!State().mbShown || window == nullptr || window->IsMouseOutside())
        return;
    const WindowPoint mouse = GameWindow::GetCursorDevicePos();
    if (auto track = GetAppHooks().mpTrackRollover)
        track(window->IsActive(), mouse.mX, mouse.mY);
    GameCursorQuad quad;
    if (!ComputeGameCursorQuad(&quad))
        return;
    if (auto draw = GetAppHooks().mpDrawCursorQuad)
        draw(quad);
}

void ReleaseCursorState() {
    CursorState& state = State();
    Replace(state.mDefaultProps, Handle<PropertySet>());
    Replace(state.mCurrentProps, Handle<PropertySet>());
    Replace(state.mTexture, Handle<Z4Texture>());
    if (auto release = GetAppHooks().mpReleaseRolloverState)
        release();
}

void AddCursorModuleKeys(PropertySet& file) {
    file.SetKeyValue(Symbol(kCursorSizeKey), 32.0f, true);
    file.SetKeyValue(Symbol(kCursorOffsetXKey), 0.0f, true);
    file.SetKeyValue(Symbol(kCursorOffsetYKey), 0.0f, true);
    file.SetKeyValue(Symbol(kCursorColorKey), Color(1.0f, 1.0f, 1.0f, 1.0f), true);
    file.SetKeyValue(Symbol(kCursorTextureKey), Handle<Z4Texture>(), true);
}
