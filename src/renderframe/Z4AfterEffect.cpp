#include "renderframe/Z4AfterEffect.h"

#include "render/RenderDevice.h"
#include "renderframe/FrameAfterEffects.h"
#include "renderframe/Z4EffectInterfaces.h"
#include "renderframe/Z4EffectManager.h"
#include "renderframe/Z4RenderBucket.h"
#include "renderframe/Z4RenderTarget.h"
#include "scene/Scene.h"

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

namespace {

// Whether a pass of the frame's step drew into the back buffer: set by the chains
// RenderAfterEffects runs and answered by it; main thread only, as the after effects are.
bool gbBackBufferDrawn = false;

std::vector<Z4AfterEffect*>& Queue() {
    static std::vector<Z4AfterEffect*> queue;
    return queue;
}

std::vector<Z4AfterEffectChain*>& Chains() {
    static std::vector<Z4AfterEffectChain*> chains;
    return chains;
}

void GiveBack(Z4RenderTargetSlot* slot) {
    if (slot == nullptr || slot->mpPrimary == nullptr)
        return;
    Z4RenderTarget::TakeDirtyFlag(slot->mpPrimary);
    slot->mpPrimary = nullptr;
    slot->mbRendered = false;
}

} // namespace

Z4AfterEffect::Z4AfterEffect(const Handle<Z4EffectBinary>& effect) {
    AllAfterEffects().AddTail(this);
    mhEffect = effect;
}

Z4AfterEffect::~Z4AfterEffect() {
    std::vector<Z4AfterEffect*>& queue = Queue();
    queue.erase(std::remove(queue.begin(), queue.end(), this), queue.end());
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
        // The game's compiled effects cannot run here: the backend's own stand in for missing ones.
        if (effect.IsEmpty() || !effect.ObjectExists())
            effect = GetBuiltInAfterEffect(row.mType);
        if (effect.IsEmpty() || !effect.ObjectExists())
            return false;
        auto* afterEffect = new Z4AfterEffect(effect);
        afterEffect->mInputs.assign(row.mInputs.begin(), row.mInputs.end());
        afterEffect->AddOutput(row.mOutput);
    }
    return true;
}

void DeleteAfterEffects() {
    // Chains and the queue point at the after effects.
    for (Z4AfterEffectChain* chain : Chains())
        delete chain;
    Chains().clear();
    Queue().clear();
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

bool Z4AfterEffectChain::Build() {
    std::vector<const Z4AfterEffect*> ancestors;
    return Build(ancestors);
}

bool Z4AfterEffectChain::Build(std::vector<const Z4AfterEffect*>& ancestors) {
    if (mpAfterEffect == nullptr || std::find(ancestors.begin(), ancestors.end(), mpAfterEffect) != ancestors.end())
        return false;
    ancestors.push_back(mpAfterEffect);
    const bool built = BuildChildren(ancestors);
    ancestors.pop_back();
    return built;
}

bool Z4AfterEffectChain::BuildChildren(std::vector<const Z4AfterEffect*>& ancestors) {
    const std::vector<std::int32_t> inputs = mpAfterEffect->mInputs;
    for (std::int32_t input : inputs) {
        if (input == 0 || input == 6 || input == 7 || input == 19 || input == 20 || input == 21 || input == 23)
            continue;
        Z4AfterEffect* producer = FindAfterEffectByOutput(input);
        if (producer == nullptr)
            return false;
        auto* child = new Z4AfterEffectChain(producer);
        if (!child->Build(ancestors)) {
            delete child;
            return false;
        }
        mChildren.push_back(child);
    }
    return true;
}

bool Z4AfterEffectChain::Render(bool toBackBuffer) {
    const std::size_t childCount = mChildren.size();
    for (std::size_t i = 0; i < childCount; ++i) {
        Z4AfterEffectChain* child = mChildren[i];
        if (child->mpAfterEffect->IsAnyOutputRendered())
            continue;
        if (!child->Render(false))
            return false;
    }
    Z4AfterEffect* effect = mpAfterEffect;
    const std::int32_t passes = effect->GetPassCount();
    const std::int32_t output = effect->mOutputs.empty() ? 0 : effect->mOutputs.front();
    Z4RenderTargetSlot* slot = GetRenderTargetSlot(output);
    // A slot that already alternates (target 0 through the frame's after-effect step) keeps its
    // pair: a new secondary would give back the texture holding the latest frame image and
    // leave the later effects reading the texture they write.
    const bool ownSecondary = passes > 1 && slot != nullptr && slot->mpSecondary == nullptr;
    if (ownSecondary) {
        // The secondary takes the primary as it is now: made afterwards, an odd count's first
        // pass would find no current texture.
        if (slot->mpPrimary == nullptr)
            GetSlotWriteTexture(output);
        slot->CreateSecondary(passes);
    }
    Z4AfterEffect::CurrentOutput = output;
    const std::int32_t type = effect->GetEffectType();
    for (std::int32_t pass = 0; pass < passes; ++pass) {
        if (passes == 1)
            SetFullViewport();
        const bool last = pass == passes - 1;
        if (pass == 0) {
            if (type == 34 && Z4AfterEffect::ChainRootType == 31)
                Z4AfterEffect::FrameImageRedirects[0] = true;
            else if (type == 34 && Z4AfterEffect::ChainRootType == 30)
                Z4AfterEffect::FrameImageRedirects[1] = true;
            else if (type >= 21 && type <= 28)
                Z4AfterEffect::FrameImageRedirects[2 + type - 21] = true;
        } else {
            for (bool& redirect : Z4AfterEffect::FrameImageRedirects)
                redirect = false;
        }
        Z4RenderTarget* target = nullptr;
        if (toBackBuffer && last) {
            gbBackBufferDrawn = true;
            SetAfterEffectTexelSize(0);
        } else {
            target = GetSlotWriteTexture(output);
            SetAfterEffectTexelSize(output);
        }
        Z4RenderBucket bucket(target, 1, nullptr);
        bucket.AddQuadPass(effect->mhEffect, pass);
        bucket.Execute(1);
        if (passes > 1 && !last && slot != nullptr)
            slot->Swap();
    }
    if (slot != nullptr)
        slot->mbRendered = true;
    if (ownSecondary)
        slot->ReleaseSecondary();
    return true;
}

void Z4AfterEffectChain::Clear() {
    for (Z4AfterEffectChain*& child : mChildren) {
        delete child;
        child = nullptr;
    }
    mChildren.clear();
    mChildren.shrink_to_fit();
}

void QueueAfterEffect(Z4AfterEffect* afterEffect) {
    if (afterEffect == nullptr || afterEffect->mbQueued)
        return;
    afterEffect->mbQueued = true;
    Queue().push_back(afterEffect);
}

namespace {

bool AnyActiveSceneHasAfterEffects() {
    LinkedList<Scene, 0>& scenes = Scene::ActiveScenes();
    for (Scene* scene = scenes.GetHead(); scene != nullptr; scene = scenes.Next(scene)) {
        if (scene->mbAfterEffectEnabled)
            return true;
    }
    return false;
}

void DropQueue() {
    for (Z4AfterEffect* afterEffect : Queue())
        afterEffect->mbQueued = false;
    Queue().clear();
}

} // namespace

bool BeginAfterEffects() {
    if (Queue().empty())
        return false;
    // Post effects run only while an active scene has them on; a frame's queue is its own.
    if (!AnyActiveSceneHasAfterEffects()) {
        DropQueue();
        return false;
    }
    for (std::int32_t number = 0; number < kRenderTargetSlotCount; ++number)
        GetRenderTargetSlot(number)->mbRendered = false;
    // The scene passes draw the frame image into the primary, which the first effect then reads
    // (previous) while it writes the secondary.
    GetSlotWriteTexture(0);
    GetRenderTargetSlot(0)->CreateSecondary(2);
    for (Z4AfterEffect* afterEffect : Queue()) {
        auto* chain = new Z4AfterEffectChain(afterEffect);
        if (!chain->Build()) {
            delete chain;
            break;
        }
        Chains().push_back(chain);
    }
    return true;
}

bool RenderAfterEffects() {
    gbBackBufferDrawn = false;
    std::vector<Z4AfterEffectChain*>& chains = Chains();
    for (std::size_t i = 0; i < chains.size(); ++i) {
        Z4AfterEffect::ChainRootType = chains[i]->mpAfterEffect->GetEffectType();
        chains[i]->Render(i + 1 == chains.size());
        if (chains[i]->WritesFrameImage())
            GetRenderTargetSlot(0)->Swap();
        for (std::int32_t number : {1, 2, 3, 4, 5, 8, 9, 10})
            GiveBack(GetRenderTargetSlot(number));
    }
    return gbBackBufferDrawn;
}

void EndAfterEffects() {
    GetRenderTargetSlot(0)->ReleaseSecondary();
    for (std::int32_t number = 0; number < kRenderTargetSlotCount; ++number)
        GiveBack(GetRenderTargetSlot(number));
    for (Z4AfterEffectChain* chain : Chains())
        delete chain;
    Chains().clear();
    DropQueue();
}

namespace {

float gSelectDimAmount = 0.0f;

struct SelectDimRect {
    bool mbSet = false;
    std::int32_t mX = 0;
    std::int32_t mY = 0;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
};
SelectDimRect gSelectDimRect;

} // namespace

void DrawSelectDimRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    gSelectDimRect = {true, x, y, width, height};
}

bool GetSelectDimRect(std::int32_t* x, std::int32_t* y, std::int32_t* width, std::int32_t* height) {
    if (!gSelectDimRect.mbSet)
        return false;
    *x = gSelectDimRect.mX;
    *y = gSelectDimRect.mY;
    *width = gSelectDimRect.mWidth;
    *height = gSelectDimRect.mHeight;
    return true;
}

void ClearSelectDimRect() {
    gSelectDimRect = SelectDimRect();
}

void SetSelectDimAmount(float amount) {
    gSelectDimAmount = amount;
}

float GetSelectDimAmount() {
    return gSelectDimAmount;
}
