#pragma once

#include "app/EngineSteps.h"

#include <array>
#include <functional>
#include <utility>
#include <vector>

// Puts a recorder in every row of the engine step table for the life of the scope: each call is
// recorded (row and arguments), then the row's own function runs, or the replacement a test
// gives. The table is put back afterwards. Main thread only; one recorder at a time.
class EngineStepRecorder {
public:
    using Action = std::function<bool(const EngineStepArgs&)>;

    EngineStepRecorder() {
        Instance() = this;
        Install(std::make_integer_sequence<int, eEngineStepCount>());
    }
    ~EngineStepRecorder() {
        for (int id = 0; id < eEngineStepCount; ++id)
            SetEngineStep(static_cast<EngineStepId>(id), mOriginal[static_cast<std::size_t>(id)]);
        Instance() = nullptr;
    }
    EngineStepRecorder(const EngineStepRecorder&) = delete;
    EngineStepRecorder& operator=(const EngineStepRecorder&) = delete;

    // The row runs the action instead of its own function (still recorded).
    void Replace(EngineStepId id, Action action) { mActions[static_cast<std::size_t>(id)] = std::move(action); }
    // The observer is called with the arguments before the row's own function runs.
    void Observe(EngineStepId id, std::function<void(const EngineStepArgs&)> observer) {
        mObservers[static_cast<std::size_t>(id)] = std::move(observer);
    }
    // The row runs nothing (an empty row answers true).
    void Silence(EngineStepId id) {
        Replace(id, [](const EngineStepArgs&) { return true; });
    }

    int Count(EngineStepId id) const {
        int count = 0;
        for (EngineStepId call : mCalls)
            count += call == id ? 1 : 0;
        return count;
    }
    const std::vector<EngineStepId>& Calls() const { return mCalls; }
    const std::vector<EngineStepArgs>& Arguments() const { return mArguments; }
    // The calls of the rows among ids, in call order.
    std::vector<EngineStepId> CallsAmong(const std::vector<EngineStepId>& ids) const {
        std::vector<EngineStepId> out;
        for (EngineStepId call : mCalls) {
            for (EngineStepId id : ids) {
                if (call == id) {
                    out.push_back(call);
                    break;
                }
            }
        }
        return out;
    }
    // The arguments of the last call of the row.
    EngineStepArgs LastArguments(EngineStepId id) const {
        for (std::size_t i = mCalls.size(); i > 0; --i) {
            if (mCalls[i - 1] == id)
                return mArguments[i - 1];
        }
        return EngineStepArgs();
    }
    void Clear() {
        mCalls.clear();
        mArguments.clear();
    }

private:
    static EngineStepRecorder*& Instance() {
        static EngineStepRecorder* instance = nullptr;
        return instance;
    }

    template <int Id> static bool Record(const EngineStepArgs& args) {
        EngineStepRecorder* self = Instance();
        self->mCalls.push_back(static_cast<EngineStepId>(Id));
        self->mArguments.push_back(args);
        if (const auto& observer = self->mObservers[Id])
            observer(args);
        if (const Action& action = self->mActions[Id])
            return action(args);
        EngineStepFunction original = self->mOriginal[Id];
        return original != nullptr ? original(args) : true;
    }

    template <int... Ids> void Install(std::integer_sequence<int, Ids...>) {
        ((mOriginal[Ids] = GetEngineStep(static_cast<EngineStepId>(Ids)).mpRun), ...);
        (SetEngineStep(static_cast<EngineStepId>(Ids), &Record<Ids>), ...);
    }

    std::array<EngineStepFunction, eEngineStepCount> mOriginal{};
    std::array<Action, eEngineStepCount> mActions{};
    std::array<std::function<void(const EngineStepArgs&)>, eEngineStepCount> mObservers{};
    std::vector<EngineStepId> mCalls;
    std::vector<EngineStepArgs> mArguments;
};
