#pragma once

#include "containers/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"

#include <cstddef>

class Agent;

// The rollover module's record: marks an agent the game cursor reacts to and keeps the cursor
// property set to use while the cursor is over it ("Rollover Cursor Props"), holding one lock on
// that set. From the engine heap, on the agent's node under the empty Symbol.
//
// The static part is the rollover tracking of the game cursor: the agent the cursor is over
// (held weakly: an agent that dies while rolled over reads as none and is never rolled off) and
// the script callbacks. Cursor property changes go to the game cursor through SceneHooks. Main
// thread only.
class Rollover {
public:
    static constexpr const char* kModuleFile = "module_rollover.prop";
    static constexpr const char* kCursorPropsKey = "Rollover Cursor Props";
    static constexpr const char* kMeshKey = "Rollover Mesh";
    static constexpr const char* kTextKey = "Rollover Text";
    static constexpr const char* kTextColorKey = "Rollover Text Color";
    static constexpr const char* kTextBackgroundColorKey = "Rollover Text Background Color";

    Rollover() = default;
    // The agent and the handle; the copy takes its own lock and binds no callback.
    Rollover(const Rollover& other);
    Rollover& operator=(const Rollover&) = delete;
    // Removes its key callbacks and drops its lock.
    ~Rollover();

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;
    static void* operator new(std::size_t, void* memory) noexcept { return memory; }
    static void operator delete(void*, void*) noexcept {}

    static void RegisterMetaClass(MetaClassDescription* description);

    // The module's attach step: a record bound to the agent when it inherits the module file.
    static void AttachToAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile);
    // The module file's keys this library can name, with their defaults ("Rollover Mesh", a
    // mesh handle, belongs to the mesh library's writer).
    static void AddModuleKeys(PropertySet& file);

    // Binds "Rollover Cursor Props" (its current value taken at once) and loads that set ahead
    // of the first rollover.
    void SetAgent(const Ptr<Agent>& agent);
    // Moves the lock from the old set to the new one.
    void SetCursorProps(const Handle<PropertySet>& props);

    // Rollover tracking -----------------------------------------------------------------------
    // The script functions called with the agent's table on roll-on and roll-off; an empty name
    // switches the callback off and lets the cursor properties change instead.
    static void SetRolledOnCallback(const char* name);
    static void SetRolledOffCallback(const char* name);
    // The agent under the cursor this frame (null: none): a new one rolls the old one off and
    // itself on; the same one changes nothing.
    static void TrackRollover(Agent* picked);
    // The game window's pick for the cursor at (x, y): nothing while the window is not active,
    // else the game-selectable agent under the mouse (TrackRollover of it).
    static void TrackRolloverAt(bool active, int x, int y);
    static void RollOffCurrentAgent();
    // Only an agent with a Rollover record reacts and is remembered.
    static void RollOnAgent(Agent* agent);
    // The rolled-over agent, or null (none, or it died).
    static Agent* GetRolledOverAgent();
    // Forgets the rolled-over agent without rolling it off (shut-down).
    static void ReleaseRolloverState();

    Ptr<Agent> mpAgent;
    Handle<PropertySet> mhCursorProps;
};
META_TYPE_NAME(Rollover, "class Rollover");
