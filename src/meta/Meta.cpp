#include "meta/Meta.h"

#include "core/Console.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaComparison.h"
#include "meta/MetaConversion.h"
#include "meta/MetaSerialize.h"
#include "meta/TypedObjectCollection.h"

#include <cstring>

namespace Meta {

namespace {

char* MemberAddress(void* object, const MetaMemberDescription* member) {
    return object != nullptr ? static_cast<char*>(object) + member->mOffset : nullptr;
}

} // namespace

MetaOpResult WalkMembers(void* object, MetaClassDescription* description, MetaMemberDescription*, MetaOperationId id,
                         MetaOperation fallback, void* userData) {
    MetaOpResult result = eMetaOp_Succeed;
    if (description == nullptr)
        return result;
    for (MetaMemberDescription* m = description->mpFirstMember; m != nullptr; m = m->mpNextMember) {
        MetaClassDescription* type = m->GetMemberType();
        MetaOperation function = type != nullptr ? type->FindOperation(id) : nullptr;
        if (function == nullptr)
            function = fallback;
        if (function != nullptr && function(MemberAddress(object, m), type, m, userData) == eMetaOp_Fail)
            result = eMetaOp_Fail;
    }
    return result;
}

MetaOpResult MetaOperation_NotHandled(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return eMetaOp_NotHandled;
}

MetaOpResult MetaOperation_Failed(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return eMetaOp_Fail;
}

MetaOpResult MetaOperation_Succeed(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

MetaOpResult MetaOperation_Equivalence(void* object, MetaClassDescription* description, MetaMemberDescription*,
                                       void* userData) {
    auto* equivalence = static_cast<Equivalence*>(userData);
    if (equivalence == nullptr)
        return eMetaOp_Fail;
    if (object == nullptr || equivalence->mpOther == nullptr || description == nullptr)
        equivalence->mbEqual = object == equivalence->mpOther;
    else
        equivalence->mbEqual = std::memcmp(object, equivalence->mpOther, description->mClassSize) == 0;
    return eMetaOp_Fail;
}

MetaOpResult MetaOperation_GetObjectNameDefault(void*, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    if (userData != nullptr)
        *static_cast<String*>(userData) = "Z4 Object";
    return eMetaOp_Fail;
}

MetaOpResult MetaOperation_ObjectState(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                       void* userData) {
    auto* state = static_cast<ObjectState*>(userData);
    if (state == nullptr)
        return eMetaOp_Fail;
    if (description == nullptr || (description->mFlags & kMetaClassNoObjectState) != 0 ||
        (member != nullptr && (member->mFlags & kMetaMemberNoObjectState) != 0))
        return eMetaOp_Succeed;
    if (state->mbVerbose)
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "State\n");

    MetaOpResult result = eMetaOp_Succeed;
    for (MetaMemberDescription* m = description->mpFirstMember; m != nullptr; m = m->mpNextMember) {
        MetaClassDescription* type = m->GetMemberType();
        if (type == nullptr || (type->mFlags & kMetaClassNoObjectState) != 0 ||
            (m->mFlags & kMetaMemberNoObjectState) != 0)
            continue;
        MetaOperation function = type->FindOperation(eMetaOpObjectState);
        if (function == nullptr)
            function = &MetaOperation_ObjectState;
        if (function(MemberAddress(object, m), type, m, userData) == eMetaOp_Fail)
            result = eMetaOp_Fail;
    }

    if (state->mbVerbose) {
        String where = description->GetTypeName();
        if (member != nullptr && member->mpName != nullptr)
            where = where + ":" + member->mpName;
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "State after - %s - %d\n", where.c_str(),
                   static_cast<std::int32_t>(state->mCRC));
    }
    return result;
}

MetaOpResult MetaOperation_CollectTyped(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                        void* userData) {
    auto* request = static_cast<CollectTyped*>(userData);
    if (request == nullptr || request->mpCollection == nullptr)
        return eMetaOp_Fail;
    if (description == nullptr)
        return eMetaOp_Succeed;
    if (description == request->mpWanted)
        return request->mpCollection->Add(object) ? eMetaOp_Succeed : eMetaOp_Fail;
    if ((request->mFlags & kCollectDerivedTypes) != 0 && description->IsA(request->mpWanted)) {
        void* base = description->CastToBaseClass(object, request->mpWanted);
        return request->mpCollection->Add(base) ? eMetaOp_Succeed : eMetaOp_Fail;
    }
    return WalkMembers(object, description, member, eMetaOpCollectTyped, &MetaOperation_CollectTyped, userData);
}

MetaOpResult MetaOperation_VisitDefault(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                        void* userData) {
    return WalkMembers(object, description, member, eMetaOpVisit, &MetaOperation_VisitDefault, userData);
}

MetaOperation GetDefaultOperation(MetaOperationId id) {
    switch (id) {
    case eMetaOpAddToCache:
    case eMetaOpLoadDependencies:
    case eMetaOpScriptLock:
    case eMetaOpScriptUnlock:
    case eMetaOpSetObjectName:
    case eMetaOpUnlock:
    case eMetaOpLock:
        return &MetaOperation_NotHandled;
    case eMetaOpPlay:
    case eMetaOpCreateAnimMixer:
    case eMetaOpFromString:
    case eMetaOpToString:
        return &MetaOperation_Failed;
    case eMetaOpEquivalence:
        return &MetaOperation_Equivalence;
    case eMetaOpObjectState:
        return &MetaOperation_ObjectState;
    case eMetaOpGetObjectName:
        return &MetaOperation_GetObjectNameDefault;
    case eMetaOpCollectTyped:
        return &MetaOperation_CollectTyped;
    case eMetaOpVisit:
        return &MetaOperation_VisitDefault;
    case eMetaOpSerializedVersionInfo:
        return &MetaOperation_BuildVersionInfo;
    case eMetaOpConvertFrom:
        return &MetaOperation_ConvertFrom;
    case eMetaOpComparison:
        return &DefaultComparisonMetaOp;
    case eMetaOpArithmetic:
        return &DefaultArithmeticMetaOp;
    case eMetaOpSerialize:
        return &MetaOperation_Serialize;
    case eMetaOpLoad:
        return &MetaOperation_LoadDefault;
    default:
        return nullptr;
    }
}

MetaOpResult PerformOperation(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                              MetaOperationId id, void* userData) {
    MetaOperation function = description != nullptr ? description->FindOperation(id) : nullptr;
    if (function == nullptr)
        function = GetDefaultOperation(id);
    if (function == nullptr)
        return eMetaOp_NotHandled;
    return function(object, description, member, userData);
}

} // namespace Meta
