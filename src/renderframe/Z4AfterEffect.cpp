#include "renderframe/Z4AfterEffect.h"

#include "renderframe/Z4EffectManager.h"
#include "renderframe/Z4RenderTarget.h"

#include <algorithm>
#include <initializer_list>

std::int32_t Z4AfterEffect::CurrentOutput = 0;
std::int32_t Z4AfterEffect::ChainRootType = 0;
bool Z4AfterEffect::FrameImageRedirects[10] = {};

namespace {

struct AfterEffectRow {
    std::int32_t mType;
    std::initializer_list<std::int32_t> mInputs;
    std::int32_t mOutput;
};

// The renderer's after effects in creation order: type, inputs -> output.
const AfterEffectRow kTable[] = {
    {38, {0}, 0},      {34, {0, 23}, 1},  {35, {1, 23}, 2},  {36, {2, 23}, 3},   {37, {3, 23}, 4},  {32, {0, 2, 1}, 0},
    {31, {0, 4}, 0},   {33, {6, 0}, 0},   {29, {7, 3}, 8},   {30, {0, 8}, 0},    {21, {0, 23}, 11}, {22, {0, 23}, 12},
    {23, {0, 23}, 13}, {24, {0, 23}, 14}, {25, {0, 23}, 15}, {26, {0, 23}, 16},  {27, {0, 23}, 17}, {28, {0, 23}, 18},
    {40, {0}, 0},      {41, {0}, 0},      {47, {0, 21}, 20}, {49, {20, 23}, 20}, {48, {0, 20}, 0},
};

} // namespace

Z4AfterEffect::Z4AfterEffect(const Handle<Z4EffectBinary>& effect) {
    AllAfterEffects().AddTail(this);
    mhEffect = effect;
}

Z4AfterEffect::~Z4AfterEffect() {
    AllAfterEffects().Remove(this);
}

void Z4AfterEffect::AddOutput(std::int32_t number) {
    mOutputs.push_back(number);
    if (number == 0)
        mbWritesFrameImage = true;
}

std::int32_t Z4AfterEffect::GetEffectType() const {
    const Z4EffectBinary* effect = mhEffect.IsEmpty() ? nullptr : mhEffect.GetObject();
    return effect != nullptr ? effect->mEffectType : -1;
}

std::int32_t Z4AfterEffect::GetPassCount() const {
    return Z4EffectManager::GetPassCount(mhEffect);
}

bool Z4AfterEffect::IsAnyOutputRendered() const {
    return std::any_of(mOutputs.begin(), mOutputs.end(), [](std::int32_t number) {
        const Z4RenderTargetSlot* slot = GetRenderTargetSlot(number);
        return slot != nullptr && slot->mbRendered;
    });
}

LinkedList<Z4AfterEffect, 0>& Z4AfterEffect::AllAfterEffects() {
    static LinkedList<Z4AfterEffect, 0> list;
    return list;
}

bool CreateAfterEffects() {
    DeleteAfterEffects();
    for (const AfterEffectRow& row : kTable) {
        Handle<Z4EffectBinary> effect = Z4EffectManager::GetEffectHandle(row.mType, 0, 0);
        if (effect.IsEmpty() || !effect.ObjectExists())
            return false;
        auto* afterEffect = new Z4AfterEffect(effect);
        afterEffect->mInputs.assign(row.mInputs.begin(), row.mInputs.end());
        afterEffect->AddOutput(row.mOutput);
    }
    return true;
}

void DeleteAfterEffects() {
    while (Z4AfterEffect* afterEffect = Z4AfterEffect::AllAfterEffects().GetHead())
        delete afterEffect;
}

Z4AfterEffect* FindAfterEffectByOutput(std::int32_t number) {
    LinkedList<Z4AfterEffect, 0>& all = Z4AfterEffect::AllAfterEffects();
    for (Z4AfterEffect* afterEffect = all.GetHead(); afterEffect != nullptr; afterEffect = all.Next(afterEffect)) {
        if (std::find(afterEffect->mOutputs.begin(), afterEffect->mOutputs.end(), number) !=
            afterEffect->mOutputs.end())
            return afterEffect;
    }
    return nullptr;
}
