#include "playback/PlaybackController.h"

#include "core/Console.h"
#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"
#include "meta/MetaClassBuilder.h"
#include "playback/PlaybackHooks.h"
#include "resources/HandleObjectInfo.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

static_assert(sizeof(PlaybackController) % 64 == 0, "the pool keeps each controller's frame line aligned");

namespace {

LinkedList<PlaybackController, 0>& ControllerList() {
    static LinkedList<PlaybackController, 0> sList;
    return sList;
}

// The pass's copy of the list: the same controllers in the same order, in an array, so the
// pass fetches the controllers some places ahead instead of chasing one link per controller. A
// deleted controller leaves a hole (null); the outermost pass closes the holes as it goes.
struct PassOrder {
    std::vector<PlaybackController*> mElements;
    int mPasses = 0;
};

PassOrder& ControllerOrder() {
    static PassOrder sOrder;
    return sOrder;
}

// How many controllers ahead the pass fetches: a frame's work on a controller is shorter than
// a fetch from memory.
constexpr std::size_t kPassFetchAhead = 8;

MemoryPool& ControllerPool() {
    return GetClassPool<PlaybackController, kPlaybackControllerPool>();
}

// Made with new and freed by the passes only: the description makes and frees nothing.
constexpr MetaTypedEntries kNoTypedEntries{};

} // namespace

void PtrModifyRefCount(PlaybackController* controller, int delta) {
    controller->mRefCount += delta;
}

float GetDefaultChoreFadeTime() {
    return kDefaultChoreFadeTime;
}

void* PlaybackController::operator new(std::size_t) noexcept {
    return ControllerPool().Alloc(sizeof(PlaybackController), "PlaybackController");
}

void PlaybackController::operator delete(void* memory) noexcept {
    if (memory != nullptr)
        ControllerPool().Free(memory);
}

PlaybackController::PlaybackController() {
    ControllerList().AddTail(this);
    std::vector<PlaybackController*>& order = ControllerOrder().mElements;
    mOrderIndex = static_cast<std::uint32_t>(order.size());
    order.push_back(this);
}

PlaybackController::~PlaybackController() {
    mbDestroying = true;
    if (mScriptObjectCount > 0) {
        if (auto unbind = GetPlaybackHooks().mpUnbindScriptObject)
            unbind(this);
    }
    // While every member is still there: attachments may reach back into the controller
    // (a sound removes its kill callback and drops its count).
    DeleteObjData();
    for (HandleBase& handle : mLockedResources) {
        if (HandleObjectInfo* record = handle.GetObjectInfo())
            record->ModifyLockCount(-1);
    }
    mLockedResources.clear();
    ControllerList().Remove(this);
    ControllerOrder().mElements[mOrderIndex] = nullptr;
}

void PlaybackController::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<PlaybackController> b(description);
    // Each push gives scripts a table of their own that does not keep the controller: the
    // collection of the last one runs the leak check.
    b.Flags(kMetaClassRefreshScriptTable);
    b.TypedEntries(&kNoTypedEntries);
    b.Operation<eMetaOpScriptLock>(&MetaOperation_ScriptLock);
    b.Operation<eMetaOpScriptUnlock>(&MetaOperation_ScriptUnlock);
}

MetaOpResult PlaybackController::MetaOperation_ScriptLock(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                          void*) {
    if (object == nullptr)
        return eMetaOp_Fail;
    ++static_cast<PlaybackController*>(object)->mScriptObjectCount;
    return eMetaOp_Succeed;
}

MetaOpResult PlaybackController::MetaOperation_ScriptUnlock(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                            void*) {
    if (object == nullptr)
        return eMetaOp_Fail;
    auto* controller = static_cast<PlaybackController*>(object);
    if (controller->mScriptObjectCount > 0 && --controller->mScriptObjectCount == 0 && !controller->mbDestroying)
        controller->CheckLeak();
    return eMetaOp_Succeed;
}

int PlaybackController::GetControllerCount() {
    return ControllerList().GetCount();
}

PlaybackController* PlaybackController::GetFirstController() {
    return ControllerList().GetHead();
}

PlaybackController* PlaybackController::GetNextController(const PlaybackController* controller) {
    return LinkedList<PlaybackController, 0>::Next(controller);
}

int PlaybackController::Pass(bool update, float scaledStep, float unscaledStep) {
    PassOrder& order = ControllerOrder();
    std::vector<PlaybackController*>& elements = order.mElements;
    // A pass run from inside another (a callback's teardown) leaves the holes to the outer one,
    // whose place in the array must not move.
    const bool compact = order.mPasses++ == 0;
    int deleted = 0;
    std::size_t kept = 0;
    // The size is read each step: controllers appended meanwhile are reached too.
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i + kPassFetchAhead < elements.size())
            Prefetch(elements[i + kPassFetchAhead]);
        PlaybackController* controller = elements[i];
        if (controller == nullptr)
            continue;
        if (controller->mRefCount == 0) {
            delete controller;
            ++deleted;
            continue;
        }
        if (compact && kept != i) {
            elements[kept] = controller;
            elements[i] = nullptr;
            controller->mOrderIndex = static_cast<std::uint32_t>(kept);
        }
        if (compact)
            ++kept;
        if (!update)
            continue;
        // Nothing to do for a controller that neither plays nor has a start or an end to note
        // (a chore's lanes, timed by their chore): its update would change nothing.
        if ((controller->mFlags &
             (PlaybackFlags::kEndReached | PlaybackFlags::kJustStarted | PlaybackFlags::kPlaying)) == 0)
            continue;
        // The pass holds the controller it works on and the next one, so nothing called from
        // here can delete either.
        std::size_t after = i + 1;
        while (after < elements.size() && elements[after] == nullptr)
            ++after;
        const Ptr<PlaybackController> next(after < elements.size() ? elements[after] : nullptr);
        const Ptr<PlaybackController> current(controller);
        controller->Update(scaledStep, unscaledStep);
    }
    if (compact)
        elements.resize(kept);
    --order.mPasses;
    return deleted;
}

void PlaybackController::UpdateAll(float scaledStep, float unscaledStep) {
    if (!std::isfinite(scaledStep))
        scaledStep = 0.0f;
    if (!std::isfinite(unscaledStep))
        unscaledStep = 0.0f;
    Pass(true, scaledStep, unscaledStep);
}

void PlaybackController::DeleteUnreferenced() {
    while (Pass(false, 0.0f, 0.0f) > 0) {
    }
}

void PlaybackController::KillAll() {
    Ptr<PlaybackController> current(ControllerList().GetHead());
    while (current) {
        current->CallCompletionCallbacks();
        current->Kill();
        current = GetNextController(current.Get());
    }
    DeleteUnreferenced();
}

void PlaybackController::MarkAllRootsResumed() {
    for (PlaybackController* controller = GetFirstController(); controller != nullptr;
         controller = GetNextController(controller))
        controller->GetRoot()->mFlags |= PlaybackFlags::kResynchronise;
}

void PlaybackController::Update(float scaledStep, float unscaledStep) {
    using namespace PlaybackFlags;
    if ((mFlags & kEndReached) != 0) {
        mFlags &= ~kEndReached;
        CallCompletionCallbacks();
        if (!IsPaused())
            Kill();
        return;
    }
    if ((mFlags & kJustStarted) != 0) {
        mFlags &= ~kJustStarted;
        return;
    }
    if ((mFlags & kPlaying) != 0 && !IsPaused())
        Advance(scaledStep, unscaledStep);
}

void PlaybackController::Advance(float scaledStep, float unscaledStep) {
    using namespace PlaybackFlags;
    if (!(mLength >= kPlaybackMinLength)) {
        ConsoleLog(ConsoleLevel::kNotice, nullptr, "Playback Controller has zero length!\n");
        CallCompletionCallbacks();
        Kill();
        return;
    }
    float step = ((mFlags & kUnscaledTime) != 0 ? unscaledStep : scaledStep) * mTimeScale * GetSceneTimeScale();
    if (!std::isfinite(step))
        step = 0.0f;
    if ((mFlags & kFadeRunning) != 0)
        ApplyFade(step);

    const float time = mTime + step;
    if (time < 0.0f) {
        SetTime(0.0f);
        mFlags |= kEndReached;
    } else if (time < mLength) {
        SetTime(time);
    } else if ((mFlags & kLooping) != 0) {
        // Whole lengths passed; a huge step must not overflow the count.
        const float lengths = std::floor(time / mLength);
        mLoops += lengths < 1.0e9f ? static_cast<int>(lengths) : 1000000000;
        SetTime(std::fmod(time, mLength));
    } else {
        SetTime(mLength);
        mFlags |= kEndReached;
        if ((mFlags & kPauseAtEnd) != 0)
            mFlags |= kPaused;
    }
}

void PlaybackController::CallCompletionCallbacks() {
    mCompletionCallbacks.Call(this, ::GetMetaClassDescription<PlaybackController>());
}

void PlaybackController::CallStateCallbacks() {
    mStateCallbacks.Call(this, ::GetMetaClassDescription<PlaybackController>());
}

void PlaybackController::CheckLeak() {
    using namespace PlaybackFlags;
    if ((mFlags & (kPlaying | kPaused | kLooping)) == 0 || (mFlags & (kKilled | kFadingOut | kNoLeakCheck)) != 0)
        return;
    ConsoleLog(ConsoleLevel::kDetail, nullptr, "Possibly leaked playback controller\n");
    Stop();
    Kill();
}

void PlaybackController::AddLockedResource(HandleObjectInfo* record) {
    if (record == nullptr)
        return;
    mLockedResources.emplace_back(record);
    record->ModifyLockCount(1);
}
