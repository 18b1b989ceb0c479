#include "mesh/D3DMesh.h"

#include "core/Console.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaStream.h"

void D3DMesh::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<D3DMesh> b(description);
    b.Flags(kMetaClassSetOnly200000).Extension("d3dmesh");
    b.Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
}

MetaOpResult D3DMesh::MetaOperation_Serialize(void*, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* stream = static_cast<MetaStream*>(userData);
    if (stream == nullptr)
        return eMetaOp_Fail;
    if (!stream->HasFailed())
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "(\"%s\") Meshes cannot be read or written yet.\n",
                   stream->GetFileName().c_str());
    stream->SetErrorFlags(kMetaStreamErrorFailed);
    return eMetaOp_Fail;
}

void D3DMesh::PaletteEntry::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<PaletteEntry> b(description);
    b.Member<&PaletteEntry::mBoneName>("mBoneName");
    b.Member<&PaletteEntry::mSkeletonIndex, int>("mSkeletonIndex", kMetaMemberNotSerialized);
}

void D3DMesh::BoneEntry::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<BoneEntry> b(description);
    b.Member<&BoneEntry::mBoneName>("mBoneName");
    b.Member<&BoneEntry::mSkeletonIndex>("mSkeletonIndex", kMetaMemberNotSerialized);
    b.Member<&BoneEntry::mTextureIndex>("mTextureIndex");
}

void D3DMesh::SkinningEntry::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<SkinningEntry> b(description);
    b.Member<&SkinningEntry::mNumVerts>("mNumVerts");
    b.Member<&SkinningEntry::mBoneCount>("mBoneCount");
    b.Member<&SkinningEntry::mBoneIndex>("mBoneIndex");
}

void D3DMesh::VertexAnimation::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<VertexAnimation> b(description);
    b.Member<&VertexAnimation::mName>("mName");
    b.Member<&VertexAnimation::mResourceGroupMembership>("mResourceGroupMembership");
    b.Member<&VertexAnimation::mStartIndex, int>("mStartIndex");
    b.Member<&VertexAnimation::mNumVertices, int>("mNumVertices");
}

void D3DMesh::AnimatedVertexEntry::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<AnimatedVertexEntry> b(description);
    b.Member<&AnimatedVertexEntry::mGroupName>("mGroupName");
    b.Member<&AnimatedVertexEntry::mSubGroupName>("mSubGroupName");
    b.Member<&AnimatedVertexEntry::mBufferIndices>("mBufferIndices");
    b.Member<&AnimatedVertexEntry::mResourceGroupMembership>("mResourceGroupMembership");
    b.Member<&AnimatedVertexEntry::mBufferOffset, int>("mBufferOffset");
}
