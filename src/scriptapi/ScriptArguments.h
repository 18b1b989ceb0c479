#pragma once

#include "containers/Ptr.h"
#include "resources/Handle.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"

#include <cstddef>

class Agent;
class PlaybackController;
class Scene;

// The agent and scene arguments of script functions: conversions that need the scene library,
// which the script runtime does not link. They read like ScriptArgs (no Lua error, no
// metamethod, nothing allocated in the state). Main thread only.
namespace ScriptApi {

// An agent's name (a number's text too; case ignored, any scene, nothing reported when there is
// none) or an agent object; a handle object of another type reports the type mismatch;
// anything else gives null.
Ptr<Agent> ToAgent(lua_State* L, int index);
// The agent's record (made and bound when there is none) with that kind (AgentObject).
Ptr<ScriptObject> GetAgentScriptObject(Agent* agent, ScriptObject::Kind kind);
// A scene's name (given the scene extension) or scene handle object, resolved; an agent object
// gives its scene. Null for anything else.
Ptr<Scene> ToScene(lua_State* L, int index);
// A controller's object (nil or no argument gives null silently), or a handle object of a
// controller record (loaded on demand; another type reports the type mismatch). Null for
// anything else, and for the table of a controller that was deleted.
Ptr<PlaybackController> ToController(lua_State* L, int index);
// A resource argument (ScriptManager::ToHandle<T>: a name given T's extension, or a handle
// object); nil or no argument gives the empty handle without a message.
template <class T> Handle<T> ToResource(lua_State* L, int index) {
    if (lua_isnil(L, index) || lua_isnone(L, index))
        return Handle<T>();
    return ScriptManager::ToHandle<T>(L, index);
}
// The resource when it exists (in memory, known to the cache or found on disk) and loads; null
// otherwise. A resource that exists nowhere is not loaded, so the cache writes nothing.
template <class T> T* ToLoadedResource(const Handle<T>& handle) {
    return handle.ObjectExists() ? handle.GetObject() : nullptr;
}
// The controller as an engine object (a fresh table, which does not keep it alive); nil for null.
void PushController(lua_State* L, PlaybackController* controller);

// The longest agent name a script may give (AgentCreate, AgentDuplicate, AgentSetName,
// SceneAddAgent). An agent keeps several copies of its name (its own, its scene record's, its
// runtime set's name and cache record), none of them counted by the script memory limit, so a
// script making agents of long names would grow the engine heap without bound.
constexpr std::size_t kMaxAgentNameLength = 1024;
// Whether a script's agent name is short enough; false, with one located "ScriptError" line
// naming the function and the length (the name itself is not written), when it is longer than
// kMaxAgentNameLength.
bool CheckAgentName(lua_State* L, const char* function, const String& name);

} // namespace ScriptApi
