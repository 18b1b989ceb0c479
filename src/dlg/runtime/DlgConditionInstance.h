#pragma once

#include "containers/Ptr.h"
#include "containers/WeakPtr.h"
#include "core/UID.h"
#include "dlg/data/DlgCondition.h"

#include <cstddef>
#include <vector>

class DlgConditionSet;
class DlgContext;
class DlgConditionRule;
class DlgConditionTime;
class DlgConditionInput;

// The run-time instance of one condition of a choice or a wait node. It refers to its condition
// weakly: a condition that is gone never holds. Instances live on the engine heap. Main thread
// only.
class DlgConditionInstance {
public:
    explicit DlgConditionInstance(DlgCondition* condition) : mpCondition(condition) {}
    DlgConditionInstance(const DlgConditionInstance&) = delete;
    DlgConditionInstance& operator=(const DlgConditionInstance&) = delete;
    virtual ~DlgConditionInstance() = default;

    static void* operator new(std::size_t bytes);
    static void operator delete(void* block) noexcept;

    virtual bool Evaluate(const Ptr<DlgContext>& context) = 0;
    virtual void SetActive(bool active) { mbActive = active; }
    virtual void Pause() {}
    virtual void Resume() {}

    bool IsActive() const { return mbActive; }
    DlgCondition* GetCondition() const { return mpCondition.Get(); }

protected:
    bool mbActive = true;
    WeakPtr<DlgCondition> mpCondition;
};

// Holds while its condition's rule does (whether active or not).
class DlgConditionInstanceRule : public DlgConditionInstance {
public:
    explicit DlgConditionInstanceRule(DlgConditionRule* condition);
    bool Evaluate(const Ptr<DlgContext>& context) override;
};

// Holds once mSeconds of game time have passed while it was active and not paused. Time is
// taken from DlgGetGameTime (the time playback controllers advance by, which has the global time
// scale in) when it is evaluated, times the visible scene's time scale, so the span since the
// previous evaluation counts in one step. An indefinite condition never holds.
class DlgConditionInstanceTime : public DlgConditionInstance {
public:
    // Inactive, its clock at now and nothing elapsed.
    explicit DlgConditionInstanceTime(DlgConditionTime* condition);
    bool Evaluate(const Ptr<DlgContext>& context) override;
    // Activating restarts the clock from now with nothing elapsed.
    void SetActive(bool active) override;
    // Banks the time up to now, then stops counting.
    void Pause() override;
    // Counts again from now: the paused span is lost.
    void Resume() override;

    float GetElapsedSeconds() const { return mElapsedSeconds; }

private:
    double mLastTime;
    float mElapsedSeconds = 0.0f;
    bool mbPaused = false;
};

// Holds once the player picked it: its id (from one generator for all input instances) keys a
// selected flag in a process-wide map, entered false when the instance is made and removed when
// it goes. DlgSelectChoice finds the id through DlgConditionSetInstance::FindInputID and calls
// SetInputState.
class DlgConditionInstanceInput : public DlgConditionInstance, public UID::Owner {
public:
    explicit DlgConditionInstanceInput(DlgConditionInput* condition);
    ~DlgConditionInstanceInput() override;
    bool Evaluate(const Ptr<DlgContext>& context) override;

    int GetInputID() const { return miUniqueID; }
    static UID::Generator& GetInputIDGenerator();
    // Sets the flag of a live input id; an id that is not in the map is ignored.
    static void SetInputState(int id, bool selected);
    // Whether the id has a flag (its instance is alive).
    static bool HasInputState(int id);
};

// One instance per condition of a set, in order; owns them.
class DlgConditionSetInstance {
public:
    // Null gives an empty set. Each instance is made and activated.
    explicit DlgConditionSetInstance(const DlgConditionSet* set);
    DlgConditionSetInstance(const DlgConditionSetInstance&) = delete;
    DlgConditionSetInstance& operator=(const DlgConditionSetInstance&) = delete;
    virtual ~DlgConditionSetInstance();

    // True for an empty set; otherwise the instances in order until the first that fails.
    bool EvaluateAll(const Ptr<DlgContext>& context);
    void PauseAll();
    void ResumeAll();
    // The id of the last input instance in *outId (-1 when there is none); more than one writes
    // a warning per extra instance. Whether any was found.
    bool FindInputID(int* outId) const;

    int GetCount() const { return static_cast<int>(mInstances.size()); }
    DlgConditionInstance* GetInstance(int index) const {
        return index >= 0 && index < GetCount() ? mInstances[static_cast<std::size_t>(index)] : nullptr;
    }

private:
    std::vector<DlgConditionInstance*> mInstances;
};
