#pragma once

#include "core/math/BoundingBox.h"
#include "core/math/Sphere.h"
#include "core/math/Transform.h"

// Overlap and containment of volumes placed by transforms: each volume is given in its own
// frame, followed by the transform that places it. Boxes so become oriented boxes.

// rA + rB > distance between the placed centres (touching spheres do not intersect).
bool SpheresIntersect(const Sphere& a, const Transform& ta, const Sphere& b, const Transform& tb);
// rA - rB > distance between the placed centres.
bool SphereContainsSphere(const Sphere& a, const Transform& ta, const Sphere& b, const Transform& tb);
// The sphere's centre, in the box's frame, lies in the box grown by the radius (bounds
// included); a coarse test that accepts spheres near the box's corners.
bool BoxIntersectsSphere(const BoundingBox& box, const Transform& tBox, const Sphere& s, const Transform& tS);
// The sphere's centre, in the box's frame, lies in the box shrunk by the radius.
bool BoxContainsSphere(const BoundingBox& box, const Transform& tBox, const Sphere& s, const Transform& tS);
// All eight corners of the box lie strictly closer than the radius to the sphere's centre.
bool SphereContainsBox(const Sphere& s, const Transform& tS, const BoundingBox& box, const Transform& tBox);
// Separating-axis test of the two placed boxes; touching counts as intersecting.
bool OrientedBoxesIntersect(const BoundingBox& a, const Transform& ta, const BoundingBox& b, const Transform& tb);
// Whether b lies inside a (bounds included). b's two corners are taken into a's frame and the
// box they span is tested, which is exact only for relative rotations in steps of 90 degrees.
bool OrientedBoxContains(const BoundingBox& a, const Transform& ta, const BoundingBox& b, const Transform& tb);
