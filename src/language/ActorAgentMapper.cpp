#include "language/ActorAgentMapper.h"

#include "app/GameEngine.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "core/Symbol.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

ActorAgentMapper::ActorAgentMapper() {
    mActorAgentMap.mPropertyFlags.Set(kEmbeddedSetFlag);
}

ActorAgentMapper::ActorAgentMapper(const ActorAgentMapper& other) : ActorAgentMapper() {
    *this = other;
}

ActorAgentMapper& ActorAgentMapper::operator=(const ActorAgentMapper& other) {
    if (this == &other)
        return *this;
    mActorAgentMap.ClearParents();
    mActorAgentMap.ClearKeys(false);
    // Own keys stay own keys: an actor is mapped only by a key of the map itself.
    mActorAgentMap.ImportKeyValues(const_cast<PropertySet*>(&other.mActorAgentMap), false, true, Handle<PropertySet>());
    mActionActors = other.mActionActors;
    return *this;
}

void ActorAgentMapper::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<ActorAgentMapper> b(description);
    b.Extension("aam");
    b.Member<&ActorAgentMapper::mActorAgentMap>("mActorAgentMap");
    b.Member<&ActorAgentMapper::mActionActors>("mActionActors");
    // The map keeps no name of its own: naming it succeeds and changes nothing.
    b.Operation<eMetaOpReserved4>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpReserved16>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpSetObjectName>(&Meta::MetaOperation_Succeed);
}

Handle<ActorAgentMapper> ActorAgentMapper::GetGameActorAgentMap() {
    PropertySet* prefs = GameEngine::GetLoadedPrefs();
    if (prefs == nullptr)
        return Handle<ActorAgentMapper>();
    String name;
    if (!prefs->GetKeyValue(Symbol(kGameMapPrefKey), name, true)) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "warning: actor agent map not specified in prefs\n");
        return Handle<ActorAgentMapper>();
    }
    return Handle<ActorAgentMapper>(name);
}

namespace {

// The game map, loaded on demand; null, with the warning, when it cannot be opened.
ActorAgentMapper* OpenGameActorAgentMap(Handle<ActorAgentMapper>& handle) {
    handle = ActorAgentMapper::GetGameActorAgentMap();
    // A map that exists nowhere is not asked of the cache, which would report it.
    ActorAgentMapper* map = handle.ObjectExists() ? handle.GetObject() : nullptr;
    if (map == nullptr)
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "warning: unable to open actor agent map: %s\n",
                   handle.GetObjectName().c_str());
    return map;
}

} // namespace

String ActorAgentMapper::GameActorToAgent(const String& actor) {
    Handle<ActorAgentMapper> handle;
    ActorAgentMapper* map = OpenGameActorAgentMap(handle);
    return map != nullptr ? map->ActorToAgent(actor) : String();
}

bool ActorAgentMapper::GameIsActor(const String& actor) {
    Handle<ActorAgentMapper> handle;
    ActorAgentMapper* map = OpenGameActorAgentMap(handle);
    return map != nullptr && map->HasActor(actor);
}

bool ActorAgentMapper::GameIsActionActor(const String& actor) {
    Handle<ActorAgentMapper> handle;
    ActorAgentMapper* map = OpenGameActorAgentMap(handle);
    return map != nullptr && map->IsActionActor(actor);
}

String ActorAgentMapper::ActorToAgent(const String& actor) {
    const Symbol key(actor);
    if (HasActor(actor)) {
        String agent;
        if (mActorAgentMap.GetKeyValue(key, agent, true))
            return agent;
        return String();
    }
    ConsoleLog(ConsoleLevel::kDetail, nullptr, " warning: unable to find agent for actor: %s\n", actor.c_str());
    return String();
}

bool ActorAgentMapper::HasActor(const String& actor) {
    return mActorAgentMap.ExistKey(Symbol(actor), false);
}

bool ActorAgentMapper::IsActionActor(const String& actor) const {
    for (const String& name : mActionActors) {
        if (name.EqualsNoCase(actor))
            return true;
    }
    return false;
}
