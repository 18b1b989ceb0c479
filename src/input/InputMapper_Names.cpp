#include "input/InputMapper.h"
#include "input/PlatformInputMapper.h"

namespace {

struct InputCodeName {
    int mCode;
    const char* mpName;
};

// The names of single codes; the runs (digits, letters, number pad, F keys, buttons) are formed
// in GetBaseInputCodeName.
constexpr InputCodeName kSingleCodeNames[] = {
    {0, "None"},
    {8, "Backspace"},
    {9, "Tab"},
    {12, "Clear"},
    {13, "Return"},
    {16, "Shift"},
    {17, "Control"},
    {18, "Alt"},
    {19, "Pause"},
    {20, "Caps Lock"},
    {27, "Escape"},
    {32, "Space Bar"},
    {33, "Page Up"},
    {34, "Page Down"},
    {35, "End"},
    {36, "Home"},
    {37, "Left"},
    {38, "Up"},
    {39, "Right"},
    {40, "Down"},
    {42, "Print Screen"},
    {44, "Snapshot"},
    {45, "Insert"},
    {46, "Delete"},
    {47, "Delp"},
    {91, "Left Windows"},
    {92, "Right Windows"},
    {93, "Application"},
    {106, "NumberPad *"},
    {107, "NumberPad +"},
    {109, "NumberPad -"},
    {110, "NumberPad ."},
    {111, "NumberPad /"},
    {144, "Num Lock"},
    {145, "Scroll Lock"},
    {160, "Left Shift"},
    {161, "Right Shift"},
    {162, "Left Control"},
    {163, "Right Control"},
    {164, "Left Menu"},
    {165, "Right Menu"},
    {186, "Colon"},
    {187, "Equals"},
    {188, "Comma"},
    {189, "Minus"},
    {190, "Period"},
    {191, "Slash"},
    {192, "Tilde"},
    {219, "Left Bracket"},
    {220, "Backslash"},
    {221, "Right Bracket"},
    {222, "Quote"},
    {256, "Enter"},
    {524, "D-Pad Up"},
    {525, "D-Pad Down"},
    {526, "D-Pad Right"},
    {527, "D-Pad Left"},
    {768, "Mouse Left Button"},
    {769, "Mouse Right Button"},
    {770, "Mouse Middle Button"},
    {771, "Mouse X Button"},
    {772, "Mouse Double Left Button"},
    {784, "Mouse Move"},
    {800, "Mouse Rollover"},
    {801, "Mouse Wheel Up"},
    {802, "Mouse Wheel Down"},
    {1024, "Left stick move"},
    {1025, "Right stick move"},
    {1026, "Trigger move"},
    {1280, "Gesture 2-Touch Single Tap"},
    {1281, "Gesture 2-Touch Double Tap"},
    {1296, "Gesture 1-Touch Swipe Left"},
    {1297, "Gesture 1-Touch Swipe Up"},
    {1298, "Gesture 1-Touch Swipe Right"},
    {1299, "Gesture 1-Touch Swipe Down"},
    {1300, "Gesture 2-Touches Swipe Left"},
    {1301, "Gesture 2-Touches Swipe Up"},
    {1302, "Gesture 2-Touches Swipe Right"},
    {1303, "Gesture 2-Touches Swipe Down"},
};

constexpr const char* kDigitNames[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr const char* kLetterNames[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                        "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
constexpr const char* kNumberPadNames[] = {"NumberPad 0", "NumberPad 1", "NumberPad 2", "NumberPad 3", "NumberPad 4",
                                           "NumberPad 5", "NumberPad 6", "NumberPad 7", "NumberPad 8", "NumberPad 9"};
constexpr const char* kFunctionKeyNames[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
constexpr const char* kButtonNames[] = {"Button 0", "Button 1", "Button 2", "Button 3", "Button 4",  "Button 5",
                                        "Button 6", "Button 7", "Button 8", "Button 9", "Button 10", "Button 11"};

static_assert(std::size(kSingleCodeNames) + std::size(kDigitNames) + std::size(kLetterNames) +
                      std::size(kNumberPadNames) + std::size(kFunctionKeyNames) + std::size(kButtonNames) ==
                  149,
              "every base name once");

} // namespace

const char* InputMapper::GetBaseInputCodeName(int code) {
    if (code >= 48 && code <= 57)
        return kDigitNames[code - 48];
    if (code >= 65 && code <= 90)
        return kLetterNames[code - 65];
    if (code >= 96 && code <= 105)
        return kNumberPadNames[code - 96];
    if (code >= 112 && code <= 123)
        return kFunctionKeyNames[code - 112];
    if (code >= 512 && code <= 523)
        return kButtonNames[code - 512];
    for (const InputCodeName& entry : kSingleCodeNames) {
        if (entry.mCode == code)
            return entry.mpName;
    }
    return kUnknownName;
}

String InputMapper::GetInputCodeName(int code) {
    String name = GetBaseInputCodeName(code);
    const PlatformInputMapper* platform = PlatformInputMapper::Get();
    if (platform == nullptr)
        return name;
    DCArray<int> platformCodes;
    platform->CollectPlatformCodes(code, platformCodes);
    if (platformCodes.GetSize() == 0)
        return name;
    name += " (";
    for (int i = 0; i < platformCodes.GetSize(); ++i) {
        if (i > 0)
            name += ", ";
        name += PlatformInputMapper::GetPlatformInputCodeName(platformCodes[i]);
    }
    name += ")";
    return name;
}
