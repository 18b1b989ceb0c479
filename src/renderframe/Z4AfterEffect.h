#pragma once

#include "core/LinkedList.h"
#include "render/Z4EffectBinary.h"
#include "resources/Handle.h"

#include <cstdint>
#include <vector>

// One after effect: a compiled effect drawn as full-screen passes that read numbered targets
// (mInputs) and write one (the first of mOutputs). The renderer makes them all at device
// creation (CreateAfterEffects) and keeps them in creation order. Main thread only.
class Z4AfterEffect : public ListNode<Z4AfterEffect, 0> {
public:
    // Appends itself to AllAfterEffects.
    explicit Z4AfterEffect(const Handle<Z4EffectBinary>& effect);
    ~Z4AfterEffect();
    Z4AfterEffect(const Z4AfterEffect&) = delete;
    Z4AfterEffect& operator=(const Z4AfterEffect&) = delete;

    // Output 0 also marks the effect as writing the frame image.
    void AddOutput(std::int32_t number);
    // The effect's mEffectType, loaded on demand; -1 when it cannot be had.
    std::int32_t GetEffectType() const;
    // The effect's passes; 0 when the handle is empty or its effect cannot be had.
    std::int32_t GetPassCount() const;
    // Whether the slot of any output has been written this frame.
    bool IsAnyOutputRendered() const;

    static LinkedList<Z4AfterEffect, 0>& AllAfterEffects();
    static std::int32_t CurrentOutput;
    static std::int32_t ChainRootType;
    static bool FrameImageRedirects[10];

    Handle<Z4EffectBinary> mhEffect;
    std::vector<std::int32_t> mInputs;
    std::vector<std::int32_t> mOutputs;
    bool mbQueued = false;
    bool mbWritesFrameImage = false;
};

// Deletes every after effect, then makes the renderer's table anew in its order, each from the
// effect manager's effect of its type, or the backend's own in its place (GetBuiltInAfterEffect);
// stops at the first effect that is neither loaded nor loadable and answers false (the ones
// made stay). True when all are made.
bool CreateAfterEffects();
void DeleteAfterEffects();
// The first after effect, in creation order, that writes the number; null when none does.
Z4AfterEffect* FindAfterEffectByOutput(std::int32_t number);

// The select-dim amount of the after-effect settings (0 at start, kept for the process): above
// 0 the frame asks for the selection-dim pass, with the amount for its shader. Main thread only.
void SetSelectDimAmount(float amount);
float GetSelectDimAmount();
// The dim-selection overlay: the pixel rectangle kept bright this frame (x, y, width, height),
// asked for by the selectable object drawn last. Stored for the frame; no pass reads it yet.
// Cleared with ClearSelectDimRect. Main thread only.
void DrawSelectDimRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
bool GetSelectDimRect(std::int32_t* x, std::int32_t* y, std::int32_t* width, std::int32_t* height);
void ClearSelectDimRect();

// The after effects that make an after effect's inputs, below it, to any depth: built per frame,
// rendered producers first, cleared at the frame's end. Main thread only.
class Z4AfterEffectChain {
public:
    explicit Z4AfterEffectChain(Z4AfterEffect* afterEffect) : mpAfterEffect(afterEffect) {}
    ~Z4AfterEffectChain() { Clear(); }
    Z4AfterEffectChain(const Z4AfterEffectChain&) = delete;
    Z4AfterEffectChain& operator=(const Z4AfterEffectChain&) = delete;

    // A child per input that needs a producer (every input but 0, 6, 7, 19, 20, 21 and 23);
    // false (the failed subtree released) when an input has none or its producer is already
    // an ancestor in the chain (a cycle would never end). An effect may appear in several
    // branches: a later one finds its output rendered and is skipped.
    bool Build();
    // Children whose output is not rendered yet first, then the after effect's passes into its
    // first output (the last pass into the back buffer when asked); false when a child fails.
    // A multi-pass effect gets its output's primary texture before the secondary, so no pass of
    // an odd count falls back to the back buffer for want of it; into a slot that alternates
    // already (target 0 through the frame's step) its passes go on with the slot's pair.
    bool Render(bool toBackBuffer);
    void Clear();
    bool WritesFrameImage() const { return mpAfterEffect != nullptr && mpAfterEffect->mbWritesFrameImage; }

    Z4AfterEffect* mpAfterEffect;
    std::vector<Z4AfterEffectChain*> mChildren;

private:
    bool Build(std::vector<const Z4AfterEffect*>& ancestors);
    bool BuildChildren(std::vector<const Z4AfterEffect*>& ancestors);
};

// The frame's after-effect step. Queued after effects (in queue order, each once) run after the
// scenes are drawn, and only while an active scene has its after effects on ("After Effects
// Enabled"; otherwise the queue is dropped): at the frame's start every slot's rendered flag is cleared, target 0 gets
// a secondary and one chain per queued effect is built (the first build that fails ends the building); after the scenes
// each root chain is rendered with ChainRootType set to its type, the last into the back buffer, target 0 swapped after
// a chain that writes the frame image and the textures of targets 1 to 5 and 8 to 10 given back; at the frame's end
// target 0's secondary and every slot's texture go back to the pool, the chains are freed and the queue emptied. Main
// thread only.
void QueueAfterEffect(Z4AfterEffect* afterEffect);
// True when after effects are queued and an active scene has them on (the step then runs
// this frame).
bool BeginAfterEffects();
// True when a pass drew the picture into the back buffer (false: the frame image is still only
// in target 0, as when no chain was built or the last root draws no pass).
bool RenderAfterEffects();
void EndAfterEffects();
