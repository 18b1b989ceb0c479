#include "mesh/RenderObject_Mesh.h"

#include "app/DefaultPropertyFile.h"
#include "core/Console.h"
#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassBuilder.h"
#include "resources/FileSysBase.h"
#include "resources/HandleLock.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"

namespace {

MemoryPool& RenderObjectMeshPool() {
    return GetClassPool<RenderObject_Mesh, kRenderObjectMeshPool>();
}

// Mesh objects are made only by the attach step: the description makes none and copies none.
void DeleteRenderObjectMesh(void* object) {
    delete static_cast<RenderObject_Mesh*>(object);
}

void DestroyRenderObjectMesh(void* object) {
    if (object != nullptr)
        static_cast<RenderObject_Mesh*>(object)->~RenderObject_Mesh();
}

constexpr MetaTypedEntries kRenderObjectMeshEntries = [] {
    MetaTypedEntries entries;
    entries.mpDelete = &DeleteRenderObjectMesh;
    entries.mpDestroy = &DestroyRenderObjectMesh;
    return entries;
}();

void AppendTextureInstances(const DCArray<String>& names, DCArray<RenderObject_Mesh::TextureInstance>& out) {
    if (out.GetCapacity() < names.GetSize())
        out.Reallocate(names.GetSize());
    for (const String& name : names) {
        RenderObject_Mesh::TextureInstance* instance = out.AddNewElement();
        if (instance == nullptr)
            return;
        instance->mName = name;
        instance->mhTexture = MeshNamedTexture(name);
        instance->mNameSymbol = Symbol(name);
    }
}

} // namespace

// Records ------------------------------------------------------------------------------------------

void RenderObject_Mesh::TextureInstance::RegisterMetaClass(MetaClassDescription* /*description*/) {}
void RenderObject_Mesh::TriangleSetInstance::RegisterMetaClass(MetaClassDescription* /*description*/) {}
void RenderObject_Mesh::VertexAnimationInstance::RegisterMetaClass(MetaClassDescription* /*description*/) {}

// Life ---------------------------------------------------------------------------------------------

void* RenderObject_Mesh::operator new(std::size_t) noexcept {
    return RenderObjectMeshPool().Alloc(sizeof(RenderObject_Mesh), "RenderObject_Mesh");
}

void RenderObject_Mesh::operator delete(void* memory) noexcept {
    if (memory != nullptr)
        RenderObjectMeshPool().Free(memory);
}

RenderObject_Mesh::RenderObject_Mesh(Scene* scene) : RenderObjectInterface(scene) {}

RenderObject_Mesh::~RenderObject_Mesh() {
    DeleteMixers();
    SetMesh(Handle<D3DMesh>());
    ReleaseAgentBindings();
    DeleteOwnedBuffers(true, true);
}

void RenderObject_Mesh::ReleaseAgentBindings() {
    if (Agent* agent = GetAgent()) {
        if (PropertySet* props = agent->GetRuntimeProperties())
            props->RemoveCallbacksForOwner(this);
    }
}

void RenderObject_Mesh::DeleteOwnedBuffers(bool alpha, bool animated) {
    if (alpha) {
        delete mpAlphaBuffer;
        mpAlphaBuffer = nullptr;
    }
    if (animated) {
        delete mpAnimatedPositions;
        mpAnimatedPositions = nullptr;
        delete mpAnimatedNormals;
        mpAnimatedNormals = nullptr;
    }
}

void RenderObject_Mesh::RegisterMetaClass(MetaClassDescription* description) {
    using R = RenderObject_Mesh;
    MetaClassBuilder<R> b(description);
    b.TypedEntries(&kRenderObjectMeshEntries);
    b.BaseClass<RenderObjectInterface>();
    b.Member<&R::mbDraw>("mbDraw");
    b.Member<&R::mbCameraFacing>("mbCameraFacing");
    b.Member<&R::mCamFacingType>("mCamFacingType");
    b.Member<&R::mbZTest>("mbZTest");
    b.Member<&R::mbZWrite>("mbZWrite");
    b.Member<&R::mbZWriteAlpha>("mbZWriteAlpha");
    b.Member<&R::mbZ3DAlpha>("mbZ3DAlpha");
    b.Member<&R::mZFunc>("mZFunc");
    b.Member<&R::mbColorWrite>("mbColorWrite");
    b.Member<&R::mbCulling>("mbCulling");
    b.Member<&R::mbShowNormals>("mbShowNormals");
    b.Member<&R::mbShowTangents>("mbShowTangents");
    b.Member<&R::mbShowBounds>("mbShowBounds");
    b.Member<&R::mObjectScale>("mObjectScale");
    b.Member<&R::mAxisScale>("mAxisScale");
    b.Member<&R::mhD3DMesh>("mhD3DMesh");
    b.Member<&R::mSharedSkeletonAgentName>("mSharedSkeletonAgentName");
    b.Member<&R::mbShareSkeleton>("mbShareSkeleton");
    b.Member<&R::mRenderMeshID>("mRenderMeshID");
    b.Member<&R::mTextureInstances>("mTextureInstances");
    b.Member<&R::mbPreparedToDraw>("mbPreparedToDraw");
    b.Member<&R::mLightMapTextureInstances>("mLightMapTextureInstances");
    b.Member<&R::mbCastShadows>("mbCastShadows");
    b.Member<&R::mbReceiveShadowsNew>("mbReceiveShadowsNew");
    b.Member<&R::mbCast2DShadows>("mbCast2DShadows");
    b.Member<&R::mRecShadowsIntensity>("mRecShadowsIntensity");
    b.Member<&R::mbConstantAlpha>("mbConstantAlpha");
    b.Member<&R::mAlphaStreamValue>("mAlphaStreamValue");
    b.Member<&R::mbForceAsAlpha>("mbForceAsAlpha");
    b.Member<&R::mbHasGlow>("mbHasGlow");
    b.Member<&R::mbHasAlpha>("mbHasAlpha");
}

// The module ---------------------------------------------------------------------------------------

void RenderObject_Mesh::AddModuleKeys(PropertySet& file) {
    file.SetKeyValue(Symbol("D3D Mesh"), Handle<D3DMesh>(), true);
    file.SetKeyValue(Symbol("Camera Facing"), false, true);
    file.SetKeyValue(Symbol("Camera Facing Type"), CameraFacingTypes(), true);
    file.SetKeyValue(Symbol("Render Global Scale"), 1.0f, true);
    file.SetKeyValue(Symbol("Render Axis Scale"), Vector3(1.0f, 1.0f, 1.0f), true);
    file.SetKeyValue(Symbol("Render Layer"), 0, true);
    file.SetKeyValue(Symbol("Render Depth Test"), true, true);
    file.SetKeyValue(Symbol("Render Depth Write"), true, true);
    file.SetKeyValue(Symbol("Render Depth Write Alpha"), false, true);
    file.SetKeyValue(Symbol("Render 3D Alpha"), false, true);
    file.SetKeyValue(Symbol("Render Vertex Shader"), String(), true);
    file.SetKeyValue(Symbol("Render Pixel Shader"), String(), true);
    file.SetKeyValue(Symbol("Render Texture Overrides"), Map<String, String>(), true);
    file.SetKeyValue(Symbol("Render LightMap Overrides"), Map<String, String>(), true);
    file.SetKeyValue(Symbol("Render Lighting Groups"), Map<Symbol, Symbol>(), true);
    file.SetKeyValue(Symbol("Render Constant Alpha"), -1.0f, true);
    file.SetKeyValue(Symbol("Render Color Write"), true, true);
    file.SetKeyValue(Symbol("Render Force As Alpha"), false, true);
    file.SetKeyValue(Symbol("Render Receive Shadows Intensity"), false, true);
    file.SetKeyValue(Symbol("Render Depth Test Function"), ZTestFunction(), true);
    file.SetKeyValue(Symbol("Render Share Skeleton With Agent"), String(), true);
    file.SetKeyValue(Symbol("Render Cull"), true, true);
    file.SetKeyValue(Symbol("Cast Shadow"), false, true);
    file.SetKeyValue(Symbol("Receive Shadows"), true, true);
    file.SetKeyValue(Symbol("Receive Shadow Intensity"), 1.0f, true);
    file.SetKeyValue(Symbol("Fog Override settings"), false, true);
    file.SetKeyValue(Symbol("Fog Mesh Enabled"), false, true);
    file.SetKeyValue(Symbol("Fog Mesh Color"), Color(1.0f, 1.0f, 1.0f, 1.0f), true);
    file.SetKeyValue(Symbol("Fog Mesh Near Plane"), 1.0f, true);
    file.SetKeyValue(Symbol("Fog Mesh Far Plane"), 20.0f, true);
    file.SetKeyValue(Symbol("Cast 2D Shadow"), false, true);
    file.SetKeyValue(Symbol("Render FX Cartoon"), false, true);
}

bool RenderObject_Mesh::WriteModuleProperties() {
    return WriteDefaultPropertyFile(FileSysBase::kRootGameData, "game data folder", String(kModulePropertyFolder),
                                    kModuleFile, [](PropertySet& set) {
                                        AddModuleKeys(set);
                                        set.mPropertyFlags.Set(PropertySet::kFlagLoadedFromFile);
                                    });
}

void RenderObject_Mesh::AttachToAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile) {
    if (!AgentHasModule(agent.Get(), moduleFile))
        return;
    Node* node = agent->GetNode();
    if (node->GetObjData<RenderObject_Mesh>(Symbol(), false) != nullptr)
        return;
    auto* object = new RenderObject_Mesh(agent->GetScene());
    if (object == nullptr)
        return;
    object->SetAgent(agent);
    if (node->AddObjData(object, Symbol()) == nullptr)
        delete object;
}

// The mesh -----------------------------------------------------------------------------------------

D3DMesh* RenderObject_Mesh::GetLoadableMesh() const {
    if (!MeshResourceLoadable(mhD3DMesh))
        return nullptr;
    return mhD3DMesh.GetObject();
}

void RenderObject_Mesh::SetMesh(const Handle<D3DMesh>& mesh) {
    if (mesh.GetObjectInfo() == mhD3DMesh.GetObjectInfo())
        return;

    mLightingGroup = Symbol(kDefaultLightingGroup);
    mbSelfIlluminated = false;
    mbHasLightMap = false;
    mAmbientColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
    mbPreparedToDraw = false;
    mbMaterialDirty = true;
    mhD3DMesh = mesh;
    DeleteOwnedBuffers(true, false);
    mpMesh = nullptr;
    mbHasGlow = false;
    mbHasAlpha = false;

    mTriangleSetInstances.ClearElements();
    D3DMesh* loaded = GetLoadableMesh();
    if (loaded != nullptr) {
        const int count = loaded->mTriangleSets.GetSize();
        Color sum(0.0f, 0.0f, 0.0f, 0.0f);
        for (int i = 0; i < count; ++i) {
            const D3DMesh::TriangleSet& set = loaded->mTriangleSets[i];
            // Every set keeps its instance at the same index: without one, the arrays stop here.
            TriangleSetInstance* instance = mTriangleSetInstances.AddNewElement();
            if (instance == nullptr)
                break;
            instance->mAlphaMode = set.mAlphaMode;
            mbHasGlow = mbHasGlow || set.mGlowIntensity > 0.0f;
            mbHasAlpha = mbHasAlpha || (set.mAlphaMode != D3DMesh::TriangleSet::eBlendNormal &&
                                        set.mAlphaMode != D3DMesh::TriangleSet::eBlendAlphaTest);
            mbSelfIlluminated = mbSelfIlluminated || set.mbSelfIlluminated;
            mbHasLightMap = mbHasLightMap || set.HasLightMap();
            sum = sum + set.mAmbientColor;
        }
        // A mesh without sets has no average: the colour stays opaque black.
        if (mTriangleSetInstances.GetSize() > 0) {
            const float scale = 1.0f / static_cast<float>(mTriangleSetInstances.GetSize());
            mAmbientColor = Color(sum.r * scale, sum.g * scale, sum.b * scale, sum.a * scale);
        }
    }

    DeleteMixers();
    mTextureInstances.ClearElements();
    mVertexAnimationInstances.ClearElements();
    mLightMapTextureInstances.ClearElements();
    if (loaded != nullptr) {
        mBoundingSphere = loaded->GetBoundingSphere();
        mBoundingBox = loaded->mBoundingBox;
        AppendTextureInstances(loaded->mDiffuseTextureNames, mTextureInstances);
        AppendTextureInstances(loaded->mLightmapTextureNames, mLightMapTextureInstances);
        for (int i = 0; i < loaded->mVertexAnimations.GetSize(); ++i) {
            if (mVertexAnimationInstances.AddNewElement() == nullptr)
                break;
        }
    }
    DeleteOwnedBuffers(false, true);
}

RenderObject_Mesh::TextureInstance* RenderObject_Mesh::FindTextureInstance(const Symbol& name) {
    for (TextureInstance& instance : mTextureInstances) {
        if (instance.mNameSymbol == name)
            return &instance;
    }
    return nullptr;
}

void RenderObject_Mesh::CollectLightGroups(Map<Symbol, Symbol>& groups) const {
    for (const TextureInstance& instance : mTextureInstances)
        groups[instance.mNameSymbol] = instance.mLightGroup;
}

bool RenderObject_Mesh::IsCullable() const {
    if (!mbCulling)
        return false;
    const D3DMesh* mesh = GetLoadableMesh();
    return mesh != nullptr && !mesh->mbDeformable;
}

// Preparation --------------------------------------------------------------------------------------

bool RenderObject_Mesh::IsPreparedToDraw() {
    if (!mbPreparedToDraw)
        return false;
    const D3DMesh* mesh = GetLoadableMesh();
    if (mesh != nullptr && mesh->mRenderID != mRenderMeshID)
        mbPreparedToDraw = false;
    return mbPreparedToDraw;
}

void RenderObject_Mesh::PrepareToDraw() {
    if (GetLoadableMesh() == nullptr || IsPreparedToDraw())
        return;
    const HandleLock<D3DMesh> lock(mhD3DMesh);
    D3DMesh* mesh = mhD3DMesh.GetObject();
    if (mesh == nullptr)
        return;
    mpMesh = mesh;

    for (const D3DMesh::TriangleSet& set : mesh->mTriangleSets) {
        const struct {
            const Handle<Z4Texture>* mpHandle;
            const char* mpRole;
        } textures[] = {
            {&set.mhDiffuseMap, "diffuse map"}, {&set.mhDetailMap, "detail map"},
            {&set.mhLightMap, "light map"},     {&set.mhEnvMap, "env map"},
            {&set.mhBumpMap, "bump map"},       {&set.mhSpecularColorMap, "specular color map"},
            {&set.mhAmbientMap, "ambient map"},
        };
        for (const auto& texture : textures) {
            if (texture.mpHandle->IsEmpty())
                continue;
            texture.mpHandle->GetObject();
            if (texture.mpHandle->HasLoadFailed())
                ConsoleLog(ConsoleLevel::kMessage, nullptr, "Mesh: \"%s\" failed to load %s \"%s\".\n",
                           mesh->mName.c_str(), texture.mpRole, texture.mpHandle->GetObjectName().c_str());
        }
    }

    if (mesh->mAnimatedVertexCount > 0) {
        if (mpAnimatedPositions == nullptr) {
            mpAnimatedPositions = new Z4VertexBuffer();
            mpAnimatedPositions->Create(mesh->mAnimatedVertexCount, 12, 1, 1);
            mpAnimatedPositions->SetAttribute(0, 0, 3, 1);
        }
        if (mpAnimatedNormals == nullptr) {
            mpAnimatedNormals = new Z4VertexBuffer();
            mpAnimatedNormals->Create(mesh->mAnimatedVertexCount, 12, 2, 1);
            mpAnimatedNormals->SetAttribute(2, 0, 3, 1);
        }
    }

    mRenderMeshID = mesh->mRenderID;
    mbPreparedToDraw = true;
    if (Agent* agent = GetAgent()) {
        if (PropertySet* props = agent->GetRuntimeProperties())
            props->CallCallbacksForOwner(this);
    }
}
