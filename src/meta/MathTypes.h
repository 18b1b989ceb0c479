#pragma once

#include "core/math/Polar.h"
#include "core/math/Quaternion.h"
#include "core/math/Rect.h"
#include "core/math/TRange.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassRegistration.h"
#include "meta/MetaName.h"

// Names and builders of the maths value types. Their members are floats in memory order;
// their own operations replace the default member walk:
//   Vector2     flags kMathFlags, "x" "y";            equivalence within 0.001
//   Vector3     flags kMathFlags, "x" "y" "z";        text "%f,%f,%f", equivalence within 0.0001, interpolation
//   Quaternion  flags kMathFlags, "x" "y" "z" "w";    text "%f,%f,%f,%f", exact equivalence, interpolation (Slerp)
//   Polar       no flags, "mR" "mTheta" "mPhi"; equivalence within 1e-6 on each component
//   TRange<T>   flags kMathFlags, "min" "max";        the default walk only
//   Rect        flag kMetaClassNoSizeBlock, "left" "right" "top" "bottom" (int32); the default walk only
// From text reads each component with atof from what is left of the text, then drops the text
// through the next ','; without a ',' the remaining components take the same number again, so
// "1,2" gives (1, 2, 2) and "5" gives (5, 5, 5). A parsed quaternion is not normalised.
META_TYPE_NAME(Vector2, "class Vector2");
META_TYPE_NAME(Vector3, "class Vector3");
META_TYPE_NAME(Quaternion, "class Quaternion");
META_TYPE_NAME(Polar, "class Polar");
META_TYPE_NAME(Rect, "struct Rect");
template <class T> struct MetaTypeName<TRange<T>> {
    static constexpr auto kName = MetaTemplateName("class TRange", MetaTypeName<T>::kName);
};

template <> struct MetaClassRegistration<Vector2> { static void RegisterMetaClass(MetaClassDescription* description); };
template <> struct MetaClassRegistration<Vector3> { static void RegisterMetaClass(MetaClassDescription* description); };
template <> struct MetaClassRegistration<Quaternion> {
    static void RegisterMetaClass(MetaClassDescription* description);
};
template <> struct MetaClassRegistration<Polar> { static void RegisterMetaClass(MetaClassDescription* description); };
template <> struct MetaClassRegistration<Rect> { static void RegisterMetaClass(MetaClassDescription* description); };

template <class T> struct MetaClassRegistration<TRange<T>> {
    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<TRange<T>> b(description);
        b.Flags(kMetaClassNoSizeBlock | kMetaClassSetOnly4);
        b.template Member<&TRange<T>::min>("min");
        b.template Member<&TRange<T>::max>("max");
    }
};
