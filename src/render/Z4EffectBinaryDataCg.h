#pragma once

#include "containers/DCArray.h"
#include "containers/SArray.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "render/BinaryBuffer.h"
#include "render/Z4EffectBinaryData.h"
#include "render/Z4RenderStateBlock.h"
#include "render/Z4VertexDeclaration.h"

#include <cstdint>

// A compiled effect as techniques of passes, each pass holding its two programs, their
// parameter and constant tables and its render state. The kinds for a platform derive from it;
// like its base, the registry gives no object for this type itself. Every record here is
// stored through the default member walk in the order its members are registered.
//
// Copies are deep: every buffer and array of a copy is its own.
class Z4EffectBinaryDataCg : public Z4EffectBinaryData {
public:
    // Where a program reads one effect parameter.
    struct ParameterLocation {
        static void RegisterMetaClass(MetaClassDescription* description);
        std::int32_t mParameter = 0;
        std::int32_t mLocation = 0;
    };

    // A constant register a program gets before it runs.
    struct ConstAssignment {
        static void RegisterMetaClass(MetaClassDescription* description);
        std::int32_t mLocation = 0;
        SArray<float, 4> mValue;
    };

    // A new pass has empty programs and tables, no vertex streams, and the default render state
    // as both its state block and its state mask.
    struct Pass {
        static void RegisterMetaClass(MetaClassDescription* description);
        BinaryBuffer mVertexProgram;
        BinaryBuffer mFragmentProgram;
        Z4VertexDeclaration mVertexDecl;
        DCArray<ParameterLocation> mVertexParameters;
        DCArray<ParameterLocation> mFragmentParameters;
        DCArray<ConstAssignment> mVertexConstants;
        DCArray<ConstAssignment> mFragmentConstants;
        Z4RenderStateBlock mStateBlock;
        Z4RenderStateBlock mStateMask;
    };

    struct Technique {
        static void RegisterMetaClass(MetaClassDescription* description);
        std::int32_t mTechnique = 0;
        DCArray<Pass> mPasses;
    };

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }

    static void RegisterMetaClass(MetaClassDescription* description);

    DCArray<Technique> mTechniques;

protected:
    explicit Z4EffectBinaryDataCg(std::int32_t platform) : Z4EffectBinaryData(platform) {}
    Z4EffectBinaryDataCg(const Z4EffectBinaryDataCg&) = default;
    Z4EffectBinaryDataCg& operator=(const Z4EffectBinaryDataCg&) = default;
};
META_TYPE_NAME(Z4EffectBinaryDataCg, "class Z4EffectBinaryDataCg");
META_TYPE_NAME(Z4EffectBinaryDataCg::ParameterLocation, "struct Z4EffectBinaryDataCg::ParameterLocation");
META_TYPE_NAME(Z4EffectBinaryDataCg::ConstAssignment, "struct Z4EffectBinaryDataCg::ConstAssignment");
META_TYPE_NAME(Z4EffectBinaryDataCg::Pass, "struct Z4EffectBinaryDataCg::Pass");
META_TYPE_NAME(Z4EffectBinaryDataCg::Technique, "struct Z4EffectBinaryDataCg::Technique");
