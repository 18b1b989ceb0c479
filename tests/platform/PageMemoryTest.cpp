#include "platform/PageMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The flags line of the mapping that holds address, from /proc/self/smaps; empty if none.
std::string FlagsOfMappingAt(const void* address) {
    std::ifstream smaps("/proc/self/smaps");
    const auto target = reinterpret_cast<std::uintptr_t>(address);
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t start = 0, end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> start >> dash >> end && dash == '-') {
            inside = target >= start && target < end;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return {};
}

} // namespace

TEST(PageMemory, RegionStartsOnALargePageAndIsZeroFilledAndWritableToItsRoundedEnd) {
    constexpr std::size_t kAsked = 3 * 1024 * 1024 + 5;
    const std::size_t rounded = PageMemory::RoundToLargePages(kAsked);
    EXPECT_EQ(rounded, 2 * PageMemory::kLargePageBytes);
    auto* region = static_cast<unsigned char*>(PageMemory::MapRegion(kAsked));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(region) % PageMemory::kLargePageBytes, 0u);
    EXPECT_EQ(region[0], 0);
    EXPECT_EQ(region[rounded - 1], 0);
    region[0] = 0x5A;
    region[rounded - 1] = 0xA5;
    EXPECT_EQ(region[0] + region[rounded - 1], 0xFF);
    PageMemory::UnmapRegion(region, kAsked);
}

TEST(PageMemory, RegionIsAdvisedForLargePagesWhereTheKernelHasThem) {
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "this kernel has no transparent large pages";
    void* region = PageMemory::MapRegion(PageMemory::kLargePageBytes);
    ASSERT_NE(region, nullptr);
    const std::string flags = FlagsOfMappingAt(region);
    EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
    PageMemory::UnmapRegion(region, PageMemory::kLargePageBytes);
}

TEST(PageMemory, NothingIsMappedForZeroBytesAndUnmappingNullIsIgnored) {
    EXPECT_EQ(PageMemory::MapRegion(0), nullptr);
    EXPECT_EQ(PageMemory::MapRegion(SIZE_MAX), nullptr);
    PageMemory::UnmapRegion(nullptr, PageMemory::kLargePageBytes);
}
