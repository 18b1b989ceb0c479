#include "core/memory/AllocationKind.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

TEST(AllocationKind, NamesEachKindAndCallsOtherValuesUnknown) {
    struct Case {
        int kind;
        const char* name;
    };
    const Case cases[] = {
        {eErrorAlloc, "eErrorAlloc"}, {eLuaAlloc, "eLuaAlloc"},        {eStringAlloc, "eStringAlloc"},
        {eChore, "eChore"},           {eOverhead, "eOverhead"},        {22, "Unknown alloc type"},
        {-2, "Unknown alloc type"},   {INT_MAX, "Unknown alloc type"}, {INT_MIN, "Unknown alloc type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(std::string(GetAllocationKindName(c.kind)), c.name);
    }
}
