// What a frame of the sample's reading room costs through the window backend: the sample's
// files (without its boot script and preference defaults), a script that opens "demo_room" and
// adds a crate and looks through the room's own camera, then one engine frame of the room per iteration.
//   BM_SampleRoomGl: the OpenGL backend on Mesa's software rasteriser without a display (the
//     backend a player's window draws with), the frame finished by the driver; fps = 1 / time.
//   BM_SampleRoomHeadless: the same frame on the headless device, the engine's own share.
//   BM_SampleRoomGlLampLit: the first with the lamp switched on as the game does: its bulb
//     lights the room and its shadow light throws the character's shadow (a caster pass into
//     the shadow map and a receiving pass over the room).
//   BM_SampleRoomGlBulbOnly: the bulb's light without its shadow light, the shadows' share.
// The driver's share is the first minus the second.
#include "app/GameEngine.h"
#include "glrender/GlRenderBackend.h"
#include "platform/HeadlessRenderBackend.h"
#include "platform/RenderBackend.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"

#include "HeadlessBenchEngine.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr const char* kRoom = R"(
BenchRoomReady = "asked"
function BenchRoomOpened()
  BenchRoomReady = "opened"
  local crate = AgentCreate("BenchCrate", "demo_crate.prop", {x = 0, y = 0, z = 1}, nil, "demo_room")
  local eye = AgentExists("Camera") and "Camera" or nil
  if eye ~= nil then
    CameraPush(eye)
  end
  if BenchLamp > 0 then
    AgentSetProperty("LampLight", "Light Turned On", true)
    AgentSetProperty("LampShadow", "Light Turned On", BenchLamp > 1)
  end
  BenchRoomReady = crate ~= nil and eye ~= nil or "no crate or eye"
end
SceneOpen("demo_room", "BenchRoomOpened")
)";

// Empty once the room is ready, else how far the boot script came.
std::string RoomState() {
    lua_State* L = ScriptManager::GetState();
    lua_getglobal(L, "BenchRoomReady");
    std::string state = lua_isboolean(L, -1) && lua_toboolean(L, -1) != 0 ? ""
                        : lua_isstring(L, -1)                             ? lua_tostring(L, -1)
                                                                          : "not asked";
    lua_pop(L, 1);
    return state;
}

// Opens the room after the boot frame; the error text when it is not ready a second later.
// lamp: 0 off, 1 the bulb's light, 2 the bulb's light and its shadow light.
std::string OpenRoom(int lamp) {
    GameEngine::Loop();
    lua_State* L = ScriptManager::GetState();
    lua_pushnumber(L, static_cast<lua_Number>(lamp));
    lua_setglobal(L, "BenchLamp");
    if (luaL_dostring(L, kRoom) != 0) {
        std::string error = lua_tostring(L, -1);
        lua_settop(L, 0);
        return error;
    }
    // The camera settles on the Lamp within the first second.
    for (int frame = 0; frame < 60; ++frame)
        GameEngine::Loop();
    if (const std::string room = RoomState(); !room.empty())
        return "the room is not ready (" + room + ")";
    return {};
}

// Starts the engine on the sample's files and the backend and runs the room's frames; finish
// waits for the driver.
template <class Finish> void RunRoom(benchmark::State& state, RenderBackend& backend, Finish finish, int lamp = 0) {
    RenderBackend::Set(&backend);
    {
        HeadlessBenchEngine engine("-- the benchmark opens the room\n", QF_SOURCE_DIR "/samples/demo");
        const std::string error = engine.IsStarted() ? OpenRoom(lamp) : "the engine did not start";
        if (!error.empty()) {
            state.SkipWithError((error + "; the console says:\n" + engine.Log()).c_str());
        } else {
            for (auto _ : state) {
                benchmark::DoNotOptimize(GameEngine::Loop());
                finish();
                engine.ClearLog();
            }
            state.counters["fps"] =
                benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        }
    }
    RenderBackend::Set(nullptr);
}

void RunRoomGl(benchmark::State& state, int lamp) {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    std::string error;
    std::unique_ptr<GlRenderBackend> backend = GlRenderBackend::CreateOffscreen(&error);
    if (backend == nullptr) {
        state.SkipWithError(("no OpenGL without a display: " + error).c_str());
        return;
    }
    RunRoom(
        state, *backend, [&backend] { backend->Finish(); }, lamp);
}

void BM_SampleRoomGl(benchmark::State& state) {
    RunRoomGl(state, 0);
}
BENCHMARK(BM_SampleRoomGl)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SampleRoomGlBulbOnly(benchmark::State& state) {
    RunRoomGl(state, 1);
}
BENCHMARK(BM_SampleRoomGlBulbOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SampleRoomGlLampLit(benchmark::State& state) {
    RunRoomGl(state, 2);
}
BENCHMARK(BM_SampleRoomGlLampLit)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SampleRoomHeadless(benchmark::State& state) {
    HeadlessRenderBackend backend;
    RunRoom(state, backend, [] {});
}
BENCHMARK(BM_SampleRoomHeadless)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
