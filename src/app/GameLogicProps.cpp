#include "app/GameLogicProps.h"

#include "app/GameEngine.h"
#include "core/Symbol.h"
#include "resources/HandleObjectInfo.h"

namespace {

constexpr const char* kRuntimeName = "runtime_game_logic.prop";
constexpr const char* kDefaultKey = "Default Game Logic Properties";

// Never destroyed, only emptied by the shut-down: a process that ends without it (exit from
// anywhere) must not release the record after the pool holding it is gone.
Handle<PropertySet>& gGameLogicProps = *new Handle<PropertySet>();
// Whether the runtime set's record was made persistent here (and is made transient again when
// the handle lets it go).
bool gbHeldHere = false;

void Hold() {
    HandleObjectInfo* record = gGameLogicProps.GetObjectInfo();
    if (record != nullptr && record->IsCacheEntry() && !record->TestFlags(HandleObjectInfo::kFlagPersistent)) {
        record->SetPersistent(true);
        gbHeldHere = true;
    }
}

void LetGo() {
    if (HandleObjectInfo* record = gGameLogicProps.GetObjectInfo(); record != nullptr && gbHeldHere)
        record->SetPersistent(false);
    gbHeldHere = false;
}

} // namespace

Handle<PropertySet>* GetGameLogicProps() {
    return &gGameLogicProps;
}

void InitGameLogicProps() {
    LetGo();
    gGameLogicProps = FindOrCreatePropertySet(kRuntimeName);
    // Runtime keys exist only in memory: a cache sweep must not drop them.
    Hold();
    String defaultName;
    GetDefaultGameLogicPropsName(defaultName);
    Handle<PropertySet> source;
    if (!defaultName.empty())
        source.SetObject(defaultName);
    SetGameLogicSource(source);
}

void GetDefaultGameLogicPropsName(String& name) {
    PropertySet* prefs = GameEngine::GetLoadedPrefs();
    if (prefs == nullptr)
        return;
    const Symbol key(kDefaultKey);
    if (!prefs->ExistKey(key, true))
        prefs->SetKeyValue<String>(key, String(), true);
    prefs->GetKeyValue<String>(key, name, true);
}

void SetGameLogicSource(Handle<PropertySet> source) {
    PropertySet* set = gGameLogicProps.GetObject();
    if (set != nullptr && (source.EqualTo(gGameLogicProps) || set->IsParent(source, true)))
        return;
    ClearGameLogicProps();
    if (set != nullptr && !source.IsEmpty() && source.GetObject() != nullptr)
        set->AddParent(source, false);
}

void ClearGameLogicProps() {
    if (PropertySet* set = gGameLogicProps.GetObject()) {
        set->ClearParents();
        set->ClearKeys(true);
    }
}

void SetGameLogicAgentProps(const Handle<PropertySet>& agentProps) {
    if (agentProps.IsEmpty())
        return;
    LetGo();
    gGameLogicProps = agentProps;
}

void SetGameLogicChangedCallback(const char* /*name*/) {}

void ReleaseGameLogicProps() {
    LetGo();
    gGameLogicProps.Clear();
}
