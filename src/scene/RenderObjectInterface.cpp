#include "scene/RenderObjectInterface.h"

#include "scene/Scene.h"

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
