// The mesh object's animated textures and vertices, and its per-vertex alpha buffer.
#include "mesh/RenderObject_Mesh.h"

#include "animation/Z4VertexBufferSample.h"
#include "core/Console.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "scene/Agent.h"
#include "scene/Node.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace {

using PositionSample = Z4VertexBufferSample<Z4PositionSampleData, Z4HeapAllocator>;
using NormalSample = Z4VertexBufferSample<Z4NormalSampleData, Z4HeapAllocator>;
using Instance = RenderObject_Mesh::TextureInstance;

// The mixer slot of a texture code, or -1.
int TextureSlotOf(int code) {
    static constexpr int kSlots[] = {
        Instance::eMixerMoveU,   Instance::eMixerMoveV,   Instance::eMixerScaleU,     Instance::eMixerScaleV,
        Instance::eMixerRotate,  Instance::eMixerTexture, Instance::eMixerVisibility, Instance::eMixerExtra1U,
        Instance::eMixerExtra1V, Instance::eMixerExtra2U, Instance::eMixerExtra2V,
    };
    const int index = code - RenderObject_Mesh::kCodeMoveU;
    return index >= 0 && index < static_cast<int>(std::size(kSlots)) ? kSlots[index] : -1;
}

// Whether a slot's mixer can blend values of that type: the blend reads the mixer's output as
// the slot's own type, so any other type would be read as the wrong object.
bool SlotTakesType(int slot, MetaClassDescription* type) {
    if (type == nullptr)
        return false;
    if (slot == Instance::eMixerTexture)
        return type == GetMetaClassDescription<String>() || type == GetMetaClassDescription<Handle<Z4Texture>>();
    if (slot == Instance::eMixerVisibility)
        return type == GetMetaClassDescription<bool>();
    return type == GetMetaClassDescription<float>();
}

// Files the value in the mixer of the slot, made for the value's type when the slot is empty.
bool AddToMixer(Ptr<AnimationMixerBase>& slot, Ptr<PlaybackController>& controller,
                AnimationValueInterfaceBase* value) {
    MetaClassDescription* type = value->GetValueType();
    if (slot.Get() == nullptr) {
        MixerRequest request;
        Meta::PerformOperation(nullptr, type, nullptr, eMetaOpCreateAnimMixer, &request);
        if (request.mpMixer == nullptr)
            return false;
        slot = request.mpMixer;
    } else if (slot->GetValueType() != type) {
        return false;
    }
    slot->AddValue(controller.Get(), value, 1.0f, -FLT_MAX, FLT_MAX);
    return true;
}

void LogUnloadableMesh(const char* function, const Handle<D3DMesh>& mesh) {
    ConsoleLog(ConsoleLevel::kMessage, nullptr,
               "%s: Attempting to animate mesh \"%s\", but the mesh could not be loaded.\n", function,
               mesh.GetObjectName().c_str());
}

void ApplyFloat(AnimationMixerBase* mixer, float& field) {
    if (mixer == nullptr)
        return;
    ComputedValue<float> result = MixerRules<float>::Initial();
    mixer->ComputeValue(&result, 0.0f, 1.0f);
    field = field + (result.mValue - field) * result.mContribution + result.mAdditiveValue;
}

// The texture name the mixer gives at a contribution of at least one half, else the current one.
String MixedTextureName(AnimationMixerBase* mixer, const String& current) {
    if (mixer->GetValueType() == GetMetaClassDescription<String>()) {
        ComputedValue<String> result = MixerRules<String>::Initial();
        mixer->ComputeValue(&result, 0.0f, 1.0f);
        return result.mContribution >= 0.5f ? result.mValue : current;
    }
    ComputedValue<HandleBase> result = MixerRules<HandleBase>::Initial();
    mixer->ComputeValue(&result, 0.0f, 1.0f);
    return result.mContribution >= 0.5f ? result.mValue.GetObjectName() : current;
}

// The mixer's samples for one vertex animation, held to its vertex count; the contribution.
template <class S> float EvaluateVertexMixer(AnimationMixerBase* mixer, std::int32_t count, ComputedValue<S>& out) {
    out = MixerRules<S>::Initial();
    mixer->ComputeValue(&out, 0.0f, 1.0f);
    if (Z4VertexSampleDataBase* block = out.mValue.mpData.Get(); block != nullptr && block->mNumVerts > count) {
        if ((block = Z4VertexSampleDataBase::MakeUnique(out.mValue.mpData)) != nullptr)
            block->Resize(count);
    }
    return out.mContribution;
}

// Blends one vertex animation's mixed samples into the accumulator (a copy of the rest samples
// once started) at its start index, by the mixer's contribution; whether it did. An animation
// whose range lies outside the rest samples is left out.
template <class S>
bool BlendVertexAnimation(AnimationMixerBase* mixer, const D3DMesh::VertexAnimation& animation,
                          const Z4VertexSampleDataBase* rest, Ptr<Z4VertexSampleDataBase>& accumulator, bool started) {
    const std::int32_t start = animation.mStartIndex;
    const std::int32_t length = animation.mNumVertices;
    if (mixer == nullptr || rest == nullptr || start < 0 || length < 0 || start > rest->mNumVerts - length)
        return false;
    ComputedValue<S> samples;
    const float w = EvaluateVertexMixer(mixer, length, samples);
    if (!(w > 1e-6f) || samples.mValue.mpData.Get() == nullptr)
        return false;
    if (!started && !Z4VertexSampleDataBase::CopySamples(accumulator, *rest))
        return false;
    Z4VertexSampleDataBase* target = Z4VertexSampleDataBase::MakeUnique(accumulator);
    if (target == nullptr)
        return false;
    target->Lerp(*samples.mValue.mpData, w, start);
    if (samples.mAdditiveValue.mpData.Get() != nullptr)
        target->Add(*samples.mAdditiveValue.mpData, start);
    return true;
}

// The buffer holds packed Vector3s; samples of another element size give theirs one by one.
void CopyIntoBuffer(const Z4VertexSampleDataBase& samples, Z4VertexBuffer* buffer) {
    if (buffer == nullptr || samples.mpData == nullptr || !samples.HoldsVectors())
        return;
    buffer->Lock(false);
    constexpr std::size_t kVector = sizeof(float) * 3;
    const std::size_t count = std::min(static_cast<std::size_t>(samples.mNumVerts), buffer->GetByteSize() / kVector);
    if (samples.mVertSize == static_cast<std::int32_t>(kVector)) {
        if (count != 0)
            std::memcpy(buffer->GetData(), samples.mpData, count * kVector);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            const Vector3 sample = samples.GetVector(static_cast<std::int32_t>(i));
            const float components[3] = {sample.x, sample.y, sample.z};
            std::memcpy(buffer->GetData() + i * kVector, components, kVector);
        }
    }
    buffer->Unlock();
}

} // namespace

RenderObject_Mesh* RenderObject_Mesh::FindOnAgent(Agent* agent) {
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    return node != nullptr ? node->GetObjData<RenderObject_Mesh>(Symbol(), false) : nullptr;
}

void RenderObject_Mesh::DeleteMixers() {
    for (DCArray<TextureInstance>* instances : {&mTextureInstances, &mLightMapTextureInstances}) {
        for (TextureInstance& instance : *instances) {
            for (Ptr<AnimationMixerBase>& mixer : instance.mpMixers) {
                delete mixer.Get();
                mixer = nullptr;
            }
        }
    }
    for (VertexAnimationInstance& instance : mVertexAnimationInstances) {
        delete instance.mpPositionMixer.Get();
        instance.mpPositionMixer = nullptr;
        delete instance.mpNormalMixer.Get();
        instance.mpNormalMixer = nullptr;
    }
}

bool RenderObject_Mesh::AddAnimatedValue(Ptr<PlaybackController>& controller, AnimationValueInterfaceBase* value,
                                         Route route) {
    if (route == eRouteMeshTexture)
        return AddAnimatedTextureValue(controller, value);
    if (route == eRouteMeshVertex)
        return AddAnimatedVertexValue(controller, value);
    return false;
}

bool RenderObject_Mesh::AddAnimatedTextureValue(Ptr<PlaybackController>& controller,
                                                AnimationValueInterfaceBase* value) {
    if (value == nullptr || controller.Get() == nullptr || value->mName == Symbol())
        return false;
    if (GetLoadableMesh() == nullptr) {
        LogUnloadableMesh("RenderObject_Mesh::AddAnimatedTextureValue", mhD3DMesh);
        return false;
    }
    TextureInstance* instance = FindTextureInstance(value->mName);
    const int slot = TextureSlotOf(value->GetTargetKind());
    if (instance == nullptr || slot < 0 || !SlotTakesType(slot, value->GetValueType()))
        return false;
    return AddToMixer(instance->mpMixers[slot], controller, value);
}

bool RenderObject_Mesh::AddAnimatedVertexValue(Ptr<PlaybackController>& controller,
                                               AnimationValueInterfaceBase* value) {
    if (value == nullptr || controller.Get() == nullptr)
        return false;
    const D3DMesh* mesh = GetLoadableMesh();
    if (mesh == nullptr) {
        LogUnloadableMesh("RenderObject_Mesh::AddAnimatedVertexValue", mhD3DMesh);
        return false;
    }
    int index = -1;
    for (int i = 0; i < mesh->mVertexAnimations.GetSize() && i < mVertexAnimationInstances.GetSize(); ++i) {
        if (mesh->mVertexAnimations[i].mName == value->mName) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return false;
    VertexAnimationInstance& instance = mVertexAnimationInstances[index];
    const int code = value->GetTargetKind();
    MetaClassDescription* type = value->GetValueType();
    if (code == kCodeVertexPositions && type == GetMetaClassDescription<PositionSample>())
        return AddToMixer(instance.mpPositionMixer, controller, value);
    if (code == kCodeVertexNormals && type == GetMetaClassDescription<NormalSample>())
        return AddToMixer(instance.mpNormalMixer, controller, value);
    return false;
}

void RenderObject_Mesh::RemoveAnimatedValues(PlaybackController* controller) {
    for (DCArray<TextureInstance>* instances : {&mTextureInstances, &mLightMapTextureInstances}) {
        for (TextureInstance& instance : *instances) {
            for (Ptr<AnimationMixerBase>& mixer : instance.mpMixers) {
                if (mixer.Get() != nullptr)
                    mixer->RemoveValues(controller);
            }
        }
    }
    for (VertexAnimationInstance& instance : mVertexAnimationInstances) {
        if (instance.mpPositionMixer.Get() != nullptr)
            instance.mpPositionMixer->RemoveValues(controller);
        if (instance.mpNormalMixer.Get() != nullptr)
            instance.mpNormalMixer->RemoveValues(controller);
    }
}

void RenderObject_Mesh::ApplyAnimatedTextureValues() {
    for (TextureInstance& instance : mTextureInstances) {
        ApplyFloat(instance.mpMixers[TextureInstance::eMixerMoveU].Get(), instance.mMoveU);
        ApplyFloat(instance.mpMixers[TextureInstance::eMixerMoveV].Get(), instance.mMoveV);
        ApplyFloat(instance.mpMixers[TextureInstance::eMixerScaleU].Get(), instance.mScaleU);
        ApplyFloat(instance.mpMixers[TextureInstance::eMixerScaleV].Get(), instance.mScaleV);
        ApplyFloat(instance.mpMixers[TextureInstance::eMixerExtra1U].Get(), instance.mUVExtra1.x);
        ApplyFloat(instance.mpMixers[TextureInstance::eMixerExtra1V].Get(), instance.mUVExtra1.y);
        ApplyFloat(instance.mpMixers[TextureInstance::eMixerExtra2U].Get(), instance.mUVExtra2.x);
        ApplyFloat(instance.mpMixers[TextureInstance::eMixerExtra2V].Get(), instance.mUVExtra2.y);
        ApplyFloat(instance.mpMixers[TextureInstance::eMixerRotate].Get(), instance.mRotate);

        if (AnimationMixerBase* texture = instance.mpMixers[TextureInstance::eMixerTexture].Get()) {
            const String current = instance.mhTexture.GetObjectName();
            const String name = MixedTextureName(texture, current);
            if (!name.empty() && !name.EqualsNoCase(current)) {
                Handle<Z4Texture> handle = MeshNamedTexture(name);
                if (MeshResourceLoadable(handle))
                    instance.mhTexture = handle;
            }
        }
        if (AnimationMixerBase* visibility = instance.mpMixers[TextureInstance::eMixerVisibility].Get()) {
            ComputedValue<bool> result = MixerRules<bool>::Initial();
            visibility->ComputeValue(&result, 0.0f, 1.0f);
            if (result.mContribution >= 0.5f && result.mValue == instance.mbHidden)
                instance.mbHidden = !result.mValue;
        }
    }
}

void RenderObject_Mesh::ApplyVertexAnimation() {
    mbAnimatedPositionsValid = false;
    mbAnimatedNormalsValid = false;
    D3DMesh* mesh = GetLoadableMesh();
    if (mesh == nullptr || mVertexAnimationInstances.IsEmpty())
        return;

    // The accumulators are this object's own heap blocks, reused from frame to frame.
    Z4VertexSampleDataBase* restPositions = mesh->mpAnimatedVertexRestPositions.Get();
    Z4VertexSampleDataBase* restNormals = mesh->mpAnimatedVertexRestNormals.Get();

    const int count = std::min(mesh->mVertexAnimations.GetSize(), mVertexAnimationInstances.GetSize());
    for (int i = 0; i < count; ++i) {
        const D3DMesh::VertexAnimation& animation = mesh->mVertexAnimations[i];
        VertexAnimationInstance& instance = mVertexAnimationInstances[i];
        if (BlendVertexAnimation<PositionSample>(instance.mpPositionMixer.Get(), animation, restPositions,
                                                 mPositionAccumulator, mbAnimatedPositionsValid))
            mbAnimatedPositionsValid = true;
        if (BlendVertexAnimation<NormalSample>(instance.mpNormalMixer.Get(), animation, restNormals, mNormalAccumulator,
                                               mbAnimatedNormalsValid))
            mbAnimatedNormalsValid = true;
    }
    if (mbAnimatedPositionsValid)
        CopyIntoBuffer(*mPositionAccumulator, mpAnimatedPositions);
    if (mbAnimatedNormalsValid)
        CopyIntoBuffer(*mNormalAccumulator, mpAnimatedNormals);
}

// Per-vertex alpha ---------------------------------------------------------------------------------

void RenderObject_Mesh::CreateAlphaBuffer() {
    D3DMesh* mesh = GetLoadableMesh();
    if (mesh == nullptr)
        return;
    DeleteOwnedBuffers(true, false);
    mpAlphaBuffer = new Z4VertexBuffer();
    // A new buffer starts fully opaque, as the mesh's own alpha stream does.
    if (!D3DMesh::MakeAlphaStream(*mpAlphaBuffer, mesh->GetNumVerts()))
        DeleteOwnedBuffers(true, false);
}

float RenderObject_Mesh::GetAverageAlpha() {
    if (mpAlphaBuffer != nullptr) {
        const std::int32_t count = D3DMesh::HeldVertices(*mpAlphaBuffer, sizeof(float));
        return count > 0 ? D3DMesh::SumAlpha(*mpAlphaBuffer) / static_cast<float>(count) : 0.0f;
    }
    D3DMesh* mesh = GetLoadableMesh();
    return mesh != nullptr ? mesh->GetAverageVertexAlpha() : 0.0f;
}

void RenderObject_Mesh::AdjustAlpha(const Vector3& centre, float radius, float strength) {
    D3DMesh* mesh = GetLoadableMesh();
    if (mesh == nullptr)
        return;
    if (mpAlphaBuffer == nullptr) {
        mesh->PaintVertexAlpha(centre, radius, strength);
        return;
    }
    if (mesh->mpPositionBuffer)
        D3DMesh::PaintAlpha(*mesh->mpPositionBuffer, *mpAlphaBuffer, centre, radius, strength);
}
