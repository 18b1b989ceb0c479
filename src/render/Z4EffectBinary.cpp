#include "render/Z4EffectBinary.h"

#include "core/Console.h"
#include "meta/MetaClassBuilder.h"
#include "resources/HandleObjectInfo.h"

const Z4EffectBinaryDataCg* Z4EffectBinary::GetEffectData(std::int32_t platform) const {
    for (int i = 0; i < mEffectData.GetSize(); ++i) {
        if (mEffectData[i].mPlatform == platform)
            return &mEffectData[i];
    }
    return nullptr;
}

std::int32_t Z4EffectBinary::GetPassCount() const {
    const Z4EffectBinaryDataCg* data = GetEffectData(kThisPlatform);
    if (data == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Shader %d does not support this platform.\n", mEffectType);
        return 0;
    }
    if (data->mTechniques.GetSize() == 0)
        return 0;
    return data->mTechniques[0].mPasses.GetSize();
}

std::uint64_t Z4EffectBinary::GetProgramBytes() const {
    std::uint64_t bytes = 0;
    for (int d = 0; d < mEffectData.GetSize(); ++d) {
        const DCArray<Z4EffectBinaryDataCg::Technique>& techniques = mEffectData[d].mTechniques;
        for (int t = 0; t < techniques.GetSize(); ++t) {
            const DCArray<Z4EffectBinaryDataCg::Pass>& passes = techniques[t].mPasses;
            for (int p = 0; p < passes.GetSize(); ++p) {
                if (passes[p].mVertexProgram.mpData != nullptr)
                    bytes += static_cast<std::uint64_t>(passes[p].mVertexProgram.mDataSize);
                if (passes[p].mFragmentProgram.mpData != nullptr)
                    bytes += static_cast<std::uint64_t>(passes[p].mFragmentProgram.mDataSize);
            }
        }
    }
    return bytes;
}

void Z4EffectBinary::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Z4EffectBinary> b(description);
    b.Flags(kMetaClassSetOnly200000).Extension("z4fxb");
    b.Operation<eMetaOpAddToCache>(&MetaOperation_AddToCache);
    b.Member<&Z4EffectBinary::mEffectType>("mEffectType");
    b.Member<&Z4EffectBinary::mEffectData>("mEffectData");
}

MetaOpResult Z4EffectBinary::MetaOperation_AddToCache(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                      void* userData) {
    auto* effect = static_cast<Z4EffectBinary*>(object);
    auto* record = static_cast<HandleObjectInfo*>(userData);
    if (effect == nullptr || record == nullptr)
        return eMetaOp_Fail;
    record->SetHeapSize(kCacheHeapBytes + effect->GetProgramBytes());
    record->SetVramSize(static_cast<std::uint64_t>(effect->GetSize()));
    return eMetaOp_Succeed;
}
