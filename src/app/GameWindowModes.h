#pragma once

#include "platform/MessageQueue.h"

#include <array>
#include <cstdint>
#include <memory>

class Z4Texture;

// What the game window hands its messages and frame notifications to: the current message map
// decides what a message means for the game. Main thread only.
class CGameWinMessageMap {
public:
    virtual ~CGameWinMessageMap() = default;
    // The map becomes current / stops being current.
    virtual void Enter() = 0;
    virtual void Leave() = 0;
    // Once per rendered frame, while the frame is drawn.
    virtual void Update() = 0;
    // Before the open scenes are drawn; after the frame was presented.
    virtual void OnRenderBegin() {}
    virtual void OnFramePresented() {}
    // True when the map handled the message and set result; only map id 0 is ever handled.
    virtual bool ProcessWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                      intptr_t& result, uint32_t mapId) = 0;
};

// Game input: keys and the mouse become engine input events; the game cursor follows the frame.
class GameWindow_PlayMode final : public CGameWinMessageMap {
public:
    // Input codes of the mouse.
    static constexpr int kMouseLeftButton = 768;
    static constexpr int kMouseRightButton = 769;
    static constexpr int kMouseMiddleButton = 770;
    static constexpr int kMouseDoubleLeftButton = 772;
    static constexpr int kMouseMove = 784;
    static constexpr int kMouseWheelUp = 801;
    static constexpr int kMouseWheelDown = 802;
    // Event types: a press or a move; a release or a leave.
    static constexpr int kEventPress = 0;
    static constexpr int kEventRelease = 1;

    void Enter() override;
    void Leave() override;
    void Update() override;
    bool ProcessWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                              intptr_t& result, uint32_t mapId) override;
};

// Game input is off while a system message is up; key releases are swallowed so that the key
// that closes the message does not reach the game.
class GameWindow_SystemMessageMode final : public CGameWinMessageMap {
public:
    void Enter() override;
    void Leave() override;
    void Update() override {}
    bool ProcessWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                              intptr_t& result, uint32_t mapId) override;
};

// The game window's message map: the modes, and everything forwarded to the current one.
// Play mode is current from construction on; nothing here switches to another.
class GameWindow_GameMode final : public CGameWinMessageMap {
public:
    enum Mode : int { eModeNone = 0, eModePlay = 1, eModeSystemMessage = 2, eModeCount };

    GameWindow_GameMode();

    // Leaves the current mode and enters the new one; the same index changes nothing.
    void SetMode(int mode);
    int GetMode() const { return mMode; }
    CGameWinMessageMap* GetCurrent() const;

    void Enter() override;
    void Leave() override;
    void Update() override;
    void OnRenderBegin() override;
    void OnFramePresented() override;
    bool ProcessWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                              intptr_t& result, uint32_t mapId) override;

private:
    std::array<std::unique_ptr<CGameWinMessageMap>, eModeCount> mModes;
    int mMode = eModePlay;
};

// The system overlay scripts may ask for: this platform has none and refuses every request.
class SystemHUD {
public:
    virtual ~SystemHUD() = default;
    static SystemHUD& Get();
    bool Activate() { return false; }
    bool CanActivate() { return false; }
    void SetBackgroundTexture(Z4Texture* /*texture*/) {}
};
