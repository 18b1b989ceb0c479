#pragma once

// Walk boxes built in code, as their files hold them: vertices and quads (corners in the order
// (a, b, c, d) whose triangles (a, b, c) and (d, c, b) face +Y), the tables not yet built.
#include "motion/WalkBoxes.h"

namespace WalkBoxShapes {

// A grid of columns x rows square cells of the given size on the plane y = height, starting
// at origin and running along +X and +Z; vertex (i, j) is column i, row j.
inline WalkBoxes Grid(int columns, int rows, float size, const Vector3& origin = Vector3(), float height = 0.0f) {
    WalkBoxes boxes;
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= columns; ++i) {
            WalkBoxes::Vert* vert = boxes.mVerts.AddNewElement();
            vert->mPos =
                Vector3(origin.x + static_cast<float>(i) * size, height, origin.z + static_cast<float>(j) * size);
        }
    }
    auto at = [columns](int i, int j) { return j * (columns + 1) + i; };
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            WalkBoxes::Quad* quad = boxes.mQuads.AddNewElement();
            quad->mVerts[0] = at(i, j);
            quad->mVerts[1] = at(i, j + 1);
            quad->mVerts[2] = at(i + 1, j);
            quad->mVerts[3] = at(i + 1, j + 1);
        }
    }
    return boxes;
}

} // namespace WalkBoxShapes
