#pragma once

#include "core/math/Sphere.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaClassRegistration.h"
#include "meta/MetaName.h"

// The stored form of Sphere: "mCenter" (Vector3) then "mRadius" (float).
META_TYPE_NAME(Sphere, "class Sphere");
template <> struct MetaClassRegistration<Sphere> { static void RegisterMetaClass(MetaClassDescription* description); };
