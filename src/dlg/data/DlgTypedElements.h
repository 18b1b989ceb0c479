#pragma once

#include "containers/ContainerSerializer.h"
#include "containers/DCArray.h"
#include "containers/Ptr.h"
#include "core/Symbol.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

#include <cstdint>

// Child and condition sets store their elements the same way: the count, then for each element
// its type's Symbol followed by the element in that type's own form.
namespace DlgTypedElements {

// 0 when a part of it did not go through (the stream took less than the bytes, or an element's
// serialiser failed); every element is still written.
template <class Base> MetaOpResult Write(MetaStream& stream, DCArray<Ptr<Base>>& elements) {
    MetaClassDescription* symbolType = ::GetMetaClassDescription<Symbol>();
    bool ok = ContainerSerializer::WriteCount(stream, elements.GetSize());
    for (Ptr<Base>& element : elements) {
        MetaClassDescription* type = element->GetMetaClassDescription();
        Symbol hash = type->GetTypeSymbol();
        ok &= Meta::PerformSerialize(&hash, symbolType, nullptr, stream) != eMetaOp_Fail;
        ok &= Meta::PerformSerialize(element->GetThis(), type, nullptr, stream) != eMetaOp_Fail;
    }
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

// Reads elements of types derived from Base and hands each to add (which takes ownership);
// start runs once the count has been read, before the first element.
// An unknown or abstract stored type fails the stream with one "Dlg System" line naming the
// element ("child 2 of a child set"); a cut-short element is not kept.
template <class Base, class Start, class Add>
MetaOpResult Read(MetaStream& stream, MetaClassDescription* description, MetaClassDescription* elementDescription,
                  const char* elementNoun, const char* setNoun, Start start, Add add) {
    std::int32_t count = 0;
    if (!ContainerSerializer::ReadCount(stream, description, count))
        return eMetaOp_Fail;
    start();
    MetaClassDescription* symbolType = ::GetMetaClassDescription<Symbol>();
    MetaClassDescription* base = ::GetMetaClassDescription<Base>();
    ContainerSerializer reader(stream, description, elementDescription, count);
    for (std::int32_t i = 0; i < count; ++i) {
        if (!reader.BeginElement())
            break;
        Symbol hash;
        if (!reader.EndPart(Meta::PerformSerialize(&hash, symbolType, nullptr, stream)))
            break;
        MetaClassDescription* type = MetaClassDescription::FindBySymbol(hash);
        if (type == nullptr || !type->IsA(base)) {
            stream.FailWithLine(ConsoleChannel::kDlgSystem, "%s: %s %d of a %s has the unknown type %016llx\n",
                                stream.GetFullName().c_str(), elementNoun, static_cast<int>(i), setNoun,
                                static_cast<unsigned long long>(hash.GetCRC()));
            return eMetaOp_Fail;
        }
        void* created = type->New();
        if (created == nullptr) {
            // The abstract base itself cannot be made, so a stored plain base ends the read.
            stream.FailWithLine(ConsoleChannel::kDlgSystem, "%s: %s %d of a %s cannot be created\n",
                                stream.GetFullName().c_str(), elementNoun, static_cast<int>(i), setNoun);
            return eMetaOp_Fail;
        }
        auto* element = static_cast<Base*>(type->CastToBaseClass(created, base));
        if (element == nullptr) {
            type->Delete(created);
            stream.FailWithLine(ConsoleChannel::kDlgSystem, "%s: %s %d of a %s has no usable base\n",
                                stream.GetFullName().c_str(), elementNoun, static_cast<int>(i), setNoun);
            return eMetaOp_Fail;
        }
        if (!reader.EndPart(Meta::PerformSerialize(created, type, nullptr, stream))) {
            delete element;
            break;
        }
        add(element);
        reader.EndElement();
    }
    return reader.GetResult();
}

} // namespace DlgTypedElements
