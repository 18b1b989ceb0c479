#pragma once

#include "LoggingCallback.h"
#include "containers/Ptr.h"
#include "containers/WeakPointerID.h"
#include "meta/Meta.h"
#include "meta/MetaName.h"
#include "playback/PlaybackController.h"
#include "playback/PlaybackHooks.h"
#include "playback/PlaybackMixerEntry.h"
#include "testsupport/ConsoleRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// One notification a mixer entry received.
struct MixerNotice {
    std::string entry;
    std::string what; // "weight" or "priority"
    float oldValue;
    float newValue;

    bool operator==(const MixerNotice&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const MixerNotice& notice) {
        return out << "{" << notice.entry << " " << notice.what << " " << notice.oldValue << " -> " << notice.newValue
                   << "}";
    }
};

class RecordingMixerEntry : public PlaybackMixerEntry {
public:
    RecordingMixerEntry(std::vector<MixerNotice>* log, std::string name) : mpLog(log), mName(std::move(name)) {}

    void ActiveWeightChanged(float oldWeight, float newWeight) override {
        mpLog->push_back({mName, "weight", oldWeight, newWeight});
    }
    void PriorityChanged(int oldPriority, int newPriority) override {
        mpLog->push_back({mName, "priority", static_cast<float>(oldPriority), static_cast<float>(newPriority)});
    }

private:
    std::vector<MixerNotice>* mpLog;
    std::string mName;
};

// A scene as the scene layer would give it: a weak-pointer target with a time scale.
struct TestScene : WeakPointerID {
    float mTimeScale = 1.0f;
};

// Object data that holds a count of another controller.
struct ControllerHolder {
    Ptr<PlaybackController> mpController;
    static void RegisterMetaClass(MetaClassDescription*) {}
};
META_TYPE_NAME(ControllerHolder, "class ControllerHolder");

// Object data that, as a sound does, takes its own kill callback off its controller when deleted.
struct KillWatcher {
    ~KillWatcher() {
        if (mpController != nullptr)
            *mpRemoved = mpController->mKillCallbacks.Remove(*mpPattern);
    }
    static void RegisterMetaClass(MetaClassDescription*) {}
    PlaybackController* mpController = nullptr;
    const FunctionBase* mpPattern = nullptr;
    bool* mpRemoved = nullptr;
};
META_TYPE_NAME(KillWatcher, "class KillWatcher");

// Registers the controller's type, installs scene and script hooks of its own (restoring the
// ones it found), records the console, and expects every controller a test made to be gone
// once the test let go of them.
class PlaybackTest : public testing::Test {
protected:
    PlaybackTest() : mSavedHooks(GetPlaybackHooks()) {
        RegisterPlaybackTypes();
        PlaybackHooks hooks;
        hooks.mpGetSceneTimeScale = [](WeakPointerID* scene) { return static_cast<TestScene*>(scene)->mTimeScale; };
        hooks.mpUnbindScriptObject = &UnbindScriptObject;
        SetPlaybackHooks(hooks);
        spCurrent = this;
        PlaybackController::DeleteUnreferenced();
        mBaseline = PlaybackController::GetControllerCount();
    }
    ~PlaybackTest() override {
        PlaybackController::DeleteUnreferenced();
        EXPECT_EQ(PlaybackController::GetControllerCount(), mBaseline) << "a test left controllers behind";
        spCurrent = nullptr;
        SetPlaybackHooks(mSavedHooks);
    }

    static Ptr<PlaybackController> Make(float length = 4.0f) {
        Ptr<PlaybackController> controller(new PlaybackController());
        controller->SetLength(length);
        return controller;
    }

    // A callback on a list of c that logs "<name>" into mCalls.
    FunctionBase* Log(const std::string& name, std::function<void()> action = {}) {
        return new LoggingCallback(&mCalls, &mDeletions, name, std::move(action));
    }
    // Completion, kill and state callbacks of c logged as "<prefix> completed", "... killed"...
    void Watch(PlaybackController& c, const std::string& prefix) {
        c.mCompletionCallbacks.Add(Log(prefix + " completed"));
        c.mKillCallbacks.Add(Log(prefix + " killed"));
        c.mStateCallbacks.Add(Log(prefix + " state"));
        c.mFadeEndCallbacks.Add(Log(prefix + " fade end"));
    }

    // Operation id of the controller's type on c, as the script layer runs it.
    static MetaOpResult ScriptOperation(PlaybackController* c, MetaOperationId id) {
        return Meta::PerformOperation(c, GetMetaClassDescription<PlaybackController>(), nullptr, id, nullptr);
    }

    ConsoleRecorder mConsole;
    std::vector<std::string> mCalls;
    std::vector<std::string> mDeletions;
    // What the script hook saw: the controllers it unbound, and whether each was still listed.
    std::vector<std::pair<PlaybackController*, bool>> mUnbound;

private:
    // As the script layer's unbinding does: the script object lets go (operation eMetaOpScriptUnlock).
    static void UnbindScriptObject(PlaybackController* controller) {
        bool listed = false;
        for (PlaybackController* c = PlaybackController::GetFirstController(); c != nullptr;
             c = PlaybackController::GetNextController(c))
            listed = listed || c == controller;
        spCurrent->mUnbound.emplace_back(controller, listed);
        ScriptOperation(controller, eMetaOpScriptUnlock);
    }

    static inline PlaybackTest* spCurrent = nullptr;
    PlaybackHooks mSavedHooks;
    int mBaseline = 0;
};
