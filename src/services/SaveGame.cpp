#include "services/SaveGame.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassBuilder.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"
#include "resources/ObjCacheMgr.h"

#include <vector>

void SaveGame::ClearRuntimeProperties(bool unpin) {
    ObjCacheMgr* cache = ObjCacheMgr::Get();
    if (cache == nullptr)
        return;
    MetaClassDescription* setType = GetMetaClassDescription<PropertySet>();
    std::vector<Handle<PropertySet>> collected;
    for (HandleObjectInfo* record = cache->GetFirstCachedObject(); record != ObjCacheMgr::GetNullObjectInfo();
         record = cache->GetNextCachedObject()) {
        if (record->GetTypeDescription() != setType)
            continue;
        const auto* set = static_cast<const PropertySet*>(record->GetObject());
        if (set != nullptr && set->mPropertyFlags.Test(PropertySet::kFlagRuntime))
            collected.emplace_back(record);
    }
    for (Handle<PropertySet>& handle : collected) {
        HandleObjectInfo* record = handle.GetObjectInfo();
        // The cache's own reference and the collected handle: nobody else holds the set.
        const std::int32_t others = record->GetHandleCount() - 1 - (record->is_linked() ? 1 : 0);
        if (others <= 0) {
            record->SetPersistent(false);
            cache->FlushCachedObject(record);
            continue;
        }
        if (auto* set = static_cast<PropertySet*>(record->GetObject()))
            set->ClearKeys(true);
        if (unpin)
            record->SetPersistent(false);
    }
}

void SaveGame::Shutdown() {
    ClearRuntimeProperties(true);
}

void SaveGame::AgentInfo::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<AgentInfo> b(description);
    b.Member<&AgentInfo::mAgentName>("mAgentName");
    b.Member<&AgentInfo::mPosition>("mPosition");
    b.Member<&AgentInfo::mQuaternion>("mQuaternion");
    b.Member<&AgentInfo::mbAttached>("mbAttached");
    b.Member<&AgentInfo::mAttachedToAgent>("mAttachedToAgent");
    b.Member<&AgentInfo::mAttachedToNode>("mAttachedToNode");
}
