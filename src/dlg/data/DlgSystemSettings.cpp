#include "dlg/data/DlgSystemSettings.h"

#include "containers/ContainerSerializer.h"
#include "dlg/data/DlgChild.h"
#include "dlg/data/DlgNode.h"
#include "dlg/data/DlgObjectProps.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/FileSysBase.h"

#include <algorithm>

namespace {
constexpr const char kChoicePresentationModule[] = "module_dlg_choice_presentation.prop";
}

void DlgObjectPropsMap::GroupDefinition::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<GroupDefinition> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<UID::Owner>();
    b.Member<&GroupDefinition::mGroupCat>("mGroupCat");
    b.Member<&GroupDefinition::mVer>("mVer");
    b.Member<&GroupDefinition::mhProps>("mhProps");
    b.Operation<eMetaOpSerialize>(&GroupDefinition::MetaOperation_Serialize);
    b.Operation<eMetaOpReserved4>(&Meta::MetaOperation_Succeed);
}

MetaOpResult DlgObjectPropsMap::GroupDefinition::MetaOperation_Serialize(void* object,
                                                                         MetaClassDescription* description,
                                                                         MetaMemberDescription* member,
                                                                         void* userData) {
    auto* definition = static_cast<GroupDefinition*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (definition == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    const MetaOpResult result = Meta::MetaOperation_Serialize(object, description, member, userData);
    if (stream->IsRead() && definition->mVer == 1) {
        definition->mGroupCat += kVersion1CategoryOffset;
        definition->mVer = kCurrentVersion;
    }
    return result;
}

DlgObjectPropsMap::DlgObjectPropsMap(const DlgObjectPropsMap& other) : UID::Generator(other) {
    *this = other;
}

DlgObjectPropsMap& DlgObjectPropsMap::operator=(const DlgObjectPropsMap& other) {
    if (this == &other)
        return *this;
    Clear();
    for (const Ptr<GroupDefinition>& definition : other.mGroupDefs) {
        auto* copy = new GroupDefinition(*definition);
        if (!mGroupDefs.AppendElement(Ptr<GroupDefinition>(copy)))
            delete copy;
    }
    miNextUniqueID = other.miNextUniqueID;
    return *this;
}

DlgObjectPropsMap::~DlgObjectPropsMap() {
    Clear();
}

void DlgObjectPropsMap::Clear() {
    for (Ptr<GroupDefinition>& definition : mGroupDefs) {
        delete definition.Get();
        definition = nullptr;
    }
    mGroupDefs.ClearElements();
    Reset();
}

DlgObjectPropsMap::GroupDefinition* DlgObjectPropsMap::AddGroupDefinition() {
    auto* definition = new GroupDefinition();
    if (!mGroupDefs.AppendElement(Ptr<GroupDefinition>(definition))) {
        delete definition;
        return nullptr;
    }
    definition->miUniqueID = GetNextUniqueID(true);
    return definition;
}

bool DlgObjectPropsMap::CollectParentProps(int ownCategory, int typeID, Set<Handle<PropertySet>>& out) const {
    bool inserted = false;
    for (const Ptr<GroupDefinition>& definition : mGroupDefs) {
        const int category = definition->mGroupCat;
        if (category == eAllObjects || category == ownCategory || category == typeID) {
            out.insert(definition->mhProps);
            inserted = true;
        }
    }
    return inserted;
}

bool DlgObjectPropsMap::CollectNodeParentProps(const DlgNode& node, Set<Handle<PropertySet>>& out) const {
    return CollectParentProps(eAllNodes, node.GetType(), out);
}

bool DlgObjectPropsMap::CollectChildParentProps(const DlgChild& child, Set<Handle<PropertySet>>& out) const {
    return CollectParentProps(eAllChildren, child.GetType(), out);
}

void DlgObjectPropsMap::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgObjectPropsMap> b(description);
    b.Operation<eMetaOpSerialize>(&DlgObjectPropsMap::MetaOperation_Serialize);
}

MetaOpResult DlgObjectPropsMap::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                        MetaMemberDescription*, void* userData) {
    auto* map = static_cast<DlgObjectPropsMap*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (map == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    MetaClassDescription* definitionType = ::GetMetaClassDescription<GroupDefinition>();
    if (stream->IsWrite()) {
        bool ok = ContainerSerializer::WriteCount(*stream, map->mGroupDefs.GetSize());
        for (Ptr<GroupDefinition>& definition : map->mGroupDefs)
            ok &= Meta::PerformSerialize(definition.Get(), definitionType, nullptr, *stream) != eMetaOp_Fail;
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    }

    map->Clear();
    std::int32_t count = 0;
    if (!ContainerSerializer::ReadCount(*stream, description, count))
        return eMetaOp_Fail;
    ContainerSerializer reader(*stream, description, definitionType, count);
    for (std::int32_t i = 0; i < count; ++i) {
        if (!reader.BeginElement())
            break;
        auto* definition = new GroupDefinition();
        if (!reader.EndPart(Meta::PerformSerialize(definition, definitionType, nullptr, *stream))) {
            delete definition;
            break;
        }
        if (!map->mGroupDefs.AppendElement(Ptr<GroupDefinition>(definition))) {
            delete definition;
            reader.FailNoMemory(i);
            break;
        }
        reader.EndElement();
    }
    // Ids read from the file stay; later ids must not repeat them.
    int largest = 0;
    for (const Ptr<GroupDefinition>& definition : map->mGroupDefs)
        largest = std::max(largest, definition->miUniqueID);
    if (largest >= map->miNextUniqueID && largest < kWrapID)
        map->miNextUniqueID = largest + 1;
    for (Ptr<GroupDefinition>& definition : map->mGroupDefs) {
        if (definition->miUniqueID == UID::Owner::kNoID)
            definition->miUniqueID = map->GetNextUniqueID(true);
    }
    return reader.GetResult();
}

DlgSystemSettings::DlgSystemSettings() {
    Handle<PropertySet> presentation{String(kChoicePresentationModule)};
    if (presentation.GetObject() != nullptr) {
        if (DlgObjectPropsMap::GroupDefinition* definition = mPropsMapUser.AddGroupDefinition()) {
            definition->mGroupCat = DlgObjectPropsMap::eAllChildren;
            definition->mhProps = presentation;
        }
    }
}

DlgObjectPropsMap* DlgSystemSettings::GetPropsMap(int kind) {
    switch (kind) {
    case DlgObjectProps::eUserProps:
        return &mPropsMapUser;
    case DlgObjectProps::eProductionProps:
        return &mPropsMapProduction;
    default:
        return nullptr;
    }
}

void DlgSystemSettings::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgSystemSettings> b(description);
    b.Extension("dss");
    b.Member<&DlgSystemSettings::mPropsMapUser>("mPropsMapUser");
    b.Member<&DlgSystemSettings::mPropsMapProduction>("mPropsMapProduction");
}

Handle<DlgSystemSettings> GetDlgSystemSettings() {
    return Handle<DlgSystemSettings>(String(DlgSystemSettings::kResourceName));
}

DlgSystemSettings* FindDlgSystemSettings() {
    const Handle<DlgSystemSettings> settings = GetDlgSystemSettings();
    if (!settings.IsLoaded()) {
        FileSysBase* fileSystem = FileSysBase::Get();
        if (fileSystem == nullptr || !fileSystem->FileExists(String(DlgSystemSettings::kResourceName)))
            return nullptr;
    }
    return settings.GetObject();
}
