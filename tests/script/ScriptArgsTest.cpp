// How script numbers become integers.
#include "script/ScriptArgs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(ScriptArgsTest, IntegersTruncateTowardZeroSaturateAndNaNIsZero) {
    const struct {
        double number;
        std::int32_t expected;
    } cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {0.5, 0},
        {-0.5, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        // The largest float below 2^31, then 2^31 itself, which no int32 holds.
        {2147483520.0, 2147483520},
        {2147483648.0, INT32_MAX},
        {-2147483648.0, INT32_MIN},
        {-3e9, INT32_MIN},
        {std::numeric_limits<double>::infinity(), INT32_MAX},
        {-std::numeric_limits<double>::infinity(), INT32_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(ScriptArgs::ToInt(c.number), c.expected);
    }
}

TEST(ScriptArgsTest, IntReadsArgumentsThroughTheSameRule) {
    lua_State* L = luaL_newstate();
    ASSERT_NE(L, nullptr);
    lua_pushnumber(L, -2.9f);
    lua_pushstring(L, "7.5");
    lua_pushnumber(L, 1e10f);
    lua_pushboolean(L, 1);
    const ScriptArgs args(L);
    EXPECT_EQ(args.Int(1), -2);
    EXPECT_EQ(args.Int(2), 7);
    EXPECT_EQ(args.Int(3), INT32_MAX);
    EXPECT_EQ(args.Int(4), 0);
    EXPECT_EQ(args.Int(5), 0);
    lua_close(L);
}

} // namespace
