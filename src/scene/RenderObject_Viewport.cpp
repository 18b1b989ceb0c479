#include "scene/RenderObject_Viewport.h"

#include "core/memory/EngineHeap.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/Method1.h"
#include "render/LinearHeap.h"
#include "render/RenderDevice.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

#include <algorithm>
#include <limits>

namespace {

// Viewports are made only by the attach step: the description makes none, and its copy and
// construct entries are absent.
void DeleteViewport(void* object) {
    delete static_cast<RenderObject_Viewport*>(object);
}

// The keys come from data: a value beyond the i32 range (or NaN) must not reach a conversion
// that is undefined for it.
std::int32_t Truncate(float value) {
    if (!(value > -2147483648.0f))
        return value < 0.0f ? std::numeric_limits<std::int32_t>::min() : 0;
    if (value >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

constexpr MetaTypedEntries kViewportEntries{
    nullptr, &DeleteViewport, nullptr, nullptr, &MetaClassDescription_Typed<RenderObject_Viewport>::Destroy, nullptr,
};

} // namespace

void* RenderObject_Viewport::operator new(std::size_t size) noexcept {
    return EngineHeap::Alloc(size);
}

void RenderObject_Viewport::operator delete(void* memory) noexcept {
    if (memory != nullptr)
        EngineHeap::Free(memory);
}

void RenderObject_Viewport::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<RenderObject_Viewport> b(description);
    b.TypedEntries(&kViewportEntries);
    b.Member<&RenderObject_Viewport::mViewportOrigin>("mViewportOrigin");
    b.Member<&RenderObject_Viewport::mViewportSize>("mViewportSize");
    b.Member<&RenderObject_Viewport::mbViewportRelative>("mbViewportRelative");
    b.Member<&RenderObject_Viewport::mCamera>("mCamera");
}

void RenderObject_Viewport::AddModuleKeys(PropertySet& file) {
    file.SetKeyValue(Symbol(kOriginKey), Vector2(0.0f, 0.0f), true);
    file.SetKeyValue(Symbol(kSizeKey), Vector2(0.2f, 0.2f), true);
    file.SetKeyValue(Symbol(kCameraKey), String("cam_default"), true);
    file.SetKeyValue(Symbol(kRelativeKey), true, true);
}

RenderObject_Viewport::RenderObject_Viewport(Scene* scene) : mpScene(scene) {
    if (scene != nullptr)
        scene->AddViewport(this);
}

RenderObject_Viewport::~RenderObject_Viewport() {
    if (Scene* scene = mpScene.Get())
        scene->RemoveViewport(this);
    if (Agent* agent = mpAgent.Get()) {
        if (PropertySet* props = agent->GetRuntimeProperties())
            props->RemoveCallbacksForOwner(this);
    }
    mpAgent = nullptr;
    mpScene = nullptr;
}

void RenderObject_Viewport::SetAgent(const Ptr<Agent>& agent) {
    if (Agent* old = mpAgent.Get()) {
        if (PropertySet* props = old->GetRuntimeProperties())
            props->RemoveCallbacksForOwner(this);
    }
    mpAgent = agent;
    PropertySet* props = agent ? agent->GetRuntimeProperties() : nullptr;
    if (props == nullptr)
        return;
    using V = RenderObject_Viewport;
    props->AddKeyCallback(Symbol(kOriginKey), new Method1<V, Vector2>(this, &V::SetOrigin));
    props->AddKeyCallback(Symbol(kSizeKey), new Method1<V, Vector2>(this, &V::SetSize));
    props->AddKeyCallback(Symbol(kCameraKey), new Method1<V, String>(this, &V::SetCamera));
    props->AddKeyCallback(Symbol(kRelativeKey), new Method1<V, bool>(this, &V::SetRelative));
    props->CallCallbacksForOwner(this);
}

void RenderObject_Viewport::GetViewportRect(RenderViewport* out) const {
    if (out == nullptr)
        return;
    if (!mbViewportRelative) {
        *out = RenderViewport(Truncate(mViewportSize.x), Truncate(mViewportSize.y), Truncate(mViewportOrigin.x),
                              Truncate(mViewportOrigin.y), 0.0f, 1.0f);
        return;
    }
    std::int32_t screenWidth = 0;
    std::int32_t screenHeight = 0;
    RenderDevice::GetScreenSize(&screenWidth, &screenHeight);
    RenderViewport area;
    GetRenderViewport(screenWidth, screenHeight, &area);
    const auto width = static_cast<float>(area.mWidth);
    const auto height = static_cast<float>(area.mHeight);
    // The area's origin is added in 64 bits so that a huge fraction cannot wrap.
    const auto offset = [](float value, std::int32_t origin) {
        const std::int64_t sum = std::int64_t{Truncate(value)} + origin;
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    };
    *out = RenderViewport(Truncate(width * mViewportSize.x), Truncate(height * mViewportSize.y),
                          offset(mViewportOrigin.x * width, area.mOriginX),
                          offset(mViewportOrigin.y * height, area.mOriginY), 0.0f, 1.0f);
}

void RenderObject_Viewport::Render(std::uint32_t passMask) {
    Scene* scene = mpScene.Get();
    if (scene == nullptr)
        return;
    Scene::AgentInfo* info = scene->FindAgentInfo(Symbol(mCamera));
    Agent* camera = info != nullptr ? info->mpAgent.Get() : nullptr;
    Node* node = camera != nullptr ? camera->GetNode() : nullptr;
    if (node == nullptr || node->GetObjData<Camera>(Symbol(), false) == nullptr)
        return;
    const RenderContext context{&mPassLists, passMask, camera, kDefaultCullingMode, 1};
    LinkedList<RenderObjectInterface, 0>& objects = scene->GetRenderObjects();
    for (RenderObjectInterface* object = objects.GetHead(); object != nullptr; object = objects.Next(object)) {
        Agent* agent = object->GetAgent();
        if (agent == nullptr || !agent->IsHidden())
            object->Collect(context);
    }
    mPassLists.Finalise(passMask, LinearHeap::GetRenderHeap());
}

RenderPassLists& RenderObject_Viewport::ResetPassLists() {
    mPassLists.Reset();
    return mPassLists;
}

void AttachViewportModule(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile) {
    if (!AgentHasModule(agent.Get(), moduleFile))
        return;
    Node* node = agent->GetNode();
    if (node->GetObjData<RenderObject_Viewport>(Symbol(), false) != nullptr)
        return;
    auto* viewport = new RenderObject_Viewport(agent->GetScene());
    if (viewport == nullptr)
        return;
    viewport->SetAgent(agent);
    if (node->AddObjData(viewport, Symbol()) == nullptr)
        delete viewport;
}
