#pragma once

#include "core/math/Color.h"
#include "meta/MetaClassRegistration.h"
#include "meta/MetaName.h"

// Name and builder of Color: flags kMetaClassNoSizeBlock | kMetaClassSetOnly4, float members "r" "g" "b" "a", stored
// through the default member walk (16 bytes, no size blocks). Operations: text "r,g,b,a" (23) and back (10, read as the
// maths types read their text: "1,0.5" gives (1, 0.5, 0.5, 0.5)), exact equivalence (9).
META_TYPE_NAME(Color, "class Color");

template <> struct MetaClassRegistration<Color> { static void RegisterMetaClass(MetaClassDescription* description); };
