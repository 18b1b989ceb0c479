#pragma once

// What the walk_boxes fuzz target and its seed writer share: walk boxes holding one of every
// record a file may hold, for the class table.
#include "motion/WalkBoxes.h"
#include "testsupport/WalkBoxShapes.h"

namespace WalkBoxesFuzz {

inline WalkBoxes FullWalkBoxes() {
    WalkBoxes boxes = WalkBoxShapes::Grid(1, 1, 1.0f);
    boxes.mName = "full.wbox";
    boxes.AddTri(Vector3(2, 0, 0), Vector3(2, 0, 1), Vector3(3, 0, 0), false);
    boxes.mQuads.AppendElement(WalkBoxes::Quad());
    boxes.mQuads[0].mVerts[1] = 1;
    boxes.mQuads[0].mVerts[2] = 2;
    boxes.mQuads[0].mVerts[3] = 3;
    return boxes;
}

} // namespace WalkBoxesFuzz
