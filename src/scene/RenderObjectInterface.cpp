#include "scene/RenderObjectInterface.h"

#include "containers/Ptr.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"
#include "scene/Scene.h"

namespace {

void DeleteRenderObject(void* object) {
    delete static_cast<RenderObjectInterface*>(object);
}

void DestroyRenderObject(void* object) {
    if (object != nullptr)
        static_cast<RenderObjectInterface*>(object)->~RenderObjectInterface();
}

constexpr MetaTypedEntries kRenderObjectEntries = [] {
    MetaTypedEntries entries;
    entries.mpDelete = &DeleteRenderObject;
    entries.mpDestroy = &DestroyRenderObject;
    return entries;
}();

} // namespace

RenderObjectInterface::RenderObjectInterface(Scene* scene) : mpScene(scene) {
    if (mpScene != nullptr)
        mpScene->AddRenderObject(this);
}

RenderObjectInterface::~RenderObjectInterface() {
    if (mpScene != nullptr)
        mpScene->RemoveRenderObject(this);
}

void RenderObjectInterface::SetRenderLayer(std::int32_t layer) {
    if (layer == mRenderLayer)
        return;
    if (mpScene == nullptr) {
        mRenderLayer = layer;
        return;
    }
    mpScene->RemoveRenderObject(this);
    mRenderLayer = layer;
    mpScene->AddRenderObject(this);
}

void RenderObjectInterface::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<RenderObjectInterface> b(description);
    b.TypedEntries(&kRenderObjectEntries);
    b.Member<&RenderObjectInterface::mpScene, Ptr<PtrBase>>("mpScene");
    b.Member<&RenderObjectInterface::mpAgent, Ptr<PtrBase>>("mpAgent");
    b.Member<&RenderObjectInterface::mRenderLayer, int>("mRenderLayer");
}
