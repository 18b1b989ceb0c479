#include "core/math/Transform.h"

Transform Transform::operator*(const Transform& inner) const {
    return {mRot * inner.mRot, mTrans + inner.mTrans * mRot};
}
