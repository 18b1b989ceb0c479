// The system family's clock, stopwatch, random numbers, display space and window mode, and the
// look-at query of an agent.
#include "animation/SkeletonInstance.h"
#include "app/DisplaySettings.h"
#include "app/GameWindow.h"
#include "core/CycleTimer.h"
#include "core/EngineRandom.h"
#include "core/FrameTimer.h"
#include "core/GameEngineCore.h"
#include "core/math/Rect.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "core/memory/EngineHeap.h"
#include "motion/WalkAnimator.h"
#include "platform/Clock.h"
#include "platform/WindowSystem.h"
#include "platform/WindowsConstants.h"
#include "playback/PlaybackController.h"
#include "propertyset/PropertySet.h"
#include "render/RenderDevice.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr float kMaxTimeScale = 10.0f;
constexpr const char kLookAtNodeKey[] = "Look-at Target Node Name";
constexpr const char kDefaultLookAtNode[] = "LookHere";

// The stopwatch: the cycle counter when the process started, then at each reset. The process
// keeps it across script states.
std::uint64_t& PerfStamp() {
    static std::uint64_t sStamp = Clock::Get().GetCycleCount();
    return sStamp;
}
const bool gbPerfStampTaken = [] {
    PerfStamp();
    return true;
}();

// A reading of the engine's frame clock: the stack cleared, one number.
template <auto Read> int PushFrameClock(lua_State* L) {
    lua_settop(L, 0);
    lua_pushnumber(L, static_cast<lua_Number>(Read()));
    return 1;
}

// Clamped to 0..10; not a number stops time like 0 rather than spreading into every delta.
int SetTimeScale(lua_State* L) {
    float scale = ScriptArgs(L).Number(1);
    lua_settop(L, 0);
    if (!(scale > 0.0f))
        scale = 0.0f;
    else if (scale > kMaxTimeScale)
        scale = kMaxTimeScale;
    FrameTimer& timer = GameEngineCore::GetFrameTimer();
    timer.SetTimeScale(scale);
    timer.MarkTimeScaleSet();
    return 0;
}

// The three stopwatch functions leave the stack as it is.
int PerfReset(lua_State* L) {
    (void)gbPerfStampTaken;
    PerfStamp() = Clock::Get().GetCycleCount();
    return lua_gettop(L);
}

int PerfElapsed(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(CycleTimer::SecondsSince(PerfStamp())));
    return lua_gettop(L);
}

int PerfElapsedAndReset(lua_State* L) {
    const std::uint64_t now = Clock::Get().GetCycleCount();
    const std::uint64_t cycles = now - PerfStamp();
    PerfStamp() = now;
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<double>(cycles) * CycleTimer::Global().GetSecondsPerCycle()));
    return lua_gettop(L);
}

// The seed through a 64-bit integer, truncated; 0 seeds from the calendar time.
int RandomSeed(lua_State* L) {
    const double seed = ScriptArgs(L).Number(1);
    lua_settop(L, 0);
    std::int64_t whole = 0;
    if (seed >= -9223372036854775808.0 && seed < 9223372036854775808.0)
        whole = static_cast<std::int64_t>(seed);
    else if (seed > 0.0)
        whole = INT64_MAX;
    else if (seed < 0.0)
        whole = INT64_MIN;
    if (whole == 0)
        whole = Clock::Get().GetCalendarTime();
    EngineSrand(static_cast<unsigned int>(whole));
    return 0;
}

float TimeDrawFraction() {
    return static_cast<float>(EngineRand()) / static_cast<float>(kEngineRandMax);
}

int RandomFloat(lua_State* L) {
    const ScriptArgs args(L);
    const float low = args.Number(1);
    const float high = args.Number(2);
    lua_settop(L, 0);
    const float fraction = TimeDrawFraction();
    lua_pushnumber(L, low + (high - low) * fraction);
    return 1;
}

// Every integer from low to high can come out: the top draw gives high + 1, held back to high.
int RandomInt(lua_State* L) {
    const ScriptArgs args(L);
    const float low = static_cast<float>(args.Int(1));
    const std::int64_t high = args.Int(2);
    lua_settop(L, 0);
    const float fraction = TimeDrawFraction();
    const float span = static_cast<float>(high + 1) - low;
    const std::int64_t value = ScriptArgs::ToInt(low + span * fraction);
    lua_pushinteger(L, static_cast<lua_Integer>(value < high ? value : high));
    return 1;
}

// The game window's client rectangle; false without a window or with an empty one.
bool TimeClientRect(WindowRect* client) {
    GameWindow* window = GameWindow::Get();
    if (window == nullptr)
        return false;
    *client = window->GetClientRect();
    return client->Width() > 0 && client->Height() > 0;
}

// The drawing area; false when it is empty.
bool TimeDrawingArea(Rect* viewport) {
    RenderDevice::GetViewport(viewport);
    return viewport->right - viewport->left > 0 && viewport->bottom - viewport->top > 0;
}

// The point argument, the client rectangle and the drawing area of the conversions between the
// window and the viewport; false, with nil pushed, without a game window and for an empty client
// or drawing area, where the division has no answer.
bool TimeConversionAreas(lua_State* L, Vector2* position, WindowRect* client, Rect* viewport) {
    ScriptManager::ToVector2(L, 1, *position);
    lua_settop(L, 0);
    if (TimeClientRect(client) && TimeDrawingArea(viewport))
        return true;
    lua_pushnil(L);
    return false;
}

int DeviceToViewport(lua_State* L) {
    Vector2 position;
    WindowRect client;
    Rect viewport;
    if (!TimeConversionAreas(L, &position, &client, &viewport))
        return 1;
    const float px = static_cast<float>(ScriptArgs::ToInt(position.x * static_cast<float>(client.Width())));
    const float py = static_cast<float>(ScriptArgs::ToInt(position.y * static_cast<float>(client.Height())));
    const float width = static_cast<float>(viewport.right - viewport.left);
    const float height = static_cast<float>(viewport.bottom - viewport.top);
    ScriptManager::PushVector3(L, Vector3((px - static_cast<float>(viewport.left)) / width,
                                          (py - static_cast<float>(viewport.top)) / height, 0.0f));
    return 1;
}

int ViewportToDevice(lua_State* L) {
    Vector2 position;
    WindowRect client;
    Rect viewport;
    if (!TimeConversionAreas(L, &position, &client, &viewport))
        return 1;
    const float width = static_cast<float>(viewport.right - viewport.left);
    const float height = static_cast<float>(viewport.bottom - viewport.top);
    const float px = static_cast<float>(viewport.left) + static_cast<float>(ScriptArgs::ToInt(width * position.x));
    const float py = static_cast<float>(viewport.top) + static_cast<float>(ScriptArgs::ToInt(height * position.y));
    ScriptManager::PushVector3(
        L, Vector3(px / static_cast<float>(client.Width()), py / static_cast<float>(client.Height()), 0.0f));
    return 1;
}

int GetViewportDimensions(lua_State* L) {
    lua_settop(L, 0);
    Rect viewport;
    RenderDevice::GetViewport(&viewport);
    ScriptManager::PushVector3(L, Vector3(static_cast<float>(viewport.right - viewport.left),
                                          static_cast<float>(viewport.bottom - viewport.top), 0.0f));
    return 1;
}

// (0, 0, 0) without a game window.
int GetDeviceDimensions(lua_State* L) {
    lua_settop(L, 0);
    WindowRect client;
    if (GameWindow* window = GameWindow::Get())
        client = window->GetClientRect();
    ScriptManager::PushVector3(L,
                               Vector3(static_cast<float>(client.Width()), static_cast<float>(client.Height()), 0.0f));
    return 1;
}

// On when called without an argument. The change is stored as "Windowed" and applied at the
// device's next present; going windowed also puts the window back where the preferences say.
int FullScreen(lua_State* L) {
    const ScriptArgs args(L);
    const bool on = args.Count() == 0 || args.Bool(1);
    lua_settop(L, 0);
    const bool windowed = GetDisplaySettings().mbWindowed;
    if (on && windowed) {
        ToggleWindowed(true);
    } else if (!on && !windowed) {
        ToggleWindowed(true);
        GameWindow::RestoreWindowPosition();
    }
    return 0;
}

int IsFullScreen(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, GetDisplaySettings().mbWindowed ? 0 : 1);
    return 1;
}

// A left press and release at the cursor, into the engine's own event queue: nothing reaches the
// operating system. Leaves the stack as it is.
int MouseClick(lua_State* L) {
    WindowSystem& windows = WindowSystem::Get();
    windows.InjectMouseButton(Win32::kVkLButton, true);
    windows.InjectMouseButton(Win32::kVkLButton, false);
    return lua_gettop(L);
}

bool TimeIsKeyHeld(WindowSystem& windows, int virtualKey) {
    return (static_cast<std::uint16_t>(windows.GetAsyncKeyState(virtualKey)) & 0x8000u) != 0;
}

// Shift, Ctrl and D all held at the time of the call.
int DeveloperKeyPressed(lua_State* L) {
    lua_settop(L, 0);
    WindowSystem& windows = WindowSystem::Get();
    const bool held = TimeIsKeyHeld(windows, Win32::kVkShift) && TimeIsKeyHeld(windows, Win32::kVkControl) &&
                      TimeIsKeyHeld(windows, 'D');
    lua_pushboolean(L, held ? 1 : 0);
    return 1;
}

// The heap has no limit: 4294967295 bytes, which as megabytes in a float is 4096.
int GetHeapSizeMB(lua_State* L) {
    lua_settop(L, 0);
    const std::uint32_t limit = static_cast<std::uint32_t>(EngineHeap::GetLimit(0));
    lua_pushnumber(L, static_cast<float>(limit) / 1024.0f / 1024.0f);
    return 1;
}

// The two walk-animator switches leave the stack as it is.
int WalkAnimatorUseCurrentPriorities(lua_State* L) {
    WalkAnimator::SetModeBits(WalkAnimator::eModeUseCurrentPriorities | WalkAnimator::eModeUseScriptPriorities);
    return lua_gettop(L);
}

int WalkAnimatorUsePrioritiesVer2(lua_State* L) {
    WalkAnimator::SetModeBits(WalkAnimator::eModeUseCurrentPriorities | WalkAnimator::eModeUseScriptPriorities);
    WalkAnimator::SetPriorities(WalkAnimator::kPrioritiesVer2[0], WalkAnimator::kPrioritiesVer2[1]);
    return lua_gettop(L);
}

// The agent node's walk animator, never made here; null without one.
WalkAnimator* TimeFindWalkAnimator(Agent* agent) {
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    return node != nullptr ? node->GetObjData<WalkAnimator>(Symbol(), false) : nullptr;
}

int AgentSetWalkAnimatorPrevPos(lua_State* L) {
    Vector3 position;
    ScriptManager::ToVector3(L, 2, position);
    {
        Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        if (WalkAnimator* walker = TimeFindWalkAnimator(agent.Get()))
            walker->mPrevPos = position;
    }
    lua_settop(L, 0);
    return 0;
}

// The idle controller's table; nil without agent, walk animator or idle controller.
int AgentGetWalkAnimatorIdleController(lua_State* L) {
    Ptr<ScriptObject> object;
    {
        Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        WalkAnimator* walker = TimeFindWalkAnimator(agent.Get());
        if (walker != nullptr && walker->mpIdleController)
            object = ScriptManager::RetrieveScriptObject(walker->mpIdleController.Get(),
                                                         GetMetaClassDescription<PlaybackController>());
    }
    lua_settop(L, 0);
    if (object != nullptr)
        object->PushTable(L);
    else
        lua_pushnil(L);
    return 1;
}

int AgentGetForwardAnimVelocity(lua_State* L) {
    float speed = 0.0f;
    {
        Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        if (WalkAnimator* walker = TimeFindWalkAnimator(agent.Get()))
            speed = Length(walker->GetForwardAnimVelocity());
    }
    lua_settop(L, 0);
    lua_pushnumber(L, speed);
    return 1;
}

// The world position of the skeleton's look-at node (the agent's "Look-at Target Node Name",
// "LookHere" when it holds no text), made when missing; nil without agent, skeleton or key.
int AgentGetLookAtPosition(lua_State* L) {
    Vector3 position;
    bool found = false;
    {
        Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        SkeletonInstance* skeleton = agent ? SkeletonInstance::FindOnAgent(agent.Get()) : nullptr;
        PropertySet* props = agent ? agent->GetRuntimeProperties() : nullptr;
        const Symbol key(kLookAtNodeKey);
        if (skeleton != nullptr && props != nullptr && props->ExistKey(key, true)) {
            String name;
            props->GetKeyValue<String>(key, name, true);
            if (name.empty())
                name = kDefaultLookAtNode;
            SklExtraNodeData* extra = skeleton->FindOrAddNode(Symbol(name), true);
            if (extra != nullptr && extra->mpNode) {
                position = extra->mpNode->GetGlobalTransform().mTrans;
                found = true;
            }
        }
    }
    // The agent is let go before the push, which may raise a memory error.
    lua_settop(L, 0);
    if (found)
        ScriptManager::PushVector3(L, position);
    else
        lua_pushnil(L);
    return 1;
}

} // namespace

void RegisterTimeFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"GetFrameNumber", &PushFrameClock<&GameEngineCore::GetFrameNumber>},
        {"GetFrameTime", &PushFrameClock<&GameEngineCore::GetFrameTime>},
        {"GetAverageFrameTime", &PushFrameClock<&GameEngineCore::GetAverageFrameTime>},
        {"GetTotalTime", &PushFrameClock<&GameEngineCore::GetTotalTime>},
        {"SetTimeScale", &SetTimeScale},
        {"PerfReset", &PerfReset},
        {"PerfElapsed", &PerfElapsed},
        {"PerfElapsedAndReset", &PerfElapsedAndReset},
        {"RandomSeed", &RandomSeed},
        {"RandomFloat", &RandomFloat},
        {"RandomInt", &RandomInt},
        {"DeviceToViewport", &DeviceToViewport},
        {"ViewportToDevice", &ViewportToDevice},
        {"GetViewportDimensions", &GetViewportDimensions},
        {"GetDeviceDimensions", &GetDeviceDimensions},
        {"FullScreen", &FullScreen},
        {"IsFullScreen", &IsFullScreen},
        {"MouseClick", &MouseClick},
        {"DeveloperKeyPressed", &DeveloperKeyPressed},
        {"GetHeapSizeMB", &GetHeapSizeMB},
        {"WalkAnimatorUseCurrentPriorities", &WalkAnimatorUseCurrentPriorities},
        {"WalkAnimatorUsePrioritiesVer2", &WalkAnimatorUsePrioritiesVer2},
        {"AgentSetWalkAnimatorPrevPos", &AgentSetWalkAnimatorPrevPos},
        {"AgentGetWalkAnimatorIdleController", &AgentGetWalkAnimatorIdleController},
        {"AgentGetForwardAnimVelocity", &AgentGetForwardAnimVelocity},
        {"AgentGetLookAtPosition", &AgentGetLookAtPosition},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eSystem, kFunctions);
}
