#pragma once

#include "core/LinkedList.h"
#include "platform/RenderBackend.h"

#include <cstdint>

// The base of the renderer's resources: the bytes of video memory the resource's device
// objects take, counted in the process-wide figure of RenderCounters (each resource adds its
// new size and removes its old one, and gives its bytes back when it dies, so the figure is
// always the sum of the live resources' sizes).
//
// While it holds device objects a resource is in one of two process-wide lists, by where the
// objects live: managed ones survive a device reset, default-pool ones do not. The device
// releases every resource of a list through ReleaseDeviceObjects before it resets or goes.
//
// Copies hold no device objects: a copy starts at 0 bytes, in no list. Main thread only.
class Z4RenderResource : public ListNode<Z4RenderResource, 0> {
public:
    Z4RenderResource() = default;
    Z4RenderResource(const Z4RenderResource&) : ListNode<Z4RenderResource, 0>() {}
    Z4RenderResource& operator=(const Z4RenderResource&) { return *this; }
    // Leaves its list and takes its bytes out of the figure.
    virtual ~Z4RenderResource();

    // Replaces the resource's byte count, moving the process-wide figure by the difference.
    // Negative counts count as 0.
    void SetSize(std::int64_t bytes);
    std::int64_t GetSize() const { return mSize; }

    // Lets go of the device objects: out of its list, 0 bytes. The base holds none.
    virtual void ReleaseDeviceObjects();

    // Which list holds the resource; false when none does.
    bool IsInResourceList(RenderPool* pool) const;
    // ReleaseDeviceObjects of every resource in the pool's list.
    static void ReleaseDeviceObjectsOf(RenderPool pool);
    static int GetResourceCount(RenderPool pool);

protected:
    // Moves the resource into the pool's list (out of the other).
    void JoinResourceList(RenderPool pool);
    void LeaveResourceList();

private:
    std::int64_t mSize = 0;
    bool mbListed = false;
    RenderPool mPool = eRenderPoolManaged;
};
