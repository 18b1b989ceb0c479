#pragma once

#include "containers/Ptr.h"
#include "core/LinkedList.h"
#include "core/String.h"
#include "core/math/Vector2.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "propertyset/PropertySet.h"
#include "render/RenderPassLists.h"
#include "render/RenderViewport.h"
#include "resources/Handle.h"

#include <cstddef>
#include <cstdint>

class Agent;
class Scene;

// The viewport module's record: a second view of the agent's scene, drawn from the camera of
// the agent named by mCamera into a rectangle of the screen. Object data of the agent's node
// under the empty Symbol. It joins its scene's viewport list when made and leaves it when it
// goes; the scene asks it to collect every frame its agent is not hidden (Render) and resets
// its pass lists at the end of the frame.
//
// The rectangle: relative, origin and size are fractions of the drawing area (the letterboxed
// area when the picture is letterboxed); absolute, pixels. From the engine heap. Main thread
// only.
class RenderObject_Viewport : public ListNode<RenderObject_Viewport, 0> {
public:
    static constexpr const char* kModuleFile = "module_viewport.prop";
    static constexpr const char* kOriginKey = "Viewport Origin";
    static constexpr const char* kSizeKey = "Viewport Size";
    static constexpr const char* kCameraKey = "Viewport Camera";
    static constexpr const char* kRelativeKey = "Viewport Relative";

    // Empty lists, origin and size (0, 0), relative, no camera; at the tail of the scene's
    // viewports (none for a null scene).
    explicit RenderObject_Viewport(Scene* scene);
    RenderObject_Viewport(const RenderObject_Viewport&) = delete;
    RenderObject_Viewport& operator=(const RenderObject_Viewport&) = delete;
    // Leaves the scene's viewports and removes its key callbacks.
    ~RenderObject_Viewport();

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;

    static void RegisterMetaClass(MetaClassDescription* description);
    // The module file's keys with their defaults.
    static void AddModuleKeys(PropertySet& file);

    // Stores the agent and binds the four keys of its runtime set (their current values are
    // taken at once).
    void SetAgent(const Ptr<Agent>& agent);
    void SetOrigin(Vector2 origin) { mViewportOrigin = origin; }
    void SetSize(Vector2 size) { mViewportSize = size; }
    void SetRelative(bool relative) { mbViewportRelative = relative; }
    void SetCamera(const String& camera) { mCamera = camera; }

    // The rectangle in back-buffer pixels, depth 0..1; each value truncated toward zero.
    void GetViewportRect(RenderViewport* out) const;
    // Collects the scene's visible render objects for the passes of the mask as the camera
    // agent sees them (context flag 1). Nothing when the camera names no agent of the scene or
    // an agent without camera: the view stays empty.
    void Render(std::uint32_t passMask);
    RenderPassLists& ResetPassLists();
    RenderPassLists& GetPassLists() { return mPassLists; }

    Agent* GetAgent() const { return mpAgent.Get(); }
    Scene* GetScene() const { return mpScene.Get(); }

    RenderPassLists mPassLists;
    Ptr<Scene> mpScene; // counts nothing
    Ptr<Agent> mpAgent; // counts nothing
    Vector2 mViewportOrigin{0.0f, 0.0f};
    Vector2 mViewportSize{0.0f, 0.0f};
    bool mbViewportRelative = true;
    String mCamera;
};
META_TYPE_NAME(RenderObject_Viewport, "class RenderObject_Viewport");

// The viewport module's attach step: a viewport for the agent's scene on its node, unless the
// agent lacks the module file or its node has a viewport already.
void AttachViewportModule(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile);
