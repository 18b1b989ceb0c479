#pragma once

#include "containers/DCArray.h"
#include "containers/Map.h"
#include "core/String.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"

#include <cstdint>
#include <map>

class DialogInstance;

// What the classic dialog manager keeps besides its queue of runs: the behaviour switches
// scripts turn on, the id of the instance that is creating a chore right now, the run-time set
// "runtime_dialog_logic.prop" in which every element keeps its state, the state keys to check
// for emptiness, the agent remap of exchange chores and the script function called when an
// exchange plays again. It also files the running instances by id, so element instances find
// theirs; the manager's queue files and unfiles them.
//
// One object for the life of the process (Get). Main thread only: nothing here locks.
class DialogManagerState {
public:
    static constexpr const char* kRuntimePropsName = "runtime_dialog_logic.prop";

    // Behaviour switches: each is set by one script function and never cleared.
    static constexpr std::uint32_t kBCEnterItemBehavior = 0x1;     // a branch enters by its first enter item
    static constexpr std::uint32_t kBCItemExecuteBehavior = 0x2;   // an item starts before its visibility test
    static constexpr std::uint32_t kBGChoreBehaviorVersion2 = 0x4; // every element pushes its background chore
    // An exchange without lines may give the item's display text.
    static constexpr std::uint32_t kAllowDispTextForEmptyExchangesBehavior = 0x8;

    static DialogManagerState& Get();

    void SetBehaviorFlags(std::uint32_t bits) { mBehaviorFlags |= bits; }
    bool TestBehaviorFlag(std::uint32_t bit) const { return (mBehaviorFlags & bit) != 0; }
    std::uint32_t GetBehaviorFlags() const { return mBehaviorFlags; }
    // Clears every switch, for tests: the game itself never clears them.
    void ResetBehaviorFlags() { mBehaviorFlags = 0; }

    // -1 outside a chore creation. Playback controllers made while it is set carry the id as
    // their "dialog_instance" object data (through the language hook).
    int GetPublishingInstanceID() const { return mPublishingInstanceID; }
    void SetPublishingInstanceID(int id) { mPublishingInstanceID = id; }

    // Finds or makes the run-time set and marks its cache record persistent. False when there is
    // no object cache to hold it.
    bool Initialize();
    // The run-time set (made, empty and persistent, when the cache lacks it); empty without an
    // object cache.
    Handle<PropertySet> GetRuntimeProps();
    // Every key, parent link and key callback of the run-time set goes.
    void ClearRuntimeState();

    void QueueStateKeyCheck(const String& key) { mStateKeysToCheck.AppendElement(key); }
    // Removes from the run-time set each queued key whose state set has no keys left (removed
    // keys do not count), then empties the queue.
    void ProcessStateKeyChecks();
    int GetQueuedStateKeyCount() const { return mStateKeysToCheck.GetSize(); }

    // A copy of remap (an empty map for null); nothing when given this object's own map.
    void SetChoreAgentRemap(const Map<String, String>* remap);
    const Map<String, String>& GetChoreAgentRemap() const { return mChoreAgentRemap; }

    void SetExchangeRepeatedCallback(const String& functionName) { mExchangeRepeatedCallback = functionName; }
    const String& GetExchangeRepeatedCallback() const { return mExchangeRepeatedCallback; }
    // Runs the script command "<callback>(<exchangeUID>)" when a callback is named; its results
    // are ignored.
    void OnExchangeRepeated(std::uint32_t exchangeUID);

    // The instances element instances may find by id. The manager's queue files an instance
    // when it is queued or runs and unfiles it before it deletes it.
    void FileInstance(int id, DialogInstance* instance);
    void UnfileInstance(int id);
    // Null for -1 and for ids not filed.
    DialogInstance* GetDialogInstance(int id) const;

    // What a manager reset clears here: the chore agent remap and every filed instance (not
    // deleted: the manager owns them). Switches, callback name and the run-time set survive.
    void Reset();

private:
    DialogManagerState() = default;

    DCArray<String> mStateKeysToCheck;
    std::uint32_t mBehaviorFlags = 0;
    int mPublishingInstanceID = -1;
    Map<String, String> mChoreAgentRemap;
    String mExchangeRepeatedCallback;
    std::map<int, DialogInstance*> mFiledInstances;
};

// Runs an element's enter or exit script (a text of script commands) through the script
// manager at once; nothing for an empty text. Results are ignored.
void RunDialogElementScript(const String& script);

// Sets the publishing id for its life and puts -1 back at its end.
class DialogPublishingScope {
public:
    explicit DialogPublishingScope(int id) { DialogManagerState::Get().SetPublishingInstanceID(id); }
    ~DialogPublishingScope() { DialogManagerState::Get().SetPublishingInstanceID(-1); }
    DialogPublishingScope(const DialogPublishingScope&) = delete;
    DialogPublishingScope& operator=(const DialogPublishingScope&) = delete;
};
