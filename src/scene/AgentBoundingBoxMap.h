#pragma once

#include "containers/Map.h"
#include "containers/Vector.h"
#include "meta/MetaName.h"
#include "scene/Agent.h"
#include "scene/BoundingBoxType.h"

// The bounding boxes gathered per agent (each render bucket keeps one). Run-time only: it has a
// description but is never stored. Neither the agents nor the boxes are owned: destroying the
// map frees the lists, never what they point at. Agents order by address; an entry is named by
// its agent's text operation (23), empty while Agent has none.
using AgentBoundingBoxMap = Map<Agent*, Vector<BoundingBox*>>;
