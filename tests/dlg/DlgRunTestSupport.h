#pragma once

#include "core/FrameTimer.h"
#include "dlg/runtime/DlgContext.h"
#include "dlg/runtime/DlgNodeInstance.h"
#include "dlg/runtime/DlgRunServices.h"
#include "propertyset/PropertySet.h"

#include <string>
#include <vector>

// Records every script text the dialog run time executes and answers each with mResults.
class ScriptRecorder {
public:
    ScriptRecorder() {
        sCurrent = this;
        GetDlgRunServices().mpExecuteScript = &Run;
    }
    ~ScriptRecorder() {
        GetDlgRunServices().mpExecuteScript = nullptr;
        sCurrent = nullptr;
    }
    ScriptRecorder(const ScriptRecorder&) = delete;
    ScriptRecorder& operator=(const ScriptRecorder&) = delete;

    std::vector<std::string> mTexts;
    std::vector<std::string> mResults;

private:
    static DCArray<String> Run(const String& text) {
        DCArray<String> results;
        sCurrent->mTexts.emplace_back(text.c_str(), text.size());
        for (const std::string& result : sCurrent->mResults)
            results.AppendElement(String(result.c_str()));
        return results;
    }
    static inline ScriptRecorder* sCurrent = nullptr;
};

// Game time from a frame timer of our own that steps by a fixed amount, as the engine's does
// when asked to replay: the clock the time conditions read.
class InjectedGameClock {
public:
    explicit InjectedGameClock(float step) {
        mTimer.SetFixedStep(step);
        sCurrent = this;
        GetDlgRunServices().mpGetGameTime = &Now;
    }
    ~InjectedGameClock() {
        GetDlgRunServices().mpGetGameTime = nullptr;
        sCurrent = nullptr;
    }
    InjectedGameClock(const InjectedGameClock&) = delete;
    InjectedGameClock& operator=(const InjectedGameClock&) = delete;

    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            mTimer.Update(0.0f);
    }

    FrameTimer mTimer;

private:
    static double Now() { return sCurrent->mTimer.GetTotalTime(); }
    static inline InjectedGameClock* sCurrent = nullptr;
};

// A property set flagged as the run-time sets saves store.
inline PropertySet* NewRuntimeProps() {
    auto* props = new PropertySet();
    props->mPropertyFlags.mFlags |= PropertySet::kFlagRuntime;
    return props;
}

// A node kind with the full prologue: its work is counting how often it got past it.
class ProbeNodeInstance : public DlgNodeInstance {
public:
    using DlgNodeInstance::DlgNodeInstance;

    int Update() override {
        if (!RunPrologue(true))
            return eStopped;
        ++mWorkDone;
        mRunState = eDone;
        return eDone;
    }
    void OnStop() override { ++mStops; }
    void Accept(const Ptr<DlgContextVisitor>& visitor) override {
        if (visitor)
            visitor->VisitNodeInstance(Ptr<DlgNodeInstance>(this));
    }
    bool IsOrganized(DlgObjID& childID) override {
        if (mOrganizedChild.IsNull())
            return false;
        childID = mOrganizedChild;
        return true;
    }

    int mWorkDone = 0;
    int mStops = 0;
    DlgObjID mOrganizedChild;
};
