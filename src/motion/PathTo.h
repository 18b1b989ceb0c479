#pragma once

#include "containers/Ptr.h"
#include "core/math/Vector3.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "resources/Handle.h"

class Agent;
class PropertySet;

// The walking settings of one agent (module "path_to"), object data of the agent's node under
// the empty name. Its fields follow the agent's keys through key callbacks; the path mover reads
// them when a walk starts and writes "Distance Traveled" back when a walk is dropped. Main thread
// only.
class PathTo {
public:
    static constexpr const char* kModuleFileName = "module_path_to.prop";
    static constexpr const char* kKeyEnablePathing = "Enable Pathing";
    static constexpr const char* kKeyDistanceTraveled = "Distance Traveled";
    static constexpr const char* kKeyMaxPathLength = "Max Path Length";
    static constexpr const char* kKeyWalkRadius = "Walk Radius";
    static constexpr const char* kKeyUseDirection = "Use Direction";
    // In the module file only; no field follows it.
    static constexpr const char* kKeyScriptEnforced = "Enable Path To (script-enforced)";

    PathTo() = default;
    // The fields; the copy binds no keys.
    PathTo(const PathTo& other);
    PathTo& operator=(const PathTo&) = delete;
    // Removes the key callbacks it owns.
    ~PathTo();

    static void RegisterMetaClass(MetaClassDescription* description);

    // Writes "Properties\\Modules\\module_path_to.prop" below the game data with the six keys
    // at their defaults; false, with a console line, when it cannot be written.
    static bool WriteModuleProperties();
    static void SetModuleDefaults(PropertySet& set);
    // The module's attach step: a record bound to the agent when its set inherits moduleFile.
    static void AttachToAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile);
    // The record on the agent's node, never made here; null without one.
    static PathTo* FromAgent(Agent* agent);

    // Binds the five keys of the agent (the old agent's callbacks go) and loads their values.
    void SetAgent(const Ptr<Agent>& agent);

    // Key callbacks.
    void SetEnablePathing(bool value) { mEnablePathing = value; }
    void SetDistanceTraveled(float value) { mDistanceTraveled = value; }
    void SetMaxPathLength(float value) { mMaxPathLength = value; }
    void SetRadius(float value) { mRadius = value; }
    void SetUseDir(const Vector3& value) { mUseDir = value; }

    Ptr<Agent> mpAgent;
    bool mEnablePathing = false;
    float mDistanceTraveled = 0.0f;
    float mMaxPathLength = 0.0f;
    float mRadius = 0.0f;
    Vector3 mUseDir;
};
META_TYPE_NAME(PathTo, "class PathTo");
