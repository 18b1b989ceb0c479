// The message loop of the application object.
#include "app/Application.h"
#include "app/FramePacer.h"
#include "app/GameCursor.h"
#include "app/GameEngine.h"
#include "app/GameWindow.h"
#include "app/Platform.h"
#include "platform/Sleep.h"
#include "platform/WindowSystem.h"
#include "platform/WindowsConstants.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

bool gbQuitSeen = false;
std::vector<Application::MessageFilter*> gMessageFilters;
std::vector<Application::IdleHandler*> gIdleHandlers;

bool IsAutoRepeat(const WindowMessage& message) {
    return (message.mMessage == Win32::kWmKeyDown || message.mMessage == Win32::kWmSysKeyDown) &&
           (static_cast<uint32_t>(message.mLParam) & Win32::kKeyPreviousBit) != 0;
}

// Whether the system cursor should show: always, unless the game draws its own cursor and the
// cursor lies inside the client area of the active game window, which does not report the mouse
// outside.
bool WantSystemCursor() {
    GameWindow* window = GameWindow::Get();
    if (window == nullptr || !window->IsActive() || !IsCursorShown())
        return true;
    const Vector2 position = GameWindow::GetCursorPos();
    // Written so that a NaN counts as outside.
    const bool inside = position.x >= 0.0f && position.x <= 1.0f && position.y >= 0.0f && position.y <= 1.0f;
    return !inside || window->IsMouseOutside();
}

FramePacer& Pacer() {
    static FramePacer sPacer;
    return sPacer;
}

} // namespace

void Application::Run() {
    gbQuitSeen = false;
    Pacer().Restart();
    while (!gbQuitSeen)
        RunOnce();
}

int Application::RunOnce() {
    WindowSystem& system = WindowSystem::Get();
    if (!GameEngine::IsPaused() || GameEngine::IsRunInBackground()) {
        const bool shown = GameEngine::Loop();
        if (!shown || GameEngine::IsRestartRequested() || GameEngine::IsFrameLimitReached())
            system.PostQuitMessage(1);
    }
    if (Platform* platform = GetPlatform())
        platform->Update();
    GameEngine::PollHardwareExits(false);

    const bool showCursor = WantSystemCursor();
    if (showCursor != GameEngine::IsSystemCursorShown())
        GameEngine::ShowSystemCursor(showCursor);

    GameWindow* window = GameWindow::Get();
    if ((window != nullptr && window->IsActive()) || GameEngine::IsApplicationActive() ||
        GameEngine::IsRunInBackground()) {
        // Every pass of a paced run, whether its frame drew, waited or did not run (paused,
        // game time standing still), lasts the minimum frame time: none may spin a core.
        Pacer().EndPass(GameEngine::IsFramePaced() ? GameEngine::kMinimumFrameTime : 0.0f);
    } else {
        system.WaitMessage();
    }

    PumpMessages();
    // The count is read again after each call: handlers added meanwhile run in this pass.
    for (std::size_t i = 0; i < gIdleHandlers.size(); ++i)
        gIdleHandlers[i]->OnIdle();
    return static_cast<int>(gIdleHandlers.size());
}

void Application::PumpMessages() {
    WindowSystem& system = WindowSystem::Get();
    WindowMessage message;
    while (system.PeekMessage(&message, true)) {
        if (IsAutoRepeat(message))
            continue;
        if (!PreTranslateMessage(message)) {
            system.TranslateMessage(message);
            system.DispatchMessage(message);
        }
        if (message.mMessage == Win32::kWmQuit) {
            gbQuitSeen = true;
            break;
        }
    }
}

bool Application::PreTranslateMessage(const WindowMessage& message) {
    // Last registered first; a filter may remove entries, so the index is checked each time.
    for (std::size_t i = gMessageFilters.size(); i > 0; --i) {
        if (i > gMessageFilters.size())
            continue;
        if (gMessageFilters[i - 1]->PreTranslateMessage(message))
            return true;
    }
    return false;
}

void Application::SetQuitSeen() {
    gbQuitSeen = true;
}

bool Application::IsQuitSeen() {
    return gbQuitSeen;
}

void Application::AddMessageFilter(MessageFilter* filter) {
    if (filter != nullptr)
        gMessageFilters.push_back(filter);
}

void Application::RemoveMessageFilter(MessageFilter* filter) {
    auto found = std::find(gMessageFilters.begin(), gMessageFilters.end(), filter);
    if (found != gMessageFilters.end())
        gMessageFilters.erase(found);
}

void Application::AddIdleHandler(IdleHandler* handler) {
    if (handler != nullptr)
        gIdleHandlers.push_back(handler);
}

void Application::RemoveIdleHandler(IdleHandler* handler) {
    auto found = std::find(gIdleHandlers.begin(), gIdleHandlers.end(), handler);
    if (found != gIdleHandlers.end())
        gIdleHandlers.erase(found);
}

bool GameEngine::PreTranslateMessage(const WindowMessage& message) {
    return Application::PreTranslateMessage(message);
}

void GameEngine::PumpMessages() {
    Application::PumpMessages();
}
