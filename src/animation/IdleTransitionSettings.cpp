#include "animation/IdleTransitionSettings.h"

#include "core/ByteOrder.h"
#include "core/Crc.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"

#include <bit>
#include <cstdint>

namespace {

std::uint32_t AddWord(std::uint32_t crc, std::uint32_t word) {
    std::uint8_t bytes[4];
    StoreLE32(bytes, word);
    return CRC32(crc, bytes, sizeof bytes);
}

} // namespace

void IdleTransitionSettings::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<IdleTransitionSettings> b(description);
    b.Member<&IdleTransitionSettings::mTransitionTime>("mTransitionTime");
    b.Member<&IdleTransitionSettings::mTransitionStyleDummy>("mTransitionStyleDummy");
    b.Operation<eMetaOpReserved4>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpReserved46>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpReserved34>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
    b.Operation<eMetaOpObjectState>(&MetaOperation_ObjectState);
}

MetaOpResult IdleTransitionSettings::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                             MetaMemberDescription* member, void* userData) {
    auto* settings = static_cast<IdleTransitionSettings*>(object);
    if (settings == nullptr)
        return eMetaOp_Fail;
    settings->mTransitionStyleDummy = settings->mTransitionStyle;
    const MetaOpResult result = Meta::MetaOperation_Serialize(object, description, member, userData);
    settings->mTransitionStyle = settings->mTransitionStyleDummy;
    return result;
}

MetaOpResult IdleTransitionSettings::MetaOperation_ObjectState(void* object, MetaClassDescription*,
                                                               MetaMemberDescription*, void* userData) {
    const auto* settings = static_cast<const IdleTransitionSettings*>(object);
    auto* state = static_cast<Meta::ObjectState*>(userData);
    if (settings == nullptr || state == nullptr)
        return eMetaOp_Fail;
    state->mCRC = AddWord(state->mCRC, static_cast<std::uint32_t>(settings->mTransitionStyle));
    state->mCRC = AddWord(state->mCRC, std::bit_cast<std::uint32_t>(settings->mTransitionTime));
    return eMetaOp_Succeed;
}
