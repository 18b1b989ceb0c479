#include "app/AppHooks.h"

#include "app/DisplaySettings.h"
#include "app/GameCursor.h"
#include "app/GameEngine.h"
#include "app/GameWindow.h"
#include "app/Platform.h"
#include "core/Console.h"
#include "core/CoreHooks.h"
#include "core/GameEngineCore.h"
#include "platform/MessageBox.h"
#include "propertyset/MainPrefs.h"
#include "render/RenderHooks.h"
#include "resources/ResourcesHooks.h"

#include <string>

namespace {

constinit AppHooks gAppHooks;

class ConsoleMessageBoxSink final : public MessageBox::Sink {
public:
    int Show(const char* text, const char* caption, uint32_t flags) override {
        // Completing the console's pending line is main-thread work.
        if (GetConsole() == nullptr || !IsMainThread())
            return MessageBox::ShowHeadless(text, caption, flags);
        // A box starts on a line of its own.
        Platform::CompleteConsoleLine();
        const std::string line = MessageBox::FormatHeadless(text, caption);
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "%s", line.c_str());
        return MessageBox::GetDefaultAnswer(flags);
    }
};

ConsoleMessageBoxSink gConsoleMessageBoxSink;

int ReportAssertToPlatform(const char* title, int value1, int value2, const char* message) {
    Platform* platform = GetPlatform();
    return platform != nullptr ? platform->ReportAssert(title, value1, value2, message) : 1;
}

bool IsSystemPausedByPlatform() {
    Platform* platform = GetPlatform();
    return platform != nullptr && platform->IsSystemPaused();
}

HandleObjectInfo* GetMainPrefsRecord() {
    Handle<PropertySet>* prefs = GameEngine::GetPrefs();
    return prefs != nullptr ? prefs->GetObjectInfo() : nullptr;
}

RenderDisplayState* GetDisplayState() {
    return &GetDisplaySettings();
}

bool GetGameWindowRect(Rect* rect) {
    GameWindow* window = GameWindow::Get();
    if (window == nullptr)
        return false;
    const WindowRect client = window->GetClientRect();
    *rect = Rect{client.mLeft, client.mRight, client.mTop, client.mBottom};
    return true;
}

// Before the device is made: full screen takes the full-screen styles; windowed goes back to
// its remembered place at the device's size.
void PrepareGameWindow(bool windowed, const Vector2& clientSize) {
    auto* window = dynamic_cast<GameWindow_PC*>(GameWindow::Get());
    if (window == nullptr)
        return;
    const auto pixels = [](float value) {
        return value > -2147483648.0f && value < 2147483648.0f ? static_cast<int32_t>(value) : 0;
    };
    if (!windowed) {
        GameWindow_PC::SetFullscreenStyles();
        // A full-screen device gives the window its own size, as a display mode of that size
        // would: the pointer reaches every pixel of the picture.
        window->SetFullscreenClientSize(pixels(clientSize.x), pixels(clientSize.y));
        return;
    }
    GameWindow::RestoreWindowPosition();
    window->SetClientSize(pixels(clientSize.x), pixels(clientSize.y));
}

} // namespace

const AppHooks& GetAppHooks() {
    return gAppHooks;
}

void SetAppHooks(const AppHooks& hooks) {
    gAppHooks = hooks;
}

void InstallAppHooks() {
    MessageBox::SetSink(&gConsoleMessageBoxSink);
    CoreHooks core = GetCoreHooks();
    core.mpReportAssert = &ReportAssertToPlatform;
    core.mpIsSystemPaused = &IsSystemPausedByPlatform;
    SetCoreHooks(core);

    ResourcesHooks resources = GetResourcesHooks();
    resources.mpGetPrefsRecord = &GetMainPrefsRecord;
    resources.mpSavePrefs = &GameEngine::SaveGamePrefs;
    SetResourcesHooks(resources);

    RenderHooks render = GetRenderHooks();
    render.mpGetMainPrefs = &GetLoadedMainPrefs;
    render.mpGetDisplayState = &GetDisplayState;
    render.mpComputeLetterboxViewport = &ComputeLetterboxViewport;
    render.mpGetGameWindowRect = &GetGameWindowRect;
    render.mpPrepareGameWindow = &PrepareGameWindow;
    render.mpSetWindowed = &SetWindowed;
    render.mpSetFullscreenSize = &SetFullscreenSize;
    render.mpReleaseCursorState = &ReleaseCursorState;
    SetRenderHooks(render);
}
