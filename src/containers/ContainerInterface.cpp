#include "containers/ContainerInterface.h"

#include "containers/ElementOperation.h"
#include "core/Crc.h"
#include "core/EngineHeap.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

#include <algorithm>
#include <cstdio>
#include <new>

String ContainerInterface::GetElementName(int index) const {
    char text[16];
    std::snprintf(text, sizeof text, "%d", index);
    return String(text);
}

void* ContainerInterface::operator new(std::size_t bytes) {
    void* block = EngineHeap::Alloc(bytes);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void ContainerInterface::operator delete(void* block) noexcept {
    EngineHeap::Free(block);
}

void ContainerInterface::RegisterMetaClass(MetaClassDescription* description) {
    // The interface alone is abstract: New answers null, Construct and CopyConstruct do nothing,
    // Delete and Destroy run the virtual destructor.
    MetaClassBuilder<ContainerInterface> b(description);
    b.Operation<eMetaOpScriptLock>(&MetaOperation_ScriptLock);
    b.Operation<eMetaOpScriptUnlock>(&MetaOperation_ScriptLock);
    b.Operation<eMetaOpCollectTyped>(&MetaOperation_CollectTyped);
    b.Operation<eMetaOpObjectState>(&MetaOperation_ObjectState);
}

MetaOpResult ContainerInterface::MetaOperation_ScriptLock(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

MetaOpResult ContainerInterface::MetaOperation_CollectTyped(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                            void* userData) {
    auto* container = static_cast<ContainerInterface*>(object);
    if (container == nullptr)
        return eMetaOp_Succeed;
    const int count = container->GetNumberOfElements();
    for (int i = 0; i < count; ++i) {
        MetaClassDescription* element = container->GetContainerDataClassDescription();
        void* address = container->GetElement(i);
        if (address == nullptr)
            continue;
        MetaOperation collect =
            ContainerDetail::ElementOperation(element, eMetaOpCollectTyped, &Meta::MetaOperation_CollectTyped);
        collect(address, element, nullptr, userData);
    }
    return eMetaOp_Succeed;
}

MetaOpResult ContainerInterface::MetaOperation_ObjectState(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                           void* userData) {
    auto* container = static_cast<ContainerInterface*>(object);
    auto* state = static_cast<Meta::ObjectState*>(userData);
    if (container == nullptr || state == nullptr)
        return eMetaOp_Succeed;
    MetaClassDescription* element = container->GetContainerDataClassDescription();
    // Four bytes per element, but never past the end of a smaller element.
    const std::size_t bytes = element != nullptr ? std::min<std::size_t>(4, element->mClassSize) : 0;
    for (int i = 0; i < container->GetNumberOfElements(); ++i) {
        const void* address = container->GetElement(i);
        if (address != nullptr && bytes != 0)
            state->mCRC = CRC32(state->mCRC, address, bytes);
    }
    return eMetaOp_Succeed;
}
