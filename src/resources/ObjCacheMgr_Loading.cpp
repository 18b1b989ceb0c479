// The loading-progress call of the object cache.

#include "core/CycleTimer.h"
#include "core/GameEngineCore.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription_Typed.h"
#include "platform/Clock.h"
#include "rendercounters/RenderCounters.h"
#include "resources/ObjCacheMgr.h"
#include "resources/ResourcesHooks.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::int32_t kClearCountdown = 2;     // render frames an empty call waits before it clears
constexpr std::int32_t kMinimumRenderDelay = 4; // frames held back around the loading call
constexpr double kMinimumRunInterval = 0.15;
constexpr double kStartupGrace = 10.0;     // after this long from start...
constexpr double kSinceSetQuietTime = 3.0; // ...a call younger than this does not run

std::uint64_t CycleCount() {
    return Clock::Get().GetCycleCount();
}

// Signed, so a stamp ahead of the counter gives a negative span.
double SecondsSince(std::uint64_t stamp) {
    const auto cycles = static_cast<std::int64_t>(CycleCount() - stamp);
    return static_cast<double>(cycles) * CycleTimer::Global().GetSecondsPerCycle();
}

struct LoadingState {
    String mCurrentCall;
    String mPendingCall;
    bool mbPending = false;
    std::int32_t mClearCountdown = kClearCountdown;
    bool mbProgressRunning = false;
    std::uint64_t mStartStamp = CycleCount();
    std::uint64_t mLastSetStamp = mStartStamp;
    std::uint64_t mLastRunStamp = mStartStamp;
};

LoadingState& State() {
    static LoadingState sState;
    return sState;
}

// Stamps taken as near to process start as static initialisation allows.
const bool gbStampsTaken = [] {
    State();
    return true;
}();

void RunProgressScript() {
    LoadingState& state = State();
    void (*run)(const String& command) = GetResourcesHooks().mpRunLoadingCall;
    if (state.mbProgressRunning || run == nullptr)
        return;
    const double sinceRun = SecondsSince(state.mLastRunStamp);
    if (sinceRun >= 0.0 && sinceRun <= kMinimumRunInterval)
        return;
    const std::int32_t savedDelay = RenderCounters::GetRenderDelay();
    RenderCounters::SetRenderDelay(0);
    state.mbProgressRunning = true;
    const String command = state.mCurrentCall; // the script may set another call
    run(command);
    state.mbProgressRunning = false;
    state.mLastRunStamp = CycleCount();
    RenderCounters::SetRenderDelay(std::max({RenderCounters::GetRenderDelay(), savedDelay, kMinimumRenderDelay}));
}

} // namespace

void ObjCacheMgr::UpdateLoading() {
    (void)gbStampsTaken;
    if (!RenderCounters::AreLoadingUpdatesEnabled())
        return;
    if (ObjCacheMgr* cache = Get()) {
        MetaClassDescription* intDescription = ::GetMetaClassDescription<int>();
        for (FunctionBase* callback = cache->mLoadCallbacks.GetHead(); callback != nullptr;) {
            FunctionBase* next = LinkedList<FunctionBase, 0>::Next(callback);
            int zero = 0;
            callback->Call1(&zero, intDescription);
            callback = next;
        }
    }
    LoadingState& state = State();
    if (state.mCurrentCall.empty() || GameEngineCore::IsTempBufferLocked())
        return;
    if (SecondsSince(state.mStartStamp) > kStartupGrace && SecondsSince(state.mLastSetStamp) < kSinceSetQuietTime)
        return;
    RunProgressScript();
}

void ObjCacheMgr::SetLoadingCall(const String& command) {
    LoadingState& state = State();
    state.mLastSetStamp = CycleCount();
    state.mLastRunStamp = state.mLastSetStamp;
    if (state.mCurrentCall.empty() || !command.empty()) {
        (state.mbPending ? state.mPendingCall : state.mCurrentCall) = command;
        RenderCounters::RaiseRenderDelayTo(kMinimumRenderDelay);
    } else {
        // A clear waits for the render frames, so the last progress stays on screen.
        state.mbPending = true;
        state.mPendingCall.clear();
    }
}

void ObjCacheMgr::AdvanceLoadingCall() {
    LoadingState& state = State();
    if (!state.mbPending)
        return;
    if (state.mPendingCall.empty() && state.mClearCountdown-- > 0)
        return;
    state.mCurrentCall = state.mPendingCall;
    state.mbPending = false;
    state.mClearCountdown = kClearCountdown;
}

void ObjCacheMgr::ClearLoadingCall() {
    LoadingState& state = State();
    state.mCurrentCall.clear();
    state.mPendingCall.clear();
    state.mbPending = false;
    state.mClearCountdown = kClearCountdown;
}

const String& ObjCacheMgr::GetLoadingCall() {
    return State().mCurrentCall;
}

void ObjCacheMgr::ResetLoadingStamps() {
    LoadingState& state = State();
    state.mStartStamp = CycleCount();
    state.mLastSetStamp = state.mStartStamp;
    state.mLastRunStamp = state.mStartStamp;
}
