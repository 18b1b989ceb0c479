// The math family: vectors and quaternions as script tables, and the geometric queries.
#include "SceneScriptFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// V and Q write a vector or quaternion with four decimals (a negative zero as zero), so float
// rounding does not decide a case.
class ScriptMathTest : public SceneScriptFixture {
protected:
    ScriptMathTest() {
        Returns("local function R(n) local s = string.format('%.4f', n) if s == '-0.0000' then s = '0.0000' end "
                "return s end "
                "function V(v) return R(v.x) .. ',' .. R(v.y) .. ',' .. R(v.z) end "
                "function Q(q) return V(q) .. ',' .. R(q.w) end");
        mpConsole->Clear();
    }
};

TEST_F(ScriptMathTest, VectorsAreBuiltFromTheArgumentCount) {
    ExpectCases({
        {"return V(Vector())", {"\"0.0000,0.0000,0.0000\""}, {}},
        {"return V(Vector(1, 2))", {"\"1.0000,2.0000,0.0000\""}, {}},
        {"return V(Vector(1, 2, 3))", {"\"1.0000,2.0000,3.0000\""}, {}},
        {"return Vector(1, 2, 3, 4)", {"1", "2", "3", "4"}, {}},
        {"local t = {x = 1, y = 2, z = 3} local c = Vector(t) return V(c), rawequal(c, t)",
         {"\"1.0000,2.0000,3.0000\"", "false"},
         {}},
        {"return V(Vector('4,5,6'))", {"\"4.0000,5.0000,6.0000\""}, {}},
        {"return V(Vector(true))",
         {"\"0.0000,0.0000,0.0000\""},
         {Error("test:1 Vector3 parameter is not a string or lua table!")}},
        {"local t = {x = 9} return select('#', VectorSet(t, 4, 5, 6)), V(t)", {"0", "\"4.0000,5.0000,6.0000\""}, {}},
        {"return VectorSet('1,2,3', 4, 5, 6)", {}, {}},
    });
}

TEST_F(ScriptMathTest, LengthsAreSetWithAGuardForTheZeroVector) {
    ExpectCases({
        {"return V(VectorNormalize({x = 3, y = 0, z = 4}, 10))", {"\"6.0000,0.0000,8.0000\""}, {}},
        {"return V(VectorNormalize({x = 3, y = 0, z = 4}))", {"\"0.6000,0.0000,0.8000\""}, {}},
        {"return V(VectorNormalize({x = 0, y = 0, z = 0}))", {"\"0.0000,0.0000,0.0000\""}, {}},
        {"return V(VectorSetLength({x = 0, y = 2, z = 0}, 5))", {"\"0.0000,5.0000,0.0000\""}, {}},
        // Length 5: above the maximum, below the minimum, between them.
        {"return V(VectorClamp({x = 3, y = 0, z = 4}, 2))", {"\"1.2000,0.0000,1.6000\""}, {}},
        {"return V(VectorClamp({x = 3, y = 0, z = 4}, 10, 6))", {"\"3.6000,0.0000,4.8000\""}, {}},
        {"return V(VectorClamp({x = 3, y = 0, z = 4}, 10, 1))", {"\"3.0000,0.0000,4.0000\""}, {}},
        // The minimum is read only from exactly three arguments.
        {"return V(VectorClamp({x = 3, y = 0, z = 4}, 10, 6, 0))", {"\"3.0000,0.0000,4.0000\""}, {}},
        {"return VectorLength({x = 3, y = 0, z = 4}), VectorLengthSq({x = 3, y = 0, z = 4})", {"5", "25"}, {}},
        {"return VectorDistance({x = 1, y = 1, z = 1}, {x = 1, y = 4, z = 5}), "
         "VectorDistanceSq({x = 1, y = 1, z = 1}, {x = 1, y = 4, z = 5})",
         {"5", "25"},
         {}},
    });
}

TEST_F(ScriptMathTest, ArithmeticAndItsInPlaceTwins) {
    ExpectCases({
        {"return V(VectorAdd({x = 1, y = 2, z = 3}, {x = 1, y = 1, z = 1}))", {"\"2.0000,3.0000,4.0000\""}, {}},
        {"return V(VectorSubtract({x = 1, y = 2, z = 3}, {x = 1, y = 1, z = 1}))", {"\"0.0000,1.0000,2.0000\""}, {}},
        {"return V(VectorCross({x = 1, y = 0, z = 0}, {x = 0, y = 1, z = 0}))", {"\"0.0000,0.0000,1.0000\""}, {}},
        {"return V(VectorScale({x = 1, y = -2, z = 3}, 2))", {"\"2.0000,-4.0000,6.0000\""}, {}},
        {"return V(VectorNegate({x = 1, y = -2, z = 0}))", {"\"-1.0000,2.0000,0.0000\""}, {}},
        {"return VectorDot({x = 1, y = 2, z = 3}, {x = 4, y = 5, z = 6})", {"32"}, {}},
        {"return V(VectorProject({x = 1, y = 2, z = 3}, {x = 0, y = 2, z = 0}))", {"\"0.0000,2.0000,0.0000\""}, {}},
        {"local t = {x = 1, y = 2, z = 3} return select('#', VectorAddInPlace(t, {x = 1, y = 1, z = 1})), V(t)",
         {"0", "\"2.0000,3.0000,4.0000\""},
         {}},
        {"local t = {x = 1, y = 2, z = 3} VectorSubtractInPlace(t, {x = 1, y = 1, z = 1}) return V(t)",
         {"\"0.0000,1.0000,2.0000\""},
         {}},
        {"local t = {x = 0, y = 1, z = 0} VectorCrossInPlace(t, {x = 0, y = 0, z = 1}) return V(t)",
         {"\"1.0000,0.0000,0.0000\""},
         {}},
        {"local t = {x = 1, y = 1, z = 1} VectorScaleInPlace(t, 3) VectorNegateInPlace(t) return V(t)",
         {"\"-3.0000,-3.0000,-3.0000\""},
         {}},
        {"local t = {x = 0, y = 0, z = 7} VectorNormalizeInPlace(t) return V(t)", {"\"0.0000,0.0000,1.0000\""}, {}},
        {"local t = {x = 0, y = 10, z = 0} VectorClampInPlace(t, 4) return V(t)", {"\"0.0000,4.0000,0.0000\""}, {}},
        {"local t = {x = 3, y = 0, z = 4} local r = VectorSetLengthInPlace(t, 10) return rawequal(r, t), V(t)",
         {"true", "\"6.0000,0.0000,8.0000\""},
         {}},
        // The fields are written raw: a script's __newindex does not run.
        {"local t = setmetatable({}, {__newindex = function() error('ran') end}) "
         "VectorAddInPlace(t, {x = 1, y = 2, z = 3}) return V(t)",
         {"\"1.0000,2.0000,3.0000\""},
         {}},
    });
}

TEST_F(ScriptMathTest, ComparisonsAnglesAndFiniteness) {
    ExpectCases({
        {"return VectorCompare({x = 0, y = 0, z = 0}, {x = 0.00005, y = 0, z = 0})", {"true"}, {}},
        {"return VectorCompare({x = 0, y = 0, z = 0}, {x = 0.001, y = 0, z = 0})", {"false"}, {}},
        {"return string.format('%.4f', VectorGetYawDelta({x = 0, y = 0, z = 1}, {x = 1, y = 0, z = 0}))",
         {"\"1.5708\""},
         {}},
        {"return string.format('%.4f', VectorGetPitchDelta({x = 0, y = 0, z = 1}, {x = 0, y = 1, z = 0}))",
         {"\"-1.5708\""},
         {}},
        {"return string.format('%.4f', VectorGetRollDelta({x = 1, y = 0, z = 0}, {x = 0, y = 2, z = 0}))",
         {"\"1.5708\""},
         {}},
        {"return VectorIsFinite({x = 0/0, y = 0, z = 0}), VectorIsFinite({x = 1/0, y = 0, z = 0}), "
         "VectorIsFinite({x = 1, y = 2, z = 3})",
         {"false", "true", "true"},
         {}},
        {"return VectorIsFinite(VectorProject({x = 1, y = 2, z = 3}, {x = 0, y = 0, z = 0}))", {"false"}, {}},
    });
}

// Vectors and quaternions whose components come through __index (a class's shared fields, a
// function) read as a script reads them; a metamethod that raises or yields costs the read
// only: one line, the value as it was, and the script goes on.
TEST_F(ScriptMathTest, ComponentsAreReadThroughMetamethodsUnderProtection) {
    Returns("Point = {} Point.__index = function(t, k) return ({x = 1, y = 2, z = 3})[k] end "
            "Raising = {__index = function(t, k) assert(false, 'no ' .. k) end}");
    ExpectCases({
        {"return V(VectorAdd(setmetatable({}, Point), {x = 1, y = 1, z = 1}))", {"\"2.0000,3.0000,4.0000\""}, {}},
        // Fields of its own first, the metatable's for the others.
        {"return V(Vector(setmetatable({x = 5}, {__index = {y = 6, z = 7, x = 0}})))",
         {"\"5.0000,6.0000,7.0000\""},
         {}},
        {"return V(QuaternionGetForward(setmetatable({}, {__index = {x = 0, y = 0, z = 0, w = 1}})))",
         {"\"0.0000,0.0000,1.0000\""},
         {}},
        {"return VectorLength(setmetatable({}, Raising)), 'on'",
         {"0", "\"on\""},
         {Error("test:1 the field \"x\" could not be read: test:1: no x")}},
        // Nothing of a half-read value is used.
        {"return V(Vector(setmetatable({x = 9}, Raising)))",
         {"\"0.0000,0.0000,0.0000\""},
         {Error("test:1 the field \"y\" could not be read: test:1: no y")}},
    });

    // The agent argument read before the vector keeps its count right through the failed read.
    OpenScene("room", {{"a", mPlainClass}});
    ExpectCases({
        {"AgentSetPos('a', setmetatable({}, {__index = function() coroutine.yield() end})) "
         "return V(AgentGetPos('a'))",
         {"\"0.0000,0.0000,0.0000\""},
         {Error("test:1 the field \"x\" could not be read: attempt to yield across metamethod/C-call boundary")}},
        {"AgentSetPos('a', setmetatable({}, Point)) return V(AgentGetPos('a'))", {"\"1.0000,2.0000,3.0000\""}, {}},
    });
}

TEST_F(ScriptMathTest, QuaternionsFromDirectionsAxesAndProducts) {
    ExpectCases({
        {"return Q(Quaternion())", {"\"0.0000,0.0000,0.0000,1.0000\""}, {}},
        {"return Q(Quaternion({x = 3, y = 0, z = 0}))", {"\"0.0000,0.7071,0.0000,0.7071\""}, {}},
        {"return Q(Quaternion({x = 0, y = 5, z = 0}, math.pi))", {"\"0.0000,1.0000,0.0000,0.0000\""}, {}},
        {"return Quaternion(1, 2, 3)", {"1", "2", "3"}, {}},
        {"return V(QuaternionGetForward(Quaternion({x = 1, y = 0, z = 0})))", {"\"1.0000,0.0000,0.0000\""}, {}},
        {"local q = {x = 0.1, y = 0.2, z = 0.3, w = 0.9} "
         "return Q(QuaternionComposite(Quaternion(), q)), Q(QuaternionComposite(q, Quaternion()))",
         {"\"0.1000,0.2000,0.3000,0.9000\"", "\"0.1000,0.2000,0.3000,0.9000\""},
         {}},
        // Two quarter turns about y make a half turn.
        {"local q = Quaternion({x = 0, y = 1, z = 0}, math.pi / 2) return Q(QuaternionComposite(q, q))",
         {"\"0.0000,1.0000,0.0000,0.0000\""},
         {}},
        {"return Q(QuaternionSlerp(Quaternion(), Quaternion({x = 0, y = 1, z = 0}, math.pi / 2), 0.5))",
         {"\"0.0000,0.3827,0.0000,0.9239\""},
         {}},
        // The bank, heading and attitude; then the pole case.
        {"return V(QuaternionGetEuler(Quaternion({x = 0, y = 1, z = 0}, math.pi / 2)))",
         {"\"0.0000,1.5708,0.0000\""},
         {}},
        {"return V(QuaternionGetEuler({x = 0.7071, y = 0.7071, z = 0, w = 0}))", {"\"0.0000,3.1416,1.5708\""}, {}},
    });
}

TEST_F(ScriptMathTest, RotationsEulersAndPlanes) {
    ExpectCases({
        {"return V(MathRotateAroundAxis({x = 1, y = 0, z = 0}, {x = 0, y = 1, z = 0}, 90))",
         {"\"0.0000,0.0000,-1.0000\""},
         {}},
        // The axis is not normalised first: (0, 2, 0) turns by 2 atan(2), not by 90 degrees.
        {"return V(MathRotateAroundAxis({x = 1, y = 0, z = 0}, {x = 0, y = 2, z = 0}, 90))",
         {"\"-0.6000,0.0000,-0.8000\""},
         {}},
        {"return V(MathGetEulars({x = 0, y = 4, z = 0}))", {"\"-90.0000,0.0000,0.0000\""}, {}},
        {"return V(MathGetEulars({x = 1, y = 0, z = 1}))", {"\"0.0000,45.0000,0.0000\""}, {}},
        {"return V(MathRayPlaneIntersect({x = 1, y = 5, z = 2}, {x = 0, y = -2, z = 0}, {x = 0, y = 0, z = 0}, "
         "{x = 0, y = 1, z = 0}))",
         {"\"1.0000,0.0000,2.0000\""},
         {}},
        // Behind the origin as well; parallel gives the zero vector.
        {"return V(MathRayPlaneIntersect({x = 0, y = 5, z = 0}, {x = 0, y = 1, z = 0}, {x = 0, y = 0, z = 0}, "
         "{x = 0, y = 1, z = 0}))",
         {"\"0.0000,0.0000,0.0000\""},
         {}},
        {"return V(MathRayPlaneIntersect({x = 0, y = 5, z = 0}, {x = 1, y = 0, z = 0}, {x = 0, y = 0, z = 0}, "
         "{x = 0, y = 1, z = 0}))",
         {"\"0.0000,0.0000,0.0000\""},
         {}},
        {"return MathDoRayAndPlaneIntersect(nil, {x = 0, y = 1, z = 0}, nil, {x = 0, y = 1, z = 0}), "
         "MathDoRayAndPlaneIntersect(nil, {x = 1, y = 0, z = 0}, nil, {x = 0, y = 1, z = 0})",
         {"true", "false"},
         std::vector<ConsoleLine>(4, Error("test:1 Vector3 parameter is not a string or lua table!"))},
        {"return MathPointLineDistance({x = 0, y = 3, z = 0}, {x = 0, y = 0, z = 0}, {x = 1, y = 0, z = 0})",
         {"3"},
         {}},
        {"local d = MathPointLineDistance({x = 0, y = 3, z = 0}, {x = 1, y = 1, z = 1}, {x = 1, y = 1, z = 1}) "
         "return d ~= d",
         {"true"},
         {}},
    });
}

TEST_F(ScriptMathTest, ASegmentAgainstAnAgentsSelectionBox) {
    OpenScene("room", {{"box", mBoxClass}, {"lamp", mPlainClass}});
    mpConsole->Clear();
    // The box spans -0.5 to 0.5 on every axis.
    ExpectCases({
        {"return MathRayAgentIntersect({x = 0, y = 0, z = 0}, {x = 5, y = 0, z = 0}, 'box')", {"0"}, {}},
        {"return MathRayAgentIntersect({x = 0.5, y = 0, z = 0}, {x = 5, y = 0, z = 0}, 'box')", {"0"}, {}},
        {"return MathRayAgentIntersect({x = -2, y = 0, z = 0}, {x = 2, y = 0, z = 0}, 'box')", {"1"}, {}},
        {"return MathRayAgentIntersect({x = -2, y = 0, z = 0}, {x = 4, y = 0, z = 0}, 'box')", {"0.375"}, {}},
        {"return MathRayAgentIntersect({x = 0, y = 0, z = -3}, {x = 0, y = 0, z = 5}, 'box')", {"0.5"}, {}},
        // Beside the box, and both ends beyond one face.
        {"return MathRayAgentIntersect({x = -2, y = 2, z = 0}, {x = 4, y = 0, z = 0}, 'box')", {"nil"}, {}},
        {"return MathRayAgentIntersect({x = 1, y = 0, z = 0}, {x = 5, y = 0, z = 0}, 'box')", {"nil"}, {}},
        // Crossing two planes' bits without entering the box.
        {"return MathRayAgentIntersect({x = -2, y = 0, z = 0}, {x = 2, y = 0, z = 2}, 'box')", {"nil"}, {}},
        {"return MathRayAgentIntersect({x = 0, y = 0, z = 0}, {x = 5, y = 0, z = 0}, 'lamp')", {"nil"}, {}},
        {"return MathRayAgentIntersect({x = 0, y = 0, z = 0}, {x = 5, y = 0, z = 0}, 'nobody')", {"nil"}, {}},
    });
}

} // namespace
