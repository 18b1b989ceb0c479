#include "core/Transform.h"

Transform Transform::operator*(const Transform& inner) const {
    return {mRot * inner.mRot, mTrans + inner.mTrans * mRot};
}
