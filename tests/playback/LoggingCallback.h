#pragma once

#include "core/FunctionBase.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class MetaClassDescription;

// A callback that logs its name when called (and when deleted) and may run an action. Two are
// equal when they have the same name.
class LoggingCallback : public FunctionBase {
public:
    LoggingCallback(std::vector<std::string>* calls, std::vector<std::string>* deletions, std::string name,
                    std::function<void()> action = {})
        : mpCalls(calls), mpDeletions(deletions), mName(std::move(name)), mAction(std::move(action)) {}
    ~LoggingCallback() override {
        if (mpDeletions != nullptr)
            mpDeletions->push_back(mName);
    }

    bool Equals(const FunctionBase& other) const override {
        const auto* same = dynamic_cast<const LoggingCallback*>(&other);
        return same != nullptr && same->mName == mName;
    }
    void Call1(const void* value, MetaClassDescription* type) override {
        mpLastValue = value;
        mpLastType = type;
        mpCalls->push_back(mName);
        if (mAction)
            mAction();
    }

    const void* mpLastValue = nullptr;
    MetaClassDescription* mpLastType = nullptr;

private:
    std::vector<std::string>* mpCalls;
    std::vector<std::string>* mpDeletions;
    std::string mName;
    std::function<void()> mAction;
};
