#include "chore/DependencyLoader.h"

#include "containers/Ptr.h"
#include "core/Console.h"
#include "core/Symbol.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"

#include <set>
#include <string>
#include <vector>

namespace {

MetaClassDescription* ListDescription() {
    return GetMetaClassDescription<DCArray<String>>();
}

// Names whose load is under way, lower-cased; nested loads consult it. Main thread only.
std::set<std::string>& NamesBeingLoaded() {
    static std::set<std::string> sNames;
    return sNames;
}

std::string LowerCase(const String& name) {
    std::string lower(name.c_str(), name.size());
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

} // namespace

namespace DependencyList {

DCArray<String>* Clone(const DCArray<String>* source) {
    if (source == nullptr)
        return nullptr;
    auto* list = static_cast<DCArray<String>*>(ListDescription()->New());
    if (list != nullptr)
        *list = *source;
    return list;
}

void Delete(DCArray<String>*& list) {
    DCArray<String>* held = list;
    list = nullptr;
    ListDescription()->Delete(held);
}

MetaOpResult Serialize(DCArray<String>*& list, MetaStream& stream) {
    MetaClassDescription* listType = ListDescription();
    if (stream.IsWrite()) {
        const char marker = list != nullptr ? '1' : '0';
        stream.WriteData(&marker, 1);
        if (list == nullptr)
            return eMetaOp_Succeed;
        Symbol type = listType->GetTypeSymbol();
        const bool ok =
            Meta::PerformSerialize(&type, GetMetaClassDescription<Symbol>(), nullptr, stream) != eMetaOp_Fail &&
            Meta::PerformSerialize(list, listType, nullptr, stream) != eMetaOp_Fail;
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    }

    Delete(list);
    std::uint8_t marker = 0;
    if (!stream.Serialize(marker))
        return eMetaOp_Fail;
    if (marker != '1')
        return eMetaOp_Succeed;

    Symbol type;
    if (Meta::PerformSerialize(&type, GetMetaClassDescription<Symbol>(), nullptr, stream) == eMetaOp_Fail)
        return eMetaOp_Fail;
    MetaClassDescription* storedType = MetaClassDescription::FindBySymbol(type);
    void* object = storedType != nullptr ? storedType->New() : nullptr;
    if (object == nullptr)
        return eMetaOp_Succeed;
    if (Meta::PerformSerialize(object, storedType, nullptr, stream) == eMetaOp_Fail) {
        storedType->Delete(object);
        return eMetaOp_Fail;
    }
    auto* names = static_cast<DCArray<String>*>(storedType->CastToBaseClass(object, listType));
    if (names == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "MetaStream: \"%s\": a dependency list of type %s is no list of names.\n",
                   stream.GetFullName().c_str(), storedType->GetTypeName().c_str());
        storedType->Delete(object);
        return eMetaOp_Fail;
    }
    if (storedType == listType) {
        list = names;
    } else {
        // Only lists made through the list's own description are held, so one Delete frees any.
        list = Clone(names);
        storedType->Delete(object);
    }
    LoadAll(list);
    return eMetaOp_Succeed;
}

void LoadAll(const DCArray<String>* list) {
    ObjCacheMgr* cache = ObjCacheMgr::Get();
    if (list == nullptr || cache == nullptr)
        return;
    // The loads below may reach code that changes the list; walk a copy.
    std::vector<String> names(list->begin(), list->end());
    std::set<std::string>& loading = NamesBeingLoaded();
    for (const String& name : names) {
        const std::string key = LowerCase(name);
        if (!loading.insert(key).second)
            continue;
        {
            MetaClassDescription* type = MetaClassDescription::FindByExtension(name.Extension().c_str());
            const Ptr<HandleObjectInfo> record(cache->FindOrAddObjectInfo(name, type));
            if (record)
                record->Load(String());
        }
        loading.erase(key);
    }
}

} // namespace DependencyList
