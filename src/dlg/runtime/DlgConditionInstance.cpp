#include "dlg/runtime/DlgConditionInstance.h"

#include "core/Console.h"
#include "dlg/data/DlgConditionInput.h"
#include "dlg/data/DlgConditionRule.h"
#include "dlg/data/DlgConditionSet.h"
#include "dlg/data/DlgConditionTime.h"
#include "dlg/data/DlgHeap.h"
#include "dlg/runtime/DlgContext.h"
#include "dlg/runtime/DlgRunServices.h"
#include "scene/Scene.h"

#include <cmath>
#include <map>

namespace {

// Input id -> selected. Made on first use, freed at exit.
std::map<int, bool>& InputStates() {
    static std::map<int, bool> states;
    return states;
}

} // namespace

void* DlgConditionInstance::operator new(std::size_t bytes) {
    return DlgHeapAlloc(bytes);
}

void DlgConditionInstance::operator delete(void* block) noexcept {
    EngineHeap::Free(block);
}

DlgConditionInstanceRule::DlgConditionInstanceRule(DlgConditionRule* condition) : DlgConditionInstance(condition) {}

bool DlgConditionInstanceRule::Evaluate(const Ptr<DlgContext>& /*context*/) {
    auto* rule = dynamic_cast<DlgConditionRule*>(mpCondition.Get());
    return rule != nullptr && rule->mRule.TestConditions();
}

DlgConditionInstanceTime::DlgConditionInstanceTime(DlgConditionTime* condition)
    : DlgConditionInstance(condition), mLastTime(DlgGetGameTime()) {
    mbActive = false;
}

void DlgConditionInstanceTime::SetActive(bool active) {
    mbActive = active;
    if (active) {
        mLastTime = DlgGetGameTime();
        mElapsedSeconds = 0.0f;
    }
}

bool DlgConditionInstanceTime::Evaluate(const Ptr<DlgContext>& /*context*/) {
    auto* time = dynamic_cast<DlgConditionTime*>(mpCondition.Get());
    if (!mbActive || mbPaused || time == nullptr || time->mDurationClass == DlgConditionTime::eIndefinitely)
        return false;
    const double now = DlgGetGameTime();
    double delta = now - mLastTime;
    mLastTime = now;
    if (Scene* scene = Scene::GetBottomScene())
        delta *= scene->mTimeScale;
    // A clock that went back or a scale that is not a number adds nothing, rather than spoiling
    // the sum for good.
    if (std::isfinite(delta) && delta > 0.0)
        mElapsedSeconds += static_cast<float>(delta);
    return mElapsedSeconds >= time->mSeconds;
}

void DlgConditionInstanceTime::Pause() {
    Evaluate(nullptr);
    mbPaused = true;
}

void DlgConditionInstanceTime::Resume() {
    mbPaused = false;
    mLastTime = DlgGetGameTime();
}

DlgConditionInstanceInput::DlgConditionInstanceInput(DlgConditionInput* condition)
    : DlgConditionInstance(condition), UID::Owner(GetInputIDGenerator()) {
    InputStates()[miUniqueID] = false;
}

DlgConditionInstanceInput::~DlgConditionInstanceInput() {
    InputStates().erase(miUniqueID);
}

UID::Generator& DlgConditionInstanceInput::GetInputIDGenerator() {
    static UID::Generator generator;
    return generator;
}

bool DlgConditionInstanceInput::Evaluate(const Ptr<DlgContext>& /*context*/) {
    if (!mbActive)
        return false;
    const auto it = InputStates().find(miUniqueID);
    return it != InputStates().end() && it->second;
}

void DlgConditionInstanceInput::SetInputState(int id, bool selected) {
    const auto it = InputStates().find(id);
    if (it != InputStates().end())
        it->second = selected;
}

bool DlgConditionInstanceInput::HasInputState(int id) {
    return InputStates().count(id) != 0;
}

DlgConditionSetInstance::DlgConditionSetInstance(const DlgConditionSet* set) {
    if (set == nullptr)
        return;
    for (int i = 0; i < set->GetNumberOfConditions(); ++i) {
        DlgCondition* condition = set->GetCondition(i);
        if (condition == nullptr)
            continue;
        DlgConditionInstance* instance = condition->CreateInstance();
        if (instance == nullptr)
            continue;
        instance->SetActive(true);
        mInstances.push_back(instance);
    }
}

DlgConditionSetInstance::~DlgConditionSetInstance() {
    for (DlgConditionInstance* instance : mInstances)
        delete instance;
}

bool DlgConditionSetInstance::EvaluateAll(const Ptr<DlgContext>& context) {
    for (DlgConditionInstance* instance : mInstances) {
        if (!instance->Evaluate(context))
            return false;
    }
    return true;
}

void DlgConditionSetInstance::PauseAll() {
    for (DlgConditionInstance* instance : mInstances)
        instance->Pause();
}

void DlgConditionSetInstance::ResumeAll() {
    for (DlgConditionInstance* instance : mInstances)
        instance->Resume();
}

bool DlgConditionSetInstance::FindInputID(int* outId) const {
    int found = -1;
    for (DlgConditionInstance* instance : mInstances) {
        auto* input = dynamic_cast<DlgConditionInstanceInput*>(instance);
        if (input == nullptr)
            continue;
        if (found != -1)
            ConsoleLog(ConsoleLevel::kMessage, nullptr,
                       "Warning, DlgConditionSetInstance has > 1 input instances...\n");
        found = input->GetInputID();
    }
    if (outId != nullptr)
        *outId = found;
    return found != -1;
}
