#include "input/InputMapper.h"
#include "input/PlatformInputMapper.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class InputNamesTest : public testing::Test {
protected:
    InputNamesTest() { PlatformInputMapper::Initialize(); }
    ~InputNamesTest() override { PlatformInputMapper::Release(); }
};

TEST_F(InputNamesTest, CodesAreNamedWithThePlatformButtonsThatMapToThem) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0x300, "Mouse Left Button (Xbox A, Wii A, PS3 Cross)"},
        {0x201, "Button 1 (Xbox B, PS3 Circle)"},
        {0x200, "Button 0 (Xbox A, PS3 Cross)"},
        {0x20F, "D-Pad Left (Xbox Left, Wii Left, PS3 Left)"},
        {0x304, "Mouse Double Left Button (IPhone Double Tap)"},
        {0x208, "Button 8 (Xbox Left Trigger, Wii C, PS3 L2)"},
        {0x206, "Button 6 (Xbox Back, Wii Home, PS3 Select)"},
        {65, "A"},
        {90, "Z"},
        {48, "0"},
        {96, "NumberPad 0"},
        {123, "F12"},
        {0, "None"},
        {256, "Enter"},
        {0x20B, "Button 11 (Xbox Right Stick, PS3 R3)"},
        {0x302, "Mouse Middle Button"},
        {1303, "Gesture 2-Touches Swipe Down"},
        {0x999, " - UNKNOWN - "},
        {108, " - UNKNOWN - "},
        {-1, " - UNKNOWN - "},
        {0x1100, " - UNKNOWN - "},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(std::string(InputMapper::GetInputCodeName(code).c_str()), name) << code;
}

TEST_F(InputNamesTest, WithoutThePlatformTableOnlyBaseNamesAreGiven) {
    PlatformInputMapper::Release();
    EXPECT_EQ(std::string(InputMapper::GetInputCodeName(0x300).c_str()), "Mouse Left Button");
}

TEST_F(InputNamesTest, PlatformButtonsHaveTheirOwnNames) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0x1100, "Xbox A"},        {0x1109, "Xbox Back"},     {0x110F, "Xbox Down"},     {0x1200, "Wii A"},
        {0x120C, "Wii Z"},         {0x1303, "PS3 Cross"},     {0x130F, "PS3 Down"},      {0x1400, "IPhone Double Tap"},
        {0x1110, " - UNKNOWN - "}, {0x120D, " - UNKNOWN - "}, {0x1401, " - UNKNOWN - "},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(std::string(PlatformInputMapper::GetPlatformInputCodeName(code)), name) << code;
}

TEST_F(InputNamesTest, PlatformTableHoldsFiftyEntriesInItsOrder) {
    const auto& entries = PlatformInputMapper::Get()->GetEntries();
    ASSERT_EQ(entries.GetSize(), 50);
    EXPECT_EQ(entries[0].mPlatformInputCode, 0x1100);
    EXPECT_EQ(entries[0].mInputCode, 0x200);
    EXPECT_EQ(entries[1].mInputCode, 0x300);
    EXPECT_EQ(entries[8].mPlatformInputCode, 0x1109);
    EXPECT_EQ(entries[8].mInputCode, 0x206);
    EXPECT_EQ(entries[49].mPlatformInputCode, 0x1400);
    EXPECT_EQ(entries[49].mInputCode, 0x304);
}

} // namespace
