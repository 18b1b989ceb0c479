#include "render/ToolProps.h"

#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "propertyset/PropertySet.h"

void ToolProps::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<ToolProps> b(description);
    b.Flags(kMetaClassNoSizeCheck | kMetaClassNoSizeBlock);
    b.Member<&ToolProps::mbHasProps>("mbHasProps");
    b.Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
}

MetaOpResult ToolProps::MetaOperation_Serialize(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                void* userData) {
    auto* props = static_cast<ToolProps*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (props == nullptr || stream == nullptr)
        return eMetaOp_Fail;

    if (stream->IsWrite()) {
        props->mbHasProps = false;
        const char none = '0';
        stream->WriteData(&none, 1);
        return eMetaOp_Succeed;
    }

    std::uint8_t marker = 0;
    const bool read = stream->Serialize(marker);
    props->mbHasProps = marker == '1';
    if (!read)
        return eMetaOp_Fail;
    if (!props->mbHasProps)
        return eMetaOp_Succeed;
    PropertySet skipped;
    return Meta::PerformSerialize(&skipped, GetMetaClassDescription<PropertySet>(), nullptr, *stream) == eMetaOp_Fail
               ? eMetaOp_Fail
               : eMetaOp_Succeed;
}
