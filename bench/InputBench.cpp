// One input step: a frame's worth of queued events dispatched to several active mappers with
// native callbacks (no script state), and a pad poll with every button and the hat changing.
#include "input/Gamepad.h"
#include "input/InputMapper.h"
#include "input/PlatformInputMapper.h"
#include "meta/Function1.h"
#include "platform/GamepadSource.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

int gCalls = 0;
void CountCall(const InputMapper::RawEvent&) {
    ++gCalls;
}

// Mappers of 32 mappings each (codes 0 to 31, down and up), every mapping with one callback;
// 64 events per step over those codes.
void BM_InputStep(benchmark::State& state) {
    const int mapperCount = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<InputMapper>> mappers;
    for (int m = 0; m < mapperCount; ++m) {
        auto mapper = std::make_unique<InputMapper>();
        for (int code = 0; code < 32; ++code) {
            mapper->AddEventWithCallback(code, code % 2, new Function1<InputMapper::RawEvent>(&CountCall), -1);
        }
        mapper->SetActive(true);
        mappers.push_back(std::move(mapper));
    }
    InputMapper::SetGameInputActive(true);
    InputMapper::ProcessEvents();
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i)
            InputMapper::QueueEvent(i % 32, i % 2, 0.5f, 0.5f, nullptr, -1);
        InputMapper::ProcessEvents();
    }
    benchmark::DoNotOptimize(gCalls);
    state.SetItemsProcessed(state.iterations() * 64);
    for (auto& mapper : mappers)
        mapper->SetActive(false);
    InputMapper::SetGameInputActive(false);
    InputMapper::ResetState();
}
BENCHMARK(BM_InputStep)->Arg(1)->Arg(8);

// A pad whose sticks, trigger, ten buttons and hat change every poll.
void BM_GamepadPoll(benchmark::State& state) {
    FakeGamepadSource source;
    source.AddDevice("Pad", GamepadDeviceType::eGamepad);
    GamepadSource::Set(&source);
    ResetGamepad();
    PlatformInputMapper::Initialize();
    InputMapper::SetGameInputActive(true);
    InitGamepad();
    PollGamepadAt(0.0f);
    float seconds = 1.0f;
    bool pressed = false;
    for (auto _ : state) {
        pressed = !pressed;
        GamepadState& pad = source.State();
        for (int i = 0; i < 10; ++i)
            pad.mButtons[static_cast<size_t>(i)] = pressed ? GamepadState::kPressed : 0;
        pad.mAxes[0] = pressed ? 65535 : 0;
        pad.mAxes[2] = pressed ? 65535 : 32767;
        pad.mHats[0] = pressed ? 4500 : GamepadState::kHatCentred;
        PollGamepadAt(seconds += 1.0f);
        benchmark::DoNotOptimize(InputMapper::GetQueuedEventCount());
        InputMapper::ResetState();
    }
    InputMapper::SetGameInputActive(false);
    PlatformInputMapper::Release();
    ResetGamepad();
    GamepadSource::Set(nullptr);
}
BENCHMARK(BM_GamepadPoll);

} // namespace

BENCHMARK_MAIN();
