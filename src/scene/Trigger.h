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
// agents entering and leaving it. So far the record, its list, its keys and the inside lists
// that agent deletion clears; the frame pass and its script calls are not here yet.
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

    // Binds the four trigger keys of the agent's runtime set to the record (the current values
    // are taken at once).
    void SetAgent(const Ptr<Agent>& agent);
    void SetEnteredCallback(String name) { mEnteredCallback = name; }
    void SetExitedCallback(String name) { mExitedCallback = name; }
    void SetTargetName(String name) { mTargetName = name; }
    void SetEnabled(bool enabled) { mbEnabled = enabled; }

    // Takes the agent's selectable record out of every other trigger's inside list, without a
    // callback (agent deletion).
    static void RemoveAgentFromAll(Agent* agent);
    // Every trigger forgets what is inside it, without callbacks.
    static void ClearAllInside();
    // Takes the record out of every inside list (the record is going).
    static void ForgetSelectable(const Selectable* record);

    static LinkedList<Trigger, 0>& AllTriggers();

    // Description "class Trigger": members "mEnteredCallback", "mExitedCallback",
    // "mTargetName", "mbEnabled"; typed entries from the constructors.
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
