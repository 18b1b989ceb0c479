#include "PropertyTestTypes.h"

#include "meta/MetaStream.h"

namespace {

MetaOpResult SerializeProbe(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* stream = static_cast<MetaStream*>(userData);
    auto* value = static_cast<ProbeValue*>(object);
    if (stream->IsWrite()) {
        stream->WriteData(&value->mValue, 4);
        return eMetaOp_Succeed;
    }
    stream->ReadData(&value->mValue, 4);
    if (ProbeValue::sProbe)
        ProbeValue::sProbe();
    return eMetaOp_Succeed;
}

} // namespace

void ProbeValue::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<ProbeValue> b(description);
    b.Operation<eMetaOpSerialize>(&SerializeProbe);
}
