#pragma once

#include "containers/Ptr.h"
#include "core/LinkedList.h"
#include "core/String.h"
#include "core/memory/StdAllocator.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"

#include <cstddef>
#include <vector>

class Agent;
class Selectable;

// The trigger module's record: the agent's selection box as a volume that notices selectable
// agents entering and leaving it: each advancing frame UpdateAll tests every enabled trigger
// against the selectable agents of its scene (or its one target) and calls the script on every
// change.
//
// Every trigger is on AllTriggers in creation order. Records come from the engine heap and
// live on the agent's node until the agent goes. Main thread only.
class Trigger : public ListNode<Trigger, 0> {
public:
    static constexpr const char* kEnteredCallbackKey = "Trigger Entered Callback";
    static constexpr const char* kExitedCallbackKey = "Trigger Exited Callback";
    static constexpr const char* kTargetNameKey = "Trigger Target Name";
    static constexpr const char* kEnabledKey = "Trigger Enabled";

    // Enabled, empty names, nothing inside, no agent; at the tail of the list.
    Trigger();
    // The members (not the inside list nor the agent's callbacks); the copy joins the list.
    Trigger(const Trigger& other);
    Trigger& operator=(const Trigger&) = delete;
    // Removes the callbacks it owns and leaves the list.
    ~Trigger();

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;
    static void* operator new(std::size_t, void* memory) noexcept { return memory; }
    static void operator delete(void*, void*) noexcept {}

    // The module's attach step: a trigger bound to the agent and attached to its node when the
    // agent inherits the module file.
    static void AttachToAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile);
    // The module file: the selectable module's file as its parent, four of its keys given
    // trigger values, and the four trigger keys at their defaults.
    static void AddModuleKeys(PropertySet& file);

    // Binds the four trigger keys of the agent's runtime set to the record (the current values
    // are taken at once).
    void SetAgent(const Ptr<Agent>& agent);
    void SetEnteredCallback(String name) { mEnteredCallback = name; }
    void SetExitedCallback(String name) { mExitedCallback = name; }
    void SetTargetName(String name) { mTargetName = name; }
    void SetEnabled(bool enabled) { mbEnabled = enabled; }

    // The frame pass. It walks a snapshot of the trigger agents and, per trigger, of the agents
    // it tests, held weakly and looked up again before each test: the script functions it calls
    // may delete agents, triggers or selectables, or make new ones (those wait for the next
    // pass).
    static void UpdateAll();
    // One pair: an entry or exit call when the overlap of the two boxes (each placed by its
    // agent's world transform) changed; a hidden agent only ever leaves. The trigger may be gone
    // when this returns (the script call is its last step).
    void TestSelectable(Selectable* own, Selectable* other);
    // The script call for the other record's agent: the named callback with the trigger agent's
    // table (and the other agent's, without a target name), or, without a name, the function
    // <other>Entered<trigger> or <other>Exited<trigger> with no arguments; only when it exists.
    void FireCallback(Selectable* other, bool entered);

    // Takes the agent's selectable record out of every other trigger's inside list, without a
    // callback (agent deletion).
    static void RemoveAgentFromAll(Agent* agent);
    // Every trigger forgets what is inside it, without callbacks.
    static void ClearAllInside();
    // Takes the record out of every inside list (the record is going).
    static void ForgetSelectable(const Selectable* record);

    static LinkedList<Trigger, 0>& AllTriggers();

    static void RegisterMetaClass(MetaClassDescription* description);

    Ptr<Agent> mpAgent;
    // The selectable records inside, in order of entry.
    std::vector<Selectable*, StdAllocator<Selectable*>> mInside;
    String mEnteredCallback;
    String mExitedCallback;
    String mTargetName;
    bool mbEnabled = true;
};
META_TYPE_NAME(Trigger, "class Trigger");
