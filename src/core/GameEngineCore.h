#pragma once

#include <cstdint>

class FrameTimer;
class ThreadMemory;

// The engine's process-wide entry points for the main thread's identity, its scratch memory
// and the frame timer. The application's GameEngine derives from this class, so each of these
// is also reachable as GameEngine::Name. Main thread only, except IsMainThread.
class GameEngineCore {
public:
    // The script the engine cycle boots, and the global script function every advancing frame
    // calls last: the engine cycle and the script runtime both name them.
    static constexpr const char* kBootScriptName = "_boot.lua";
    static constexpr const char* kPostUpdateScriptName = "EnginePostUpdate";

    // Records the calling thread as the main thread (the first step of start-up).
    static void InitMainThread();
    static bool IsMainThread();

    // The scratch record that serves every scratch request: the main thread's.
    static ThreadMemory& GetThreadMemory();

    // The main record's 1.5 MB temp buffer; see ThreadMemory.
    static void* AllocTempBuffer(uint32_t bytes);
    static uint32_t GetTempBufferMark();
    static void SetTempBufferMark(uint32_t mark);
    static uint32_t GetTempBufferFree();
    static void* GetTempBuffer();
    static void* LockTempBuffer();
    static void UnlockTempBuffer();
    static bool IsTempBufferLocked();
    static bool IsTempBufferAllocated();
    // The main record's 16 KB scratch buffer.
    static void* AllocScratch(uint32_t bytes);
    static uint32_t GetScratchMark();
    static void SetScratchMark(uint32_t mark);

    // The process's frame timer; see FrameTimer.
    static FrameTimer& GetFrameTimer();
    static void InitFrameTimer();
    static void UpdateFrameTimer(float minimumFrameTime);
    static float GetTimeSinceFrameStart();
    static int32_t GetFrameNumber();
    static float GetFrameTime();
    static float GetAverageFrameTime();
    static float GetTotalTime();
    static void SetTimeScale(float scale);
    static float GetTimeScale();
};

// True on the thread recorded by GameEngineCore::InitMainThread.
bool IsMainThread();
