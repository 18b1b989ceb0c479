// The math family: vector and quaternion arithmetic and a few geometric queries, all in single
// precision. Angles are radians except MathRotateAroundAxis's argument and MathGetEulars's
// result, which are degrees.
#include "core/math/BoundingBox.h"
#include "core/math/MathUtil.h"
#include "core/math/Polar.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Selectable.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

#include <cmath>

namespace {

// Below this length a vector is not rescaled: dividing by it would blow up.
constexpr float kMathLengthGuard = 1e-20f;
constexpr float kMathCompareDistanceSq = 1e-8f;
constexpr Vector3 kMathPitchAxis(1.0f, 0.0f, 0.0f);
constexpr Vector3 kMathYawAxis(0.0f, 1.0f, 0.0f);
constexpr Vector3 kMathRollAxis(0.0f, 0.0f, 1.0f);

Vector3 MathVector(lua_State* L, int index) {
    Vector3 v;
    ScriptManager::ToVector3(L, index, v);
    return v;
}

Quaternion MathQuaternion(lua_State* L, int index) {
    Quaternion q;
    ScriptManager::ToQuaternion(L, index, q);
    return q;
}

// v scaled to the length, or v itself when it is too short to scale.
Vector3 MathWithLength(const Vector3& v, float length) {
    const float current = Length(v);
    if (current < kMathLengthGuard)
        return v;
    return v * (length / current);
}

Vector3 MathNormalized(Vector3 v) {
    v.Normalize();
    return v;
}

// The rotation about the axis (not normalised first) by the angle in radians.
Quaternion MathAxisAngle(const Vector3& axis, float radians) {
    const float s = MathF::Sin(radians * 0.5f);
    Quaternion q(axis.x * s, axis.y * s, axis.z * s, MathF::Cos(radians * 0.5f));
    q.Normalize();
    return q;
}

int MathReturnVector(lua_State* L, const Vector3& v) {
    lua_settop(L, 0);
    ScriptManager::PushVector3(L, v);
    return lua_gettop(L);
}

int MathReturnQuaternion(lua_State* L, const Quaternion& q) {
    lua_settop(L, 0);
    ScriptManager::PushQuaternion(L, q);
    return lua_gettop(L);
}

int MathReturnNumber(lua_State* L, float value) {
    lua_settop(L, 0);
    lua_pushnumber(L, value);
    return 1;
}

int MathReturnBool(lua_State* L, bool value) {
    lua_settop(L, 0);
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
}

// Writes x, y and z into the table at index 1, raw, so no __newindex of the script's runs; a
// first argument that is no table is left alone.
void MathStoreInPlace(lua_State* L, const Vector3& v) {
    if (lua_type(L, 1) != LUA_TTABLE)
        return;
    const float components[3] = {v.x, v.y, v.z};
    const char* const names[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        lua_pushstring(L, names[i]);
        lua_pushnumber(L, components[i]);
        lua_rawset(L, 1);
    }
}

int MathInPlace(lua_State* L, const Vector3& v) {
    MathStoreInPlace(L, v);
    lua_settop(L, 0);
    return 0;
}

// The signed angle from a to b about the axis, both normalised first.
float MathAngleDelta(lua_State* L, const Vector3& axis) {
    const Vector3 a = MathNormalized(MathVector(L, 1));
    const Vector3 b = MathNormalized(MathVector(L, 2));
    return MathF::Atan2(Dot(axis, Cross(a, b)), Dot(a, b));
}

// Outcode bits of a point against the box; strict comparisons, so a point on a face is inside.
enum MathOutcode : int {
    eMathOutMaxY = 0x1,
    eMathOutMinY = 0x2,
    eMathOutMinX = 0x4,
    eMathOutMaxX = 0x8,
    eMathOutMinZ = 0x10,
    eMathOutMaxZ = 0x20,
};

int MathOutcodeOf(const BoundingBox& box, const Vector3& p) {
    int code = 0;
    if (p.x < box.mMin.x)
        code |= eMathOutMinX;
    else if (p.x > box.mMax.x)
        code |= eMathOutMaxX;
    if (p.y < box.mMin.y)
        code |= eMathOutMinY;
    else if (p.y > box.mMax.y)
        code |= eMathOutMaxY;
    if (p.z < box.mMin.z)
        code |= eMathOutMinZ;
    else if (p.z > box.mMax.z)
        code |= eMathOutMaxZ;
    return code;
}

float MathAxis(const Vector3& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// The fraction of delta at which the segment from start first enters the box; negative when it
// never does. A point on the box counts as inside.
float MathSegmentEntersBox(const BoundingBox& box, const Vector3& start, const Vector3& delta) {
    const int startCode = MathOutcodeOf(box, start);
    if (startCode == 0)
        return 0.0f;
    const int endCode = MathOutcodeOf(box, start + delta);
    if (endCode == 0)
        return 1.0f;
    if ((startCode & endCode) != 0)
        return -1.0f;
    struct Plane {
        int mBit;
        int mAxis;
        bool mbMax;
    };
    static const Plane kPlanes[] = {
        {eMathOutMinX, 0, false}, {eMathOutMaxX, 0, true},  {eMathOutMinY, 1, false},
        {eMathOutMaxY, 1, true},  {eMathOutMinZ, 2, false}, {eMathOutMaxZ, 2, true},
    };
    const int crossed = startCode ^ endCode;
    float best = 2.0f;
    for (const Plane& plane : kPlanes) {
        if ((crossed & plane.mBit) == 0)
            continue;
        const float bound = MathAxis(plane.mbMax ? box.mMax : box.mMin, plane.mAxis);
        const float t = (bound - MathAxis(start, plane.mAxis)) / MathAxis(delta, plane.mAxis);
        const Vector3 point = start + delta * t;
        bool within = true;
        for (int other = 0; other < 3; ++other) {
            if (other == plane.mAxis)
                continue;
            const float c = MathAxis(point, other);
            if (!(c >= MathAxis(box.mMin, other) && c <= MathAxis(box.mMax, other)))
                within = false;
        }
        if (within && t < best)
            best = t;
    }
    return best == 2.0f ? -1.0f : best;
}

int MathRayAgentIntersect(lua_State* L) {
    const Vector3 start = MathVector(L, 1);
    const Vector3 delta = MathVector(L, 2);
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 3);
    lua_settop(L, 0);
    Node* node = agent ? agent->GetNode() : nullptr;
    const Selectable* selectable = node != nullptr ? node->GetObjData<Selectable>(Symbol(), false) : nullptr;
    const float fraction = selectable != nullptr ? MathSegmentEntersBox(selectable->mBoundingBox, start, delta) : -1.0f;
    if (fraction < 0.0f)
        lua_pushnil(L);
    else
        lua_pushnumber(L, fraction);
    return 1;
}

int MathPointLineDistance(lua_State* L) {
    const Vector3 p = MathVector(L, 1);
    const Vector3 a = MathVector(L, 2);
    const Vector3 b = MathVector(L, 3);
    return MathReturnNumber(L, MathF::Sqrt(LengthSquared(Cross(a - p, b - a)) / LengthSquared(b - a)));
}

int MathRayPlaneIntersect(lua_State* L) {
    const Vector3 origin = MathVector(L, 1);
    const Vector3 direction = MathVector(L, 2);
    const Vector3 planePoint = MathVector(L, 3);
    const Vector3 normal = MathVector(L, 4);
    const float facing = Dot(normal, direction);
    if (facing == 0.0f)
        return MathReturnVector(L, Vector3());
    const float t = (Dot(normal, origin) - Dot(normal, planePoint)) / facing;
    return MathReturnVector(L, origin - direction * t);
}

int MathDoRayAndPlaneIntersect(lua_State* L) {
    MathVector(L, 1);
    const Vector3 direction = MathVector(L, 2);
    MathVector(L, 3);
    const Vector3 normal = MathVector(L, 4);
    return MathReturnBool(L, Dot(direction, normal) != 0.0f);
}

int MathRotateAroundAxis(lua_State* L) {
    const Vector3 v = MathVector(L, 1);
    const Vector3 axis = MathVector(L, 2);
    const float degrees = ScriptArgs(L).Number(3);
    return MathReturnVector(L, v * MathAxisAngle(axis, degrees * kDegreesToRadians));
}

int MathGetEulars(lua_State* L) {
    const Polar polar(MathNormalized(MathVector(L, 1)));
    return MathReturnVector(L, Vector3(polar.mPhi * kRadiansToDegrees, polar.mTheta * kRadiansToDegrees, 0.0f));
}

int QuaternionNew(lua_State* L) {
    const ScriptArgs args(L);
    Quaternion q;
    if (args.Count() >= 3)
        return lua_gettop(L);
    if (args.Count() == 1) {
        q.SetDirection(MathNormalized(MathVector(L, 1)));
    } else if (args.Count() == 2) {
        const Vector3 axis = MathNormalized(MathVector(L, 1));
        q = MathAxisAngle(axis, args.Number(2));
    }
    return MathReturnQuaternion(L, q);
}

int QuaternionGetEuler(lua_State* L) {
    const Quaternion q = MathQuaternion(L, 1);
    const float test = q.x * q.y + q.z * q.w;
    float heading, attitude, bank;
    if (test > 0.499f) {
        heading = 2.0f * MathF::Atan2(q.x, q.w);
        attitude = kHalfPi;
        bank = 0.0f;
    } else if (test < -0.499f) {
        heading = -2.0f * MathF::Atan2(q.x, q.w);
        attitude = -kHalfPi;
        bank = 0.0f;
    } else {
        heading = MathF::Atan2(2.0f * q.y * q.w - 2.0f * q.x * q.z, 1.0f - 2.0f * q.y * q.y - 2.0f * q.z * q.z);
        attitude = MathF::Asin(2.0f * test);
        bank = MathF::Atan2(2.0f * q.x * q.w - 2.0f * q.y * q.z, 1.0f - 2.0f * q.x * q.x - 2.0f * q.z * q.z);
    }
    return MathReturnVector(L, Vector3(bank, heading, attitude));
}

int QuaternionGetForward(lua_State* L) {
    return MathReturnVector(L, Vector3::Forward * MathQuaternion(L, 1));
}

int QuaternionSlerp(lua_State* L) {
    const Quaternion from = MathQuaternion(L, 1);
    const Quaternion to = MathQuaternion(L, 2);
    return MathReturnQuaternion(L, Slerp(from, to, ScriptArgs(L).Number(3)));
}

int QuaternionComposite(lua_State* L) {
    const Quaternion a = MathQuaternion(L, 1);
    const Quaternion b = MathQuaternion(L, 2);
    return MathReturnQuaternion(
        L, Quaternion(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                      a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z));
}

int VectorNew(lua_State* L) {
    const ScriptArgs args(L);
    switch (args.Count()) {
    case 0:
        return MathReturnVector(L, Vector3());
    case 1:
        return MathReturnVector(L, MathVector(L, 1));
    case 2:
        return MathReturnVector(L, Vector3(args.Number(1), args.Number(2), 0.0f));
    case 3:
        return MathReturnVector(L, Vector3(args.Number(1), args.Number(2), args.Number(3)));
    default:
        return lua_gettop(L);
    }
}

int VectorSet(lua_State* L) {
    const ScriptArgs args(L);
    return MathInPlace(L, Vector3(args.Number(2), args.Number(3), args.Number(4)));
}

int VectorIsFinite(lua_State* L) {
    const Vector3 v = MathVector(L, 1);
    return MathReturnBool(L, !std::isnan(v.x) && !std::isnan(v.y) && !std::isnan(v.z));
}

int VectorGetPitchDelta(lua_State* L) {
    return MathReturnNumber(L, MathAngleDelta(L, kMathPitchAxis));
}

int VectorGetYawDelta(lua_State* L) {
    return MathReturnNumber(L, MathAngleDelta(L, kMathYawAxis));
}

int VectorGetRollDelta(lua_State* L) {
    return MathReturnNumber(L, MathAngleDelta(L, kMathRollAxis));
}

int VectorCompare(lua_State* L) {
    return MathReturnBool(L, DistanceSquared(MathVector(L, 1), MathVector(L, 2)) < kMathCompareDistanceSq);
}

int VectorProject(lua_State* L) {
    const Vector3 a = MathVector(L, 1);
    const Vector3 b = MathVector(L, 2);
    return MathReturnVector(L, b * (Dot(a, b) / Dot(b, b)));
}

Vector3 MathSubtract(lua_State* L) {
    return MathVector(L, 1) - MathVector(L, 2);
}
Vector3 MathAdd(lua_State* L) {
    return MathVector(L, 1) + MathVector(L, 2);
}
Vector3 MathCross(lua_State* L) {
    return Cross(MathVector(L, 1), MathVector(L, 2));
}
Vector3 MathScale(lua_State* L) {
    return MathVector(L, 1) * ScriptArgs(L).Number(2);
}
Vector3 MathNegate(lua_State* L) {
    return MathVector(L, 1) * -1.0f;
}
Vector3 MathSetLength(lua_State* L) {
    return MathWithLength(MathVector(L, 1), ScriptArgs(L).Number(2));
}
Vector3 MathClamp(lua_State* L) {
    const ScriptArgs args(L);
    const Vector3 v = MathVector(L, 1);
    const float maximum = args.Number(2);
    const float minimum = args.Count() == 3 ? args.Number(3) : 0.0f;
    const float length = Length(v);
    if (length < minimum)
        return MathWithLength(v, minimum);
    if (length > maximum)
        return MathWithLength(v, maximum);
    return v;
}

// One computation, answered as a new vector or written into argument 1.
template <Vector3 (*Compute)(lua_State*)> int MathResult(lua_State* L) {
    return MathReturnVector(L, Compute(L));
}
template <Vector3 (*Compute)(lua_State*)> int MathResultInPlace(lua_State* L) {
    return MathInPlace(L, Compute(L));
}

int VectorNormalize(lua_State* L) {
    const ScriptArgs args(L);
    const float length = args.Count() >= 2 ? args.Number(2) : 1.0f;
    return MathReturnVector(L, MathWithLength(MathVector(L, 1), length));
}

int VectorNormalizeInPlace(lua_State* L) {
    return MathInPlace(L, MathWithLength(MathVector(L, 1), 1.0f));
}

// Answers the updated table, unlike the other in-place functions.
int VectorSetLengthInPlace(lua_State* L) {
    MathStoreInPlace(L, MathSetLength(L));
    lua_settop(L, 1);
    return 1;
}

int VectorDot(lua_State* L) {
    return MathReturnNumber(L, Dot(MathVector(L, 1), MathVector(L, 2)));
}

int VectorDistance(lua_State* L) {
    return MathReturnNumber(L, Distance(MathVector(L, 1), MathVector(L, 2)));
}

int VectorDistanceSq(lua_State* L) {
    return MathReturnNumber(L, DistanceSquared(MathVector(L, 1), MathVector(L, 2)));
}

int VectorLength(lua_State* L) {
    return MathReturnNumber(L, Length(MathVector(L, 1)));
}

int VectorLengthSq(lua_State* L) {
    return MathReturnNumber(L, LengthSquared(MathVector(L, 1)));
}

} // namespace

void RegisterMathFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"MathRayAgentIntersect", &MathRayAgentIntersect},
        {"MathPointLineDistance", &MathPointLineDistance},
        {"MathRayPlaneIntersect", &MathRayPlaneIntersect},
        {"MathDoRayAndPlaneIntersect", &MathDoRayAndPlaneIntersect},
        {"MathRotateAroundAxis", &MathRotateAroundAxis},
        {"MathGetEulars", &MathGetEulars},
        {"Quaternion", &QuaternionNew},
        {"QuaternionGetEuler", &QuaternionGetEuler},
        {"QuaternionGetForward", &QuaternionGetForward},
        {"QuaternionSlerp", &QuaternionSlerp},
        {"QuaternionComposite", &QuaternionComposite},
        {"Vector", &VectorNew},
        {"VectorSet", &VectorSet},
        {"VectorIsFinite", &VectorIsFinite},
        {"VectorGetPitchDelta", &VectorGetPitchDelta},
        {"VectorGetYawDelta", &VectorGetYawDelta},
        {"VectorGetRollDelta", &VectorGetRollDelta},
        {"VectorCompare", &VectorCompare},
        {"VectorProject", &VectorProject},
        {"VectorSubtract", &MathResult<&MathSubtract>},
        {"VectorSubtractInPlace", &MathResultInPlace<&MathSubtract>},
        {"VectorCross", &MathResult<&MathCross>},
        {"VectorCrossInPlace", &MathResultInPlace<&MathCross>},
        {"VectorDot", &VectorDot},
        {"VectorDistance", &VectorDistance},
        {"VectorDistanceSq", &VectorDistanceSq},
        {"VectorLength", &VectorLength},
        {"VectorLengthSq", &VectorLengthSq},
        {"VectorAdd", &MathResult<&MathAdd>},
        {"VectorAddInPlace", &MathResultInPlace<&MathAdd>},
        {"VectorClamp", &MathResult<&MathClamp>},
        {"VectorClampInPlace", &MathResultInPlace<&MathClamp>},
        {"VectorScale", &MathResult<&MathScale>},
        {"VectorScaleInPlace", &MathResultInPlace<&MathScale>},
        {"VectorNegate", &MathResult<&MathNegate>},
        {"VectorNegateInPlace", &MathResultInPlace<&MathNegate>},
        {"VectorNormalize", &VectorNormalize},
        {"VectorNormalizeInPlace", &VectorNormalizeInPlace},
        {"VectorSetLength", &MathResult<&MathSetLength>},
        {"VectorSetLengthInPlace", &VectorSetLengthInPlace},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eMath, kFunctions);
}
