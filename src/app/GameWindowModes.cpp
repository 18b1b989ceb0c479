#include "app/GameWindowModes.h"

#include "app/AppHooks.h"
#include "app/GameCursor.h"
#include "app/GameWindow.h"
#include "app/WindowsSystemInfo.h"
#include "platform/WindowSystem.h"
#include "platform/WindowsConstants.h"

namespace {

void SetGameInputActive(bool active) {
    if (auto set = GetAppHooks().mpSetGameInputActive; set != nullptr)
        set(active);
}

void QueueEvent(int code, int type, float x, float y, bool withAgent) {
    if (auto queue = GetAppHooks().mpQueueInputEvent; queue != nullptr)
        queue(code, type, x, y, withAgent);
}

// A button or wheel event at the cursor, with the agent under it.
void QueueAtCursor(int code, int type) {
    const Vector2 position = GameWindow::GetCursorPos();
    QueueEvent(code, type, position.x, position.y, true);
}

void SetMouseOutside(bool outside) {
    if (GameWindow* window = GameWindow::Get())
        window->SetMouseOutside(outside);
}

void CaptureMouse() {
    if (auto* window = dynamic_cast<GameWindow_PC*>(GameWindow::Get()))
        window->SetCapture();
}

} // namespace

void GameWindow_PlayMode::Enter() {
    SetGameInputActive(true);
    SetMouseOutside(false);
}

void GameWindow_PlayMode::Leave() {
    SetGameInputActive(false);
    SetMouseOutside(true);
}

void GameWindow_PlayMode::Update() {
    UpdateGameCursor();
}

bool GameWindow_PlayMode::ProcessWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                               intptr_t& result, uint32_t mapId) {
    if (mapId != 0)
        return false;
    switch (message) {
    case Win32::kWmActivate:
        if (wParam != 0)
            SetMouseOutside(false);
        break;
    case Win32::kWmKeyDown:
        // An automatic repeat: the key was down already.
        if ((static_cast<uint32_t>(lParam) & Win32::kKeyPreviousBit) == 0)
            QueueEvent(VirtualKeyToKeyCode(static_cast<int32_t>(wParam)), kEventPress, 0.0f, 0.0f, false);
        break;
    case Win32::kWmKeyUp:
        QueueEvent(VirtualKeyToKeyCode(static_cast<int32_t>(wParam)), kEventRelease, 0.0f, 0.0f, false);
        break;
    case Win32::kWmMouseMove: {
        GameWindow* game = GameWindow::Get();
        if (game == nullptr || !game->IsActive())
            break;
        const Vector2 position = GameWindow::DeviceToScreenPos(LowWordSigned(lParam), HighWordSigned(lParam));
        QueueEvent(kMouseMove, kEventPress, position.x, position.y, false);
        WindowSystem::Get().TrackMouseEvent(Win32::kTmeLeave, window);
        game->SetMouseOutside(false);
        break;
    }
    case Win32::kWmLButtonDown:
        CaptureMouse();
        QueueAtCursor(kMouseLeftButton, kEventPress);
        break;
    case Win32::kWmLButtonUp:
        WindowSystem::Get().ReleaseCapture();
        QueueAtCursor(kMouseLeftButton, kEventRelease);
        break;
    case Win32::kWmLButtonDblClk:
        CaptureMouse();
        QueueAtCursor(kMouseDoubleLeftButton, kEventRelease);
        break;
    case Win32::kWmRButtonDown:
        QueueAtCursor(kMouseRightButton, kEventPress);
        break;
    case Win32::kWmRButtonUp:
        QueueAtCursor(kMouseRightButton, kEventRelease);
        break;
    case Win32::kWmMButtonDown:
        QueueAtCursor(kMouseMiddleButton, kEventPress);
        break;
    case Win32::kWmMButtonUp:
        QueueAtCursor(kMouseMiddleButton, kEventRelease);
        break;
    case Win32::kWmMouseWheel:
        QueueAtCursor(HighWordSigned(static_cast<intptr_t>(wParam)) < 0 ? kMouseWheelDown : kMouseWheelUp,
                      kEventRelease);
        break;
    case Win32::kWmMouseLeave:
        QueueEvent(kMouseMove, kEventRelease, 0.0f, 0.0f, false);
        SetMouseOutside(true);
        break;
    default:
        return false;
    }
    result = 1;
    return true;
}

void GameWindow_SystemMessageMode::Enter() {
    SetGameInputActive(false);
}

void GameWindow_SystemMessageMode::Leave() {
    SetGameInputActive(true);
}

bool GameWindow_SystemMessageMode::ProcessWindowMessage(WindowHandle /*window*/, uint32_t message, uintptr_t /*wParam*/,
                                                        intptr_t /*lParam*/, intptr_t& result, uint32_t mapId) {
    if (mapId != 0 || message != Win32::kWmKeyUp)
        return false;
    result = 1;
    return true;
}

GameWindow_GameMode::GameWindow_GameMode() {
    mModes[eModePlay] = std::make_unique<GameWindow_PlayMode>();
    mModes[eModeSystemMessage] = std::make_unique<GameWindow_SystemMessageMode>();
}

CGameWinMessageMap* GameWindow_GameMode::GetCurrent() const {
    return mMode >= 0 && mMode < eModeCount ? mModes[static_cast<size_t>(mMode)].get() : nullptr;
}

void GameWindow_GameMode::SetMode(int mode) {
    if (mode == mMode)
        return;
    if (CGameWinMessageMap* current = GetCurrent())
        current->Leave();
    mMode = mode;
    if (CGameWinMessageMap* next = GetCurrent())
        next->Enter();
}

void GameWindow_GameMode::Enter() {
    if (CGameWinMessageMap* current = GetCurrent())
        current->Enter();
}

void GameWindow_GameMode::Leave() {
    if (CGameWinMessageMap* current = GetCurrent())
        current->Leave();
}

void GameWindow_GameMode::Update() {
    if (CGameWinMessageMap* current = GetCurrent())
        current->Update();
}

void GameWindow_GameMode::OnRenderBegin() {
    if (CGameWinMessageMap* current = GetCurrent())
        current->OnRenderBegin();
}

void GameWindow_GameMode::OnFramePresented() {
    if (CGameWinMessageMap* current = GetCurrent())
        current->OnFramePresented();
}

bool GameWindow_GameMode::ProcessWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                               intptr_t& result, uint32_t mapId) {
    CGameWinMessageMap* current = GetCurrent();
    return current != nullptr && current->ProcessWindowMessage(window, message, wParam, lParam, result, mapId);
}

SystemHUD& SystemHUD::Get() {
    static SystemHUD hud;
    return hud;
}
