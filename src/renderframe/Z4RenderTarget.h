#pragma once

#include "platform/RenderBackend.h"

#include <cstdint>

// A render target of the renderer's pool: a one-level render-target texture (A8R8G8B8; float
// ones A16B16G16R16F when wide, else R32F, both with border addressing) or a plain A8R8G8B8
// surface. Targets are pooled by size and kind and marked in use while a slot holds them; the
// device's default target (the back buffer) is never pooled. Main thread only; the pool goes
// when the device releases its default-pool objects.
class Z4RenderTarget {
public:
    // The first pooled target not in use of that width, height, float and texture flags,
    // marked in use; else a new pooled one, marked in use. Null only when no record can be made
    // (its device texture may be missing: 0 when the device cannot make it).
    static Z4RenderTarget* AcquirePooled(std::int32_t width, std::int32_t height, bool isFloat, bool texture,
                                         bool wide);
    // Gives a pooled target back: clears its in-use mark and answers whether it was set. False
    // for null.
    static bool TakeDirtyFlag(Z4RenderTarget* target);
    // The back buffer as a target; not in the pool.
    static Z4RenderTarget* GetDefault();
    // Frees every pooled target and its device texture.
    static void ReleasePool();
    static int GetPoolSize();

    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    std::int32_t mFormat = eRenderFormatA8R8G8B8;
    bool mbFloat = false;
    bool mbTexture = false;
    bool mbWide = false;
    bool mbBorder = false; // border addressing
    bool mbInUse = false;
    bool mbDefault = false;
    RenderTextureId mTexture = 0;
};

// One numbered target of the after effects: its texture, and while a multi-pass effect draws
// into it, a second texture the passes alternate with.
struct Z4RenderTargetSlot {
    // mpCurrent while a secondary exists, else mpPrimary.
    Z4RenderTarget* GetCurrent() const;
    // Without a secondary false and no change; else the previous becomes the current and the
    // current the other texture.
    bool Swap();
    // A new secondary (an old one is given back first): 1024 x 1024 float wide for numbers 11
    // to 18, else the slot's size; odd pass counts write the primary first, even ones the
    // secondary (with the primary as previous). Null when none can be made.
    Z4RenderTarget* CreateSecondary(std::int32_t passCount);
    // Gives the secondary back; current and previous become null.
    void ReleaseSecondary();

    std::int32_t mId = 0;
    Z4RenderTarget* mpPrimary = nullptr;
    Z4RenderTarget* mpSecondary = nullptr;
    Z4RenderTarget* mpCurrent = nullptr;
    Z4RenderTarget* mpPrevious = nullptr;
    bool mbRendered = false;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
};

inline constexpr std::int32_t kRenderTargetSlotCount = 22;

// The slot of that number (0 .. 21); null for any other number (the table does not grow).
Z4RenderTargetSlot* GetRenderTargetSlot(std::int32_t number);
// The slots' sizes for a back buffer: S = 512 when its larger side is at least 1028, 128 below
// 516, else 256; slot 1 is S x S, slots 2, 3, 4 S/2, S/4, S/8 square, 11 to 18 1024 square, the
// others the back buffer's size.
void SetRenderTargetSlotSizes(std::int32_t backBufferWidth, std::int32_t backBufferHeight);
// Every slot forgets its textures (the pool is going).
void ResetRenderTargetSlots();

// The target an effect pass writes for the number: null above 21 (or below 0); a slot without
// a primary gets one from the pool (numbers 11 to 18 float with the wide shadow format setting,
// 20 at twice the slot's size); null when none can be made; else the slot's current target.
Z4RenderTarget* GetSlotWriteTexture(std::int32_t number);
// The target an effect parameter reads for the number: for 0 while a frame-image redirect is
// set, target 6 (entry 0) or 7 (entry 1), or for entry 2 + k (k 0 to 7) the k-th shadow texture
// of the first visible active scene whose shadow-light map has more than k (null when none
// has); else the slot's previous target when there is one, else its current one. Null for
// numbers outside the table.
Z4RenderTarget* GetSlotReadTexture(std::int32_t number);

// Draws and clears go to the target from now on, with the device viewport over its whole area;
// null (or the default target) sets the back buffer back, leaving the viewport to the caller.
// False, with the back buffer current, when the target's texture cannot be bound (none was
// made, or the backend has no render targets): the caller then draws nothing.
bool SetCurrentRenderTarget(Z4RenderTarget* target);
// The target draws go to; null for the back buffer.
Z4RenderTarget* GetCurrentRenderTarget();

// The renderer's shadow-format setting: the wide float format for the shadow targets 11 to 18.
void SetWideShadowFormat(bool wide);
