#pragma once

#include "containers/Set.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"

#include <cstdint>

// The actor-to-agent map of dialog data (extension "aam"): one key per actor (the Symbol of the
// actor's name) whose String value is the agent's name, and the names of the action actors.
// The game uses the one named by the main preferences' "Actor to Agent Map".
//
// Stored by the default member walk: "mActorAgentMap", then "mActionActors". Main thread only.
class ActorAgentMapper {
public:
    static constexpr const char* kGameMapPrefKey = "Actor to Agent Map";
    // The set lives inside the map's resource, not in the cache of its own.
    static constexpr std::uint32_t kEmbeddedSetFlag = 0x40;

    ActorAgentMapper();
    // A copy keeps every actor of the source (its own keys, with their values) and the source's
    // parents, and its action actors; the set is a new one with the embedded flag.
    ActorAgentMapper(const ActorAgentMapper& other);
    ActorAgentMapper& operator=(const ActorAgentMapper& other);

    static void RegisterMetaClass(MetaClassDescription* description);

    // The map the main preferences name (parents searched). With the preferences loaded but
    // no such key: "warning: actor agent map not specified in prefs" and the empty handle;
    // without preferences, the empty handle silently.
    static Handle<ActorAgentMapper> GetGameActorAgentMap();
    // Through the game map. A map that cannot be opened writes "warning: unable to open actor
    // agent map: " and its name, and answers the empty text (not the actor's name) or false.
    static String GameActorToAgent(const String& actor);
    static bool GameIsActor(const String& actor);
    static bool GameIsActionActor(const String& actor);

    // The agent of an actor that is one of the map's own keys (a parent's key does not count,
    // its value may come from a parent); otherwise " warning: unable to find agent for actor: "
    // at ConsoleLevel::kDetail and the empty text.
    String ActorToAgent(const String& actor);
    bool HasActor(const String& actor);
    // Case ignored.
    bool IsActionActor(const String& actor) const;

    PropertySet mActorAgentMap;
    Set<String> mActionActors;
};
META_TYPE_NAME(ActorAgentMapper, "class ActorAgentMapper");
