#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

#include <cstdint>

// A 32-bit set of flags stored as one int ("mFlags"), without a size block.
class Flags {
public:
    constexpr Flags() = default;
    constexpr explicit Flags(std::uint32_t flags) : mFlags(flags) {}

    bool Test(std::uint32_t mask) const { return (mFlags & mask) != 0; }
    void Set(std::uint32_t mask) { mFlags |= mask; }
    void Clear(std::uint32_t mask) { mFlags &= ~mask; }
    bool operator==(const Flags&) const = default;

    static void RegisterMetaClass(MetaClassDescription* description);

    std::uint32_t mFlags = 0;
};
META_TYPE_NAME(Flags, "class Flags");
