#pragma once

#include "render/RenderViewport.h"
#include "render/Z4EffectBinary.h"
#include "resources/Handle.h"

#include <cstdint>

class Z4RenderTarget;

// The passes of one draw against one target: full-screen quad passes of effects, kept in the
// frame heap. Execute makes the target current (null: the back buffer; a target that cannot be
// bound draws nothing), gives each pass the screen-space values and draws its quad, in the order
// added, then makes the back buffer current again and forgets them. Each pass is a
// RenderFrameLog record (eRecordQuadPass). Main thread only.
class Z4RenderBucket {
public:
    Z4RenderBucket(Z4RenderTarget* target, std::int32_t value, const RenderViewport* viewport);
    ~Z4RenderBucket();
    Z4RenderBucket(const Z4RenderBucket&) = delete;
    Z4RenderBucket& operator=(const Z4RenderBucket&) = delete;

    // Nothing when the frame heap has no room.
    void AddQuadPass(const Handle<Z4EffectBinary>& effect, std::int32_t pass);
    void Execute(std::int32_t value);

    int GetPassCount() const { return mPassCount; }

private:
    struct QuadPass {
        Handle<Z4EffectBinary> mhEffect;
        std::int32_t mPass = 0;
        QuadPass* mpNext = nullptr;
    };

    Z4RenderTarget* mpTarget;
    std::int32_t mValue;
    RenderViewport mViewport;
    bool mbViewport;
    QuadPass* mpFirst = nullptr;
    QuadPass* mpLast = nullptr;
    int mPassCount = 0;
};
