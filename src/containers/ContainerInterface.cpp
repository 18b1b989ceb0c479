#include "containers/ContainerInterface.h"

#include "containers/ElementOperation.h"
#include "core/Crc.h"
#include "core/memory/EngineHeap.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaConversion.h"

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

MetaOpResult ContainerInterface::MetaOperation_FromString(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                          void*) {
    auto* container = static_cast<ContainerInterface*>(object);
    if (container != nullptr && !container->IsKeyed())
        container->ClearElements();
    return eMetaOp_Succeed;
}

MetaOpResult ContainerInterface::MetaOperation_ToString(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

namespace {

// A key or value of the source as the target takes it: the source's own object when the two
// types are the same, else a fresh object of the target's type converted from it (owned: the
// caller deletes it through the type).
struct ConvertedPart {
    const void* mpObject = nullptr;
    void* mpOwned = nullptr;
    MetaClassDescription* mpOwnedType = nullptr;

    ConvertedPart(MetaClassDescription* targetType, void* source, MetaClassDescription* sourceType) {
        if (targetType == sourceType) {
            mpObject = source;
            return;
        }
        if (targetType == nullptr)
            return;
        mpOwned = targetType->New();
        mpOwnedType = targetType;
        mpObject = mpOwned;
        // An unkeyed source has no key to convert from: the fresh key stays as it was made.
        if (mpOwned == nullptr || source == nullptr || sourceType == nullptr)
            return;
        Meta::ConvertFrom from{source, sourceType};
        Meta::PerformOperation(mpOwned, targetType, nullptr, eMetaOpConvertFrom, &from);
    }
    ~ConvertedPart() {
        if (mpOwned != nullptr)
            mpOwnedType->Delete(mpOwned);
    }
    ConvertedPart(const ConvertedPart&) = delete;
    ConvertedPart& operator=(const ConvertedPart&) = delete;
};

} // namespace

MetaOpResult ContainerInterface::ConvertContainer(void* target, MetaClassDescription* targetDescription, void* source,
                                                  MetaClassDescription* sourceDescription) {
    if (target == nullptr || targetDescription == nullptr || source == nullptr || sourceDescription == nullptr)
        return eMetaOp_NotHandled;
    MetaClassDescription* interface = ::GetMetaClassDescription<ContainerInterface>();
    auto* from = static_cast<ContainerInterface*>(sourceDescription->CastToBaseClass(source, interface));
    auto* to = static_cast<ContainerInterface*>(targetDescription->CastToBaseClass(target, interface));
    if (from == nullptr || to == nullptr)
        return eMetaOp_NotHandled;
    // Adding an array's elements to itself one by one would never reach its end.
    if (from == to)
        return eMetaOp_Succeed;
    for (int i = 0; i < from->GetNumberOfElements(); ++i) {
        const ConvertedPart key(to->GetContainerKeyClassDescription(), from->GetKey(i),
                                from->GetContainerKeyClassDescription());
        const ConvertedPart value(to->GetContainerDataClassDescription(), from->GetElement(i),
                                  from->GetContainerDataClassDescription());
        to->AddElement(i, key.mpObject, value.mpObject, to->GetContainerDataClassDescription());
    }
    return eMetaOp_Succeed;
}
