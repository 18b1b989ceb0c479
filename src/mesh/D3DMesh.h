#pragma once

#include "containers/DArray.h"
#include "containers/Map.h"
#include "containers/SArray.h"
#include "core/Symbol.h"
#include "meta/Long32.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

#include <cstdint>

// A mesh resource. So far its description, so that handles to meshes (keyed mesh values among
// them) read and write by name, and the records its arrays hold, whose stored forms are the
// default member walk over the members listed below (members flagged kMetaMemberNotSerialized are not stored).
//
// Its operation eMetaOpSerialize refuses: a mesh file is never read as an empty mesh.
class D3DMesh {
public:
    static void RegisterMetaClass(MetaClassDescription* description);
    // 20: fails with a console line, reading or writing.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    // One bone of a palette.
    struct PaletteEntry {
        static void RegisterMetaClass(MetaClassDescription* description);

        Symbol mBoneName;
        std::int32_t mSkeletonIndex = 0;
    };

    struct BoneEntry {
        static void RegisterMetaClass(MetaClassDescription* description);

        Symbol mBoneName;
        ulong32 mSkeletonIndex = 0;
        ulong32 mTextureIndex = 0;
    };

    // A new entry is all zero.
    struct SkinningEntry {
        static void RegisterMetaClass(MetaClassDescription* description);

        ulong32 mNumVerts = 0;
        ulong32 mBoneCount = 0;
        SArray<unsigned short, 3> mBoneIndex;
    };

    struct VertexAnimation {
        static void RegisterMetaClass(MetaClassDescription* description);

        Symbol mName;
        Map<Symbol, float> mResourceGroupMembership;
        std::int32_t mStartIndex = 0;
        std::int32_t mNumVertices = 0;
    };

    struct AnimatedVertexEntry {
        static void RegisterMetaClass(MetaClassDescription* description);

        Symbol mGroupName;
        Symbol mSubGroupName;
        DArray<int> mBufferIndices;
        Map<Symbol, float> mResourceGroupMembership;
        std::int32_t mBufferOffset = 0;
    };
};
META_TYPE_NAME(D3DMesh, "class D3DMesh");
META_TYPE_NAME(D3DMesh::PaletteEntry, "struct D3DMesh::PaletteEntry");
META_TYPE_NAME(D3DMesh::BoneEntry, "struct D3DMesh::BoneEntry");
META_TYPE_NAME(D3DMesh::SkinningEntry, "struct D3DMesh::SkinningEntry");
META_TYPE_NAME(D3DMesh::VertexAnimation, "struct D3DMesh::VertexAnimation");
META_TYPE_NAME(D3DMesh::AnimatedVertexEntry, "struct D3DMesh::AnimatedVertexEntry");
