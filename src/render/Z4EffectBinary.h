#pragma once

#include "containers/DCArray.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "render/Z4EffectBinaryDataHlsl_D3D.h"
#include "render/Z4RenderResource.h"

#include <cstdint>

// A compiled effect resource ("z4fxb"): the effect's type number, by which the effect manager
// hands out its handle, and its compiled forms, one per platform kind.
//
// Stored form (our own: no effect file of the data is read yet): "mEffectType" (int), then
// "mEffectData", the compiled forms as a DCArray of Direct3D records, by the default walk.
class Z4EffectBinary : public Z4RenderResource {
public:
    // The heap size an effect reports to its cache record besides its program bytes.
    static constexpr std::uint64_t kCacheHeapBytes = 256;

    static constexpr std::int32_t kThisPlatform = 2;

    // The compiled form for the platform kind (2: Direct3D), or null when there is none.
    const Z4EffectBinaryDataCg* GetEffectData(std::int32_t platform) const;
    // The passes of the effect's first technique for this platform (Direct3D, kind 2); 0 when
    // the effect has no data for this platform, with the console line "Shader <type> does not
    // support this platform." (level kMessage, no channel) on every such request.
    std::int32_t GetPassCount() const;
    // Bytes of the vertex and fragment programs of every pass of every compiled form.
    std::uint64_t GetProgramBytes() const;

    static void RegisterMetaClass(MetaClassDescription* description);

    // 0 (user data: the HandleObjectInfo): heap size kCacheHeapBytes plus the program bytes,
    // video memory the bytes the effect's device objects take. 1.
    static MetaOpResult MetaOperation_AddToCache(void* object, MetaClassDescription* description,
                                                 MetaMemberDescription* member, void* userData);

    std::int32_t mEffectType = 0;
    DCArray<Z4EffectBinaryDataHlsl_D3D> mEffectData;
};
META_TYPE_NAME(Z4EffectBinary, "class Z4EffectBinary");
