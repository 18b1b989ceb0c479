#include "core/GameEngineCore.h"

#include "core/FrameTimer.h"
#include "core/memory/ThreadMemory.h"

#include <atomic>
#include <thread>

namespace {

std::atomic<std::thread::id> gMainThreadId{};

// Usable before InitMainThread too, so nothing can reach a missing record.
ThreadMemory& MainThreadMemory() {
    static ThreadMemory memory;
    return memory;
}

} // namespace

void GameEngineCore::InitMainThread() {
    gMainThreadId.store(std::this_thread::get_id());
}

bool GameEngineCore::IsMainThread() {
    return gMainThreadId.load() == std::this_thread::get_id();
}

bool IsMainThread() {
    return GameEngineCore::IsMainThread();
}

ThreadMemory& GameEngineCore::GetThreadMemory() {
    return MainThreadMemory();
}

void* GameEngineCore::AllocTempBuffer(uint32_t bytes) {
    return MainThreadMemory().AllocTempBuffer(bytes);
}
uint32_t GameEngineCore::GetTempBufferMark() {
    return MainThreadMemory().GetTempBufferMark();
}
void GameEngineCore::SetTempBufferMark(uint32_t mark) {
    MainThreadMemory().SetTempBufferMark(mark);
}
uint32_t GameEngineCore::GetTempBufferFree() {
    return MainThreadMemory().GetTempBufferFree();
}
void* GameEngineCore::GetTempBuffer() {
    return MainThreadMemory().GetTempBuffer();
}
void* GameEngineCore::LockTempBuffer() {
    return MainThreadMemory().LockTempBuffer();
}
void GameEngineCore::UnlockTempBuffer() {
    MainThreadMemory().UnlockTempBuffer();
}
bool GameEngineCore::IsTempBufferLocked() {
    return MainThreadMemory().IsTempBufferLocked();
}
bool GameEngineCore::IsTempBufferAllocated() {
    return MainThreadMemory().IsTempBufferAllocated();
}
void* GameEngineCore::AllocScratch(uint32_t bytes) {
    return MainThreadMemory().AllocScratch(bytes);
}
uint32_t GameEngineCore::GetScratchMark() {
    return MainThreadMemory().GetScratchMark();
}
void GameEngineCore::SetScratchMark(uint32_t mark) {
    MainThreadMemory().SetScratchMark(mark);
}

FrameTimer& GameEngineCore::GetFrameTimer() {
    static FrameTimer timer;
    return timer;
}

void GameEngineCore::InitFrameTimer() {
    GetFrameTimer().Init();
}
void GameEngineCore::UpdateFrameTimer(float minimumFrameTime) {
    GetFrameTimer().Update(minimumFrameTime);
}
float GameEngineCore::GetTimeSinceFrameStart() {
    return GetFrameTimer().GetTimeSinceFrameStart();
}
int32_t GameEngineCore::GetFrameNumber() {
    return GetFrameTimer().GetFrameNumber();
}
float GameEngineCore::GetFrameTime() {
    return GetFrameTimer().GetFrameTime();
}
float GameEngineCore::GetAverageFrameTime() {
    return GetFrameTimer().GetAverageFrameTime();
}
float GameEngineCore::GetTotalTime() {
    return GetFrameTimer().GetTotalTime();
}
void GameEngineCore::SetTimeScale(float scale) {
    GetFrameTimer().SetTimeScale(scale);
}
float GameEngineCore::GetTimeScale() {
    return GetFrameTimer().GetTimeScale();
}
