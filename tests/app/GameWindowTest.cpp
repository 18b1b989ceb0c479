// The game window on the headless window system: the messages it keeps, its place and size in
// the preferences, and the play mode's input events.
#include "AppEngineFixture.h"
#include "app/DisplaySettings.h"
#include "app/EngineSteps.h"
#include "app/GameWindowModes.h"
#include "app/WindowsSystemInfo.h"
#include "containers/Set.h"
#include "core/math/Color.h"
#include "core/math/Rect.h"
#include "meta/MathTypes.h"
#include "platform/RenderBackend.h"
#include "platform/WindowsConstants.h"
#include "render/RenderDevice.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

struct InputEvent {
    int code = 0;
    int type = 0;
    float x = 0.0f;
    float y = 0.0f;
    bool withAgent = false;
    bool operator==(const InputEvent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const InputEvent& event) {
    return out << "(" << event.code << ", " << event.type << ", " << event.x << ", " << event.y
               << (event.withAgent ? ", agent)" : ")");
}

std::vector<InputEvent> gEvents;
std::vector<bool> gInputActive;

class GameWindowTest : public AppEngineFixture {
protected:
    void SetUp() override {
        AppEngineFixture::SetUp();
        GetDisplaySettings() = RenderDisplayState();
        gEvents.clear();
        gInputActive.clear();
        mSavedHooks = GetAppHooks();
        AppHooks hooks = mSavedHooks;
        hooks.mpQueueInputEvent = [](int code, int type, float x, float y, bool withAgent) {
            gEvents.push_back({code, type, x, y, withAgent});
        };
        hooks.mpSetGameInputActive = [](bool active) { gInputActive.push_back(active); };
        SetAppHooks(hooks);
        Write("_boot.lua", "print(1)\n");
    }
    void TearDown() override {
        WindowSystem::Get().GetQueue().Clear();
        WindowSystem::Get().ClipCursor(nullptr);
        AppEngineFixture::TearDown();
        SetAppHooks(mSavedHooks);
        GetDisplaySettings() = RenderDisplayState();
    }
    // Started, shown and active, with nothing queued.
    void StartShown() {
        Start();
        GameWindow::Get()->Show(Win32::kSwShowNormal);
        WindowSystem::Get().GetQueue().Clear();
        gEvents.clear();
    }
    // The user's preference says windowed; the third frame's step applies it and the next
    // present makes the device for it.
    static void GoWindowed() {
        Prefs()->SetKeyValue<bool>(Symbol("Windowed"), true, true);
        PropertySet::UpdateModifiedSets();
        RunEngineStep(eEngineStepApplyWindowedPreference);
        RenderDevice::Present();
    }
    static PropertySet* Prefs() { return GameEngine::GetPrefs()->GetObject(); }
    static WindowRect WindowRectOf() {
        WindowRect rect;
        WindowSystem::Get().GetWindowRect(Window(), &rect);
        return rect;
    }
    static WindowRect SystemClientRect() {
        WindowRect rect;
        WindowSystem::Get().GetClientRect(Window(), &rect);
        return rect;
    }
    // The screen point of a client point.
    static WindowPoint OnScreen(int32_t x, int32_t y) {
        WindowPoint point{x, y};
        WindowSystem::Get().ClientToScreen(Window(), &point);
        return point;
    }

    AppHooks mSavedHooks;
};

std::string GameWindowPrefs(std::function<void(PropertySet&)> fill) {
    return StoredFileBytes<PropertySet>([&](PropertySet& set) { fill(set); });
}

TEST_F(GameWindowTest, AStoredWindowSizeGivesThatClientAreaAtTheFirstPlace) {
    Write("prefs_gamewindow.prop", GameWindowPrefs([](PropertySet& set) {
              set.SetKeyValue<Vector2>(Symbol("Window Size"), Vector2(1280.0f, 720.0f), true);
          }));
    StartShown();
    EXPECT_EQ(WindowSystem::Get().GetWindowText(Window()), "Quillfen Games");
    GoWindowed();
    EXPECT_TRUE(GetDisplaySettings().mbWindowed);
    EXPECT_EQ(SystemClientRect(), (WindowRect{0, 0, 1280, 720}));
    EXPECT_EQ(GameWindow::Get()->GetClientRect(), (WindowRect{0, 0, 1280, 720}));
    EXPECT_EQ(WindowRectOf().mLeft, 30);
    EXPECT_EQ(WindowRectOf().mTop, 30);
}

TEST_F(GameWindowTest, TheNewWindowIsShownWithAFrameOfTheGamesBackgroundColourBeforeTheGameLoads) {
    Write("prefs_gamewindow.prop", GameWindowPrefs([](PropertySet& set) {
              set.SetKeyValue<Color>(Symbol("Background Color"), Color(0.25f, 0.5f, 0.75f, 1.0f), true);
          }));
    Write("_boot.lua", "print('booted')\n");
    Start();
    // Start-up is done and the boot script waits for the first frame; the window shows the
    // game's colour meanwhile, not black.
    EXPECT_FALSE(Logged("booted"));
    EXPECT_TRUE(WindowSystem::Get().IsWindowVisible(Window()));
    std::vector<std::uint32_t> shown;
    std::int32_t width = 0;
    std::int32_t height = 0;
    ASSERT_TRUE(RenderBackend::Get().GetFrontBufferData(&shown, &width, &height));
    ASSERT_GT(width * height, 0);
    // trunc(0.25 x 255) = 63, trunc(0.5 x 255) = 127, trunc(0.75 x 255) = 191.
    EXPECT_EQ(shown.front(), 0xFF3F7FBFu);
    EXPECT_EQ(shown.back(), 0xFF3F7FBFu);
}

TEST_F(GameWindowTest, TheWindowedStepMakesTheGameWindowedWhenNoPreferenceHasTheKey) {
    StartShown();
    const Symbol key("Windowed");
    Set<Handle<PropertySet>> chain;
    Prefs()->GetParents(chain, true);
    Prefs()->RemoveKey(key);
    for (const Handle<PropertySet>& parent : chain) {
        if (PropertySet* set = Handle<PropertySet>(parent).GetObject())
            set->RemoveKey(key);
    }
    PropertySet::UpdateModifiedSets();
    ASSERT_FALSE(Prefs()->ExistKey(key, true));
    ASSERT_FALSE(GetDisplaySettings().mbWindowed);
    RunEngineStep(eEngineStepApplyWindowedPreference);
    EXPECT_TRUE(GetDisplaySettings().mbWindowed);
    // A stored false is followed.
    Prefs()->SetKeyValue<bool>(key, false, true);
    PropertySet::UpdateModifiedSets();
    RunEngineStep(eEngineStepApplyWindowedPreference);
    EXPECT_FALSE(GetDisplaySettings().mbWindowed);
}

TEST_F(GameWindowTest, TheTitleAndTheIconsComeFromTheGameData) {
    Write("prefs_gamewindow.prop", GameWindowPrefs([](PropertySet& set) {
              set.SetKeyValue<String>(Symbol("Game Window Name"), String("The Demo"), true);
          }));
    StartShown();
    EXPECT_EQ(WindowSystem::Get().GetWindowText(Window()), "The Demo");
    // No "Tessary.ico" in the data: the executable's own icons.
    EXPECT_EQ(WindowSystem::Get().FindWindow(Window())->mIconFile, GameEngine::GetExecutablePath());
    Write("tessary.ICO", "icon");
    EXPECT_EQ(GameWindow_PC::GetIconFile(), String("Tessary.ico"));
}

TEST_F(GameWindowTest, TheGamesNameBecomesTheTitleUnlessThePreferencesNameTheWindow) {
    StartShown();
    EXPECT_EQ(WindowSystem::Get().GetWindowText(Window()), "Quillfen Games");
    // What GameSetName does: the player sees the name at once.
    GameEngine::SetGameName("quillfen demo");
    EXPECT_EQ(WindowSystem::Get().GetWindowText(Window()), "quillfen demo");
    Prefs()->SetKeyValue<String>(Symbol("Game Window Name"), String("The Demo"), true);
    GameEngine::SetGameName("another name");
    EXPECT_EQ(WindowSystem::Get().GetWindowText(Window()), "The Demo");
}

TEST_F(GameWindowTest, AltF4PostsQuitAndAltEnterTogglesWindowedWithoutTheDefaultProcedure) {
    StartShown();
    WindowSystem& system = WindowSystem::Get();
    // Alt+Enter: the default procedure would do nothing visible, so the toggle shows it was ours.
    system.InjectKey(Win32::kVkMenu, true);
    system.InjectKey(Win32::kVkReturn, true);
    system.InjectKey(Win32::kVkReturn, false);
    Application::PumpMessages();
    EXPECT_TRUE(GetDisplaySettings().mbWindowed);
    EXPECT_TRUE(GetDisplaySettings().mbDisplayChanged);
    bool windowed = false;
    ASSERT_TRUE(Prefs()->GetKeyValue<bool>(Symbol("Windowed"), windowed, true));
    EXPECT_TRUE(windowed);

    // Alt+F4: the default procedure would close (destroy) the window.
    system.InjectKey(Win32::kVkF4, true);
    WindowMessage message;
    ASSERT_TRUE(system.PeekMessage(&message, true));
    ASSERT_EQ(message.mMessage, Win32::kWmSysKeyDown);
    EXPECT_EQ(system.DispatchMessage(message), 1);
    EXPECT_TRUE(system.IsWindow(Window()));
    EXPECT_NE(GameWindow::Get(), nullptr);
    ASSERT_TRUE(system.PeekMessage(&message, true));
    EXPECT_EQ(message.mMessage, Win32::kWmQuit);
    EXPECT_EQ(message.mWParam, 1u);
    system.InjectKey(Win32::kVkF4, false);
    system.InjectKey(Win32::kVkMenu, false);
}

TEST_F(GameWindowTest, ClosingTheWindowLeavesNoGameWindowAndEndsTheRun) {
    StartShown();
    WindowSystem& system = WindowSystem::Get();
    const WindowHandle window = Window();
    system.PostMessage(window, Win32::kWmClose, 0, 0);
    Application::PumpMessages();
    EXPECT_TRUE(Application::IsQuitSeen());
    EXPECT_FALSE(system.IsWindow(window));
    EXPECT_EQ(GameWindow::Get(), nullptr);
    // The static operations answer as without a window.
    EXPECT_EQ(GameWindow::GetCursorPos(), Vector2(0.0f, 0.0f));
    EXPECT_EQ(GameWindow::ScreenToDevicePos(Vector2(0.5f, 0.5f)), (WindowPoint{0, 0}));
    GameWindow::UpdateMessageMap();
    GameWindow::SaveWindowPosition();
    EXPECT_FALSE(Prefs()->ExistKey(Symbol("Game Window Position"), true));
}

TEST_F(GameWindowTest, AUserMoveIsRememberedAndTheNextWindowedSwitchGoesThere) {
    StartShown();
    GoWindowed();
    WindowRect moved = WindowRectOf();
    const int32_t width = moved.Width();
    const int32_t height = moved.Height();
    moved = WindowRect{100, 50, 100 + width, 50 + height};
    WindowSystem::Get().InjectUserMoveSize(Window(), moved);
    Rect position;
    ASSERT_TRUE(Prefs()->GetKeyValue<Rect>(Symbol("Game Window Position"), position, true));
    EXPECT_EQ(position.left, 100);
    EXPECT_EQ(position.top, 50);
    // Only moved: the size stays and the device is not made anew.
    EXPECT_FALSE(GetDisplaySettings().mbDisplayChanged);

    // Elsewhere, then full screen and windowed again: back at the remembered place.
    WindowSystem::Get().SetWindowPos(Window(), Win32::kHwndTop, 400, 300, 0, 0, Win32::kSwpNoSize);
    SetWindowed(false);
    RenderDevice::Present();
    SetWindowed(true);
    RenderDevice::Present();
    EXPECT_EQ(WindowRectOf().mLeft, 100);
    EXPECT_EQ(WindowRectOf().mTop, 50);
}

TEST_F(GameWindowTest, AUserResizeBecomesTheRememberedWindowSize) {
    StartShown();
    GoWindowed();
    const WindowRect before = WindowRectOf();
    WindowSystem::Get().InjectUserMoveSize(
        Window(), WindowRect{before.mLeft, before.mTop, before.mRight + 200, before.mBottom + 100});
    const WindowRect client = SystemClientRect();
    EXPECT_EQ(GameWindow::Get()->GetClientRect(), client);
    EXPECT_EQ(GetDisplaySettings().mWindowSize,
              Vector2(static_cast<float>(client.Width()), static_cast<float>(client.Height())));
    EXPECT_TRUE(GetDisplaySettings().mbDisplayChanged);
    Vector2 stored;
    ASSERT_TRUE(Prefs()->GetKeyValue<Vector2>(Symbol("Window Size"), stored, true));
    EXPECT_EQ(stored, GetDisplaySettings().mWindowSize);
}

TEST_F(GameWindowTest, PlayModeIsEnteredAtCreationAndKeysGiveOnePressAndOneRelease) {
    Start();
    EXPECT_EQ(gInputActive, (std::vector<bool>{true}));
    EXPECT_FALSE(GameWindow::Get()->IsMouseOutside());
    EXPECT_EQ(GameWindow::Get()->GetModeSwitcher()->GetMode(), GameWindow_GameMode::eModePlay);
    GameWindow::Get()->Show(Win32::kSwShowNormal);
    WindowSystem& system = WindowSystem::Get();
    system.GetQueue().Clear();
    gEvents.clear();

    const int a = VirtualKeyToKeyCode(Win32::kVkA);
    system.InjectKey(Win32::kVkA, true);
    system.InjectKey(Win32::kVkA, true);
    system.InjectKey(Win32::kVkA, true);
    system.InjectKey(Win32::kVkA, false);
    // Straight to the window, so the loop's own repeat filter cannot hide what the mode does.
    WindowMessage message;
    while (system.PeekMessage(&message, true))
        system.DispatchMessage(message);
    EXPECT_EQ(gEvents, (std::vector<InputEvent>{{a, 0, 0, 0, false}, {a, 1, 0, 0, false}}));

    // A key without an engine key code gives code 0.
    gEvents.clear();
    system.InjectKey(Win32::kVkApps, true);
    system.InjectKey(Win32::kVkApps, false);
    Application::PumpMessages();
    EXPECT_EQ(gEvents, (std::vector<InputEvent>{{0, 0, 0, 0, false}, {0, 1, 0, 0, false}}));
}

TEST_F(GameWindowTest, ADoubleClickGivesPressReleaseDoubleRelease) {
    StartShown();
    WindowSystem& system = WindowSystem::Get();
    const WindowPoint point = OnScreen(100, 50);
    system.SetCursorPos(point.mX, point.mY);
    Application::PumpMessages();
    gEvents.clear();
    system.InjectMouseButton(Win32::kVkLButton, true);
    system.InjectMouseButton(Win32::kVkLButton, false);
    system.InjectMouseButton(Win32::kVkLButton, true, true);
    system.InjectMouseButton(Win32::kVkLButton, false);
    Application::PumpMessages();
    const WindowRect client = GameWindow::Get()->GetClientRect();
    const float x = 100.0f / static_cast<float>(client.Width());
    const float y = 50.0f / static_cast<float>(client.Height());
    EXPECT_EQ(gEvents, (std::vector<InputEvent>{
                           {768, 0, x, y, true}, {768, 1, x, y, true}, {772, 1, x, y, true}, {768, 1, x, y, true}}));
    EXPECT_EQ(system.GetCapture(), kNoWindow);
}

TEST_F(GameWindowTest, MovesCountOnlyInTheActiveWindowAndLeavingSetsMouseOutside) {
    StartShown();
    WindowSystem& system = WindowSystem::Get();
    const WindowRect client = GameWindow::Get()->GetClientRect();
    const WindowPoint inside = OnScreen(40, 30);
    system.SetCursorPos(inside.mX, inside.mY);
    Application::PumpMessages();
    EXPECT_EQ(gEvents, (std::vector<InputEvent>{{784, 0, 40.0f / static_cast<float>(client.Width()),
                                                 30.0f / static_cast<float>(client.Height()), false}}));
    EXPECT_FALSE(GameWindow::Get()->IsMouseOutside());

    gEvents.clear();
    const WindowRect window = WindowRectOf();
    system.SetCursorPos(window.mRight + 50, window.mBottom + 50);
    Application::PumpMessages();
    EXPECT_EQ(gEvents, (std::vector<InputEvent>{{784, 1, 0.0f, 0.0f, false}}));
    EXPECT_TRUE(GameWindow::Get()->IsMouseOutside());

    // Activation clears the flag; moves over an inactive window give nothing.
    system.SetActiveWindow(kNoWindow);
    gEvents.clear();
    system.SetCursorPos(inside.mX, inside.mY);
    Application::PumpMessages();
    EXPECT_TRUE(gEvents.empty());
    system.SetActiveWindow(Window());
    EXPECT_FALSE(GameWindow::Get()->IsMouseOutside());
}

TEST_F(GameWindowTest, TheWheelGivesUpAwayFromTheUserAndDownTowardIt) {
    StartShown();
    WindowSystem& system = WindowSystem::Get();
    const WindowPoint point = OnScreen(10, 20);
    system.SetCursorPos(point.mX, point.mY);
    Application::PumpMessages();
    gEvents.clear();
    system.InjectMouseWheel(-Win32::kWheelDelta);
    system.InjectMouseWheel(Win32::kWheelDelta);
    Application::PumpMessages();
    ASSERT_EQ(gEvents.size(), 2u);
    EXPECT_EQ(gEvents[0].code, GameWindow_PlayMode::kMouseWheelDown);
    EXPECT_EQ(gEvents[1].code, GameWindow_PlayMode::kMouseWheelUp);
    for (const InputEvent& event : gEvents) {
        EXPECT_EQ(event.type, 1);
        EXPECT_TRUE(event.withAgent);
    }
}

TEST_F(GameWindowTest, SystemMessageModeSwallowsKeyReleasesOnlyAndSwitchesInput) {
    StartShown();
    GameWindow_GameMode* modes = GameWindow::Get()->GetModeSwitcher();
    gInputActive.clear();
    modes->SetMode(GameWindow_GameMode::eModeSystemMessage);
    modes->SetMode(GameWindow_GameMode::eModeSystemMessage);
    // Play mode left (off), system-message mode entered (off).
    EXPECT_EQ(gInputActive, (std::vector<bool>{false, false}));
    EXPECT_TRUE(GameWindow::Get()->IsMouseOutside());

    intptr_t result = 0;
    EXPECT_TRUE(modes->ProcessWindowMessage(Window(), Win32::kWmKeyUp, Win32::kVkA, 0, result, 0));
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(modes->ProcessWindowMessage(Window(), Win32::kWmKeyDown, Win32::kVkA, 0, result, 0));
    EXPECT_FALSE(modes->ProcessWindowMessage(Window(), Win32::kWmKeyUp, Win32::kVkA, 0, result, 1));
    WindowSystem::Get().InjectKey(Win32::kVkA, true);
    WindowSystem::Get().InjectKey(Win32::kVkA, false);
    Application::PumpMessages();
    EXPECT_TRUE(gEvents.empty());

    modes->SetMode(GameWindow_GameMode::eModePlay);
    EXPECT_EQ(gInputActive.back(), true);
    EXPECT_FALSE(GameWindow::Get()->IsMouseOutside());
    EXPECT_FALSE(SystemHUD::Get().Activate());
    EXPECT_FALSE(SystemHUD::Get().CanActivate());
}

TEST_F(GameWindowTest, ConfiningTheCursorTakesTheDrawingAreaWhileLetterboxed) {
    StartShown();
    GameWindow* window = GameWindow::Get();
    const WindowRect rect = WindowRectOf();
    window->ConfineCursor(true);
    EXPECT_EQ(WindowSystem::Get().GetClipCursor(), rect);

    ForceWideScreenAspectRatio();
    RenderDevice::BeginScene();
    RenderDevice::EndScene();
    Rect area;
    RenderDevice::GetViewport(&area);
    ASSERT_EQ(area, (Rect{0, 1024, 96, 96 + 575}));
    window->ConfineCursor(true);
    EXPECT_EQ(WindowSystem::Get().GetClipCursor(),
              (WindowRect{rect.mLeft, rect.mTop + 96, rect.mLeft + 1024, rect.mTop + 96 + 575}));
    window->ConfineCursor(false);
    EXPECT_EQ(WindowSystem::Get().GetClipCursor(), WindowSystem::Get().GetScreenRect());
}

} // namespace
