#pragma once

#include "containers/Ptr.h"
#include "core/LinkedList.h"
#include "core/math/BoundingBox.h"
#include "core/math/Vector3.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"
#include "scene/BoundingBoxType.h"

#include <cstddef>
#include <cstdint>

class Agent;

// The selectable module's record: a selection box in the agent's own frame, which the mouse
// picks and triggers use as the agent's volume.
//
// Every record is on AllSelectables, the game-selectable ones in front: a new record goes to
// the head, one that turns game-selectable moves to the head, one that stops being so to the
// tail. Records come from the pool "Selectable" and live on the agent's node until the agent
// goes. Main thread only.
class Selectable : public ListNode<Selectable, 0> {
public:
    static constexpr const char* kExtentsMinKey = "Extents Min";
    static constexpr const char* kExtentsMaxKey = "Extents Max";
    static constexpr const char* kGameSelectableKey = "Game Selectable";
    // Not read by the runtime; the module file carries it.
    static constexpr const char* kSelectionColorKey = "Selection Color";

    // A game-selectable record with an empty box and no agent, at the head of the list.
    Selectable();
    // The members, without the agent's callbacks; the copy joins the list by its own flag.
    Selectable(const Selectable& other);
    Selectable& operator=(const Selectable&) = delete;
    // Removes the callbacks it owns, leaves the list and every trigger's inside list.
    ~Selectable();

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;
    static void* operator new(std::size_t, void* memory) noexcept { return memory; }
    static void operator delete(void*, void*) noexcept {}

    // The module's attach step: a record bound to the agent and attached to its node when the
    // agent inherits the module file.
    static void AttachToAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile);
    // The module file's four keys at their defaults.
    static void AddModuleKeys(PropertySet& file);

    // Binds "Extents Min", "Extents Max" and "Game Selectable" of the agent's runtime set to
    // the record (the current values are taken at once), then makes the box at least 0.001
    // deep on each axis.
    void SetAgent(const Ptr<Agent>& agent);
    void SetExtentsMin(Vector3 min) { mBoundingBox.mMin = min; }
    void SetExtentsMax(Vector3 max) { mBoundingBox.mMax = max; }
    void SetGameSelectable(bool selectable);

    // The record under the window pixel (x, y): along each record's scene camera view ray, a
    // scene of higher "Scene Render Priority" wins, then the nearest hit. Records of hidden
    // agents or scenes, of scenes without camera or with input off, and the camera's own agent
    // are skipped. gameSelectableOnly: only records with "Game Selectable". Null: no hit.
    static Selectable* FindAtScreenPos(int x, int y, bool gameSelectableOnly);
    // Whether the view ray of the agent's scene camera through (x, y) hits this box; nothing is
    // excluded but a scene without camera.
    bool HitTest(int x, int y);
    // The hit of the segment from to end, both in the box's frame, as a parameter (0 at from, 1
    // at end). False when from lies inside the box (bounds included) or the segment misses.
    static bool SegmentHitsBox(const BoundingBox& box, const Vector3& from, const Vector3& end, float* parameter);

    static LinkedList<Selectable, 0>& AllSelectables();

    static void RegisterMetaClass(MetaClassDescription* description);

    BoundingBox mBoundingBox;
    Ptr<Agent> mpAgent;
    std::int32_t mSelectionOrder = 0;
    bool mbGameSelectable = true;
};
META_TYPE_NAME(Selectable, "class Selectable");
