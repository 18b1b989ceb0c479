#include "services/SaveGame.h"

#include "app/GameEngine.h"
#include "app/HardwareExit.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassBuilder.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"
#include "resources/ObjCacheMgr.h"

#include <vector>

namespace {

String& PendingLoadName() {
    static String name;
    return name;
}

} // namespace

void SaveGame::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<SaveGame> b(description);
    b.Extension("save");
    b.Member<&SaveGame::mLuaDoFile>("mLuaDoFile");
    b.Member<&SaveGame::mAgentInfo>("mAgentInfo");
    b.Member<&SaveGame::mRuntimePropNames>("mRuntimePropNames");
    b.Member<&SaveGame::mAdditionalPropNames>("mAdditionalPropNames");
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

bool SaveGame::IsValidSaveName(const String& name, String* why) {
    const char* reason = nullptr;
    if (name.empty())
        reason = "the name is empty";
    else if (name.size() > kMaxSaveNameLength)
        reason = "the name is too long";
    else if (name.Contains("..") || name.HasPathSeparator() || name.Contains(":"))
        reason = "the name is not a plain file name";
    else {
        for (const char c : name) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                reason = "the name holds a control character";
                break;
            }
        }
    }
    if (reason != nullptr && why != nullptr)
        *why = reason;
    return reason == nullptr;
}

void SaveGame::SetPendingLoad(const String& name) {
    PendingLoadName() = name;
}

const String& SaveGame::GetPendingLoad() {
    return PendingLoadName();
}

SaveGame& SaveGame::GetLoadedRecord() {
    static SaveGame record;
    return record;
}

void SaveGame::SetSystemExitsEnabled(bool enabled) {
    for (GameEngine::HardwareExit* exit : {GameEngine::GetHardwareExit(), GameEngine::GetPowerExit(),
                                           GameEngine::GetChannelExit(), GameEngine::GetManualExit()}) {
        if (exit != nullptr)
            exit->Enable(enabled);
    }
}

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
    PendingLoadName().clear();
    GetLoadedRecord() = SaveGame();
}
