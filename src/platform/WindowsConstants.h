#pragma once

#include <cstdint>

// The numbering of the old system's window messages, virtual keys, window styles and message-box
// flags. The engine's window, input and message code was written against these numbers, and its
// engine key codes are the virtual-key numbers, so the stand-ins under src/platform speak them
// too. Only the values the engine uses are here; each name is the old one in our constant style
// (the key-down message is kWmKeyDown, the Return key kVkReturn).
namespace Win32 {

// Window messages.
constexpr uint32_t kWmNull = 0x0000;
constexpr uint32_t kWmCreate = 0x0001;
constexpr uint32_t kWmDestroy = 0x0002;
constexpr uint32_t kWmMove = 0x0003;
constexpr uint32_t kWmSize = 0x0005;
constexpr uint32_t kWmActivate = 0x0006;
constexpr uint32_t kWmSetFocus = 0x0007;
constexpr uint32_t kWmKillFocus = 0x0008;
constexpr uint32_t kWmSetText = 0x000C;
constexpr uint32_t kWmClose = 0x0010;
constexpr uint32_t kWmQuit = 0x0012;
constexpr uint32_t kWmShowWindow = 0x0018;
constexpr uint32_t kWmActivateApp = 0x001C;
constexpr uint32_t kWmSetCursor = 0x0020;
constexpr uint32_t kWmSetIcon = 0x0080;
constexpr uint32_t kWmKeyDown = 0x0100;
constexpr uint32_t kWmKeyUp = 0x0101;
constexpr uint32_t kWmChar = 0x0102;
constexpr uint32_t kWmSysKeyDown = 0x0104;
constexpr uint32_t kWmSysKeyUp = 0x0105;
constexpr uint32_t kWmMouseMove = 0x0200;
constexpr uint32_t kWmLButtonDown = 0x0201;
constexpr uint32_t kWmLButtonUp = 0x0202;
constexpr uint32_t kWmLButtonDblClk = 0x0203;
constexpr uint32_t kWmRButtonDown = 0x0204;
constexpr uint32_t kWmRButtonUp = 0x0205;
constexpr uint32_t kWmRButtonDblClk = 0x0206;
constexpr uint32_t kWmMButtonDown = 0x0207;
constexpr uint32_t kWmMButtonUp = 0x0208;
constexpr uint32_t kWmMButtonDblClk = 0x0209;
constexpr uint32_t kWmMouseWheel = 0x020A;
constexpr uint32_t kWmPowerBroadcast = 0x0218;
constexpr uint32_t kWmDeviceChange = 0x0219;
constexpr uint32_t kWmExitSizeMove = 0x0232;
constexpr uint32_t kWmMouseLeave = 0x02A3;

// kWmActivate: wParam.
constexpr uint32_t kWaInactive = 0;
constexpr uint32_t kWaActive = 1;
// kWmSize: wParam.
constexpr uint32_t kSizeRestored = 0;
// kWmPowerBroadcast: wParam.
constexpr uint32_t kPbtApmSuspend = 4;
constexpr uint32_t kPbtApmResumeSuspend = 7;
// kWmSetIcon: wParam.
constexpr uint32_t kIconSmall = 0;
constexpr uint32_t kIconBig = 1;

// Key messages: lParam bits. Bits 0-15 hold the repeat count.
constexpr uint32_t kKeyContextBit = 1u << 29;    // Alt was down
constexpr uint32_t kKeyPreviousBit = 1u << 30;   // the key was already down: an automatic repeat
constexpr uint32_t kKeyTransitionBit = 1u << 31; // the key is being released

// Mouse messages: the buttons and keys held, in wParam (low word for the wheel).
constexpr uint32_t kMkLButton = 0x0001;
constexpr uint32_t kMkRButton = 0x0002;
constexpr uint32_t kMkShift = 0x0004;
constexpr uint32_t kMkControl = 0x0008;
constexpr uint32_t kMkMButton = 0x0010;
// One notch of the wheel, the unit of the signed high word of kWmMouseWheel's wParam.
constexpr int kWheelDelta = 120;

// Virtual keys.
constexpr int kVkLButton = 0x01;
constexpr int kVkRButton = 0x02;
constexpr int kVkMButton = 0x04;
constexpr int kVkXButton1 = 0x05;
constexpr int kVkXButton2 = 0x06;
constexpr int kVkBack = 0x08;
constexpr int kVkTab = 0x09;
constexpr int kVkClear = 0x0C;
constexpr int kVkReturn = 0x0D;
constexpr int kVkShift = 0x10;
constexpr int kVkControl = 0x11;
constexpr int kVkMenu = 0x12; // Alt
constexpr int kVkPause = 0x13;
constexpr int kVkCapital = 0x14;
constexpr int kVkEscape = 0x1B;
constexpr int kVkSpace = 0x20;
constexpr int kVkPrior = 0x21; // Page Up
constexpr int kVkNext = 0x22;  // Page Down
constexpr int kVkEnd = 0x23;
constexpr int kVkHome = 0x24;
constexpr int kVkLeft = 0x25;
constexpr int kVkUp = 0x26;
constexpr int kVkRight = 0x27;
constexpr int kVkDown = 0x28;
constexpr int kVkPrint = 0x2A;
constexpr int kVkSnapshot = 0x2C; // Print Screen
constexpr int kVkInsert = 0x2D;
constexpr int kVkDelete = 0x2E;
constexpr int kVkHelp = 0x2F;
constexpr int kVk0 = 0x30; // digits: kVk0 + n
constexpr int kVk9 = 0x39;
constexpr int kVkA = 0x41; // letters: kVkA + n
constexpr int kVkZ = 0x5A;
constexpr int kVkLWin = 0x5B;
constexpr int kVkRWin = 0x5C;
constexpr int kVkApps = 0x5D;
constexpr int kVkNumpad0 = 0x60;
constexpr int kVkNumpad9 = 0x69;
constexpr int kVkMultiply = 0x6A;
constexpr int kVkAdd = 0x6B;
constexpr int kVkSeparator = 0x6C;
constexpr int kVkSubtract = 0x6D;
constexpr int kVkDecimal = 0x6E;
constexpr int kVkDivide = 0x6F;
constexpr int kVkF1 = 0x70; // F1 to F24: kVkF1 + n - 1
constexpr int kVkF4 = 0x73;
constexpr int kVkF10 = 0x79;
constexpr int kVkF12 = 0x7B;
constexpr int kVkF13 = 0x7C;
constexpr int kVkF24 = 0x87;
constexpr int kVkNumLock = 0x90;
constexpr int kVkScroll = 0x91;
constexpr int kVkLShift = 0xA0;
constexpr int kVkRShift = 0xA1;
constexpr int kVkLControl = 0xA2;
constexpr int kVkRControl = 0xA3;
constexpr int kVkLMenu = 0xA4;
constexpr int kVkRMenu = 0xA5;
constexpr int kVkOem1 = 0xBA;      // ; (US layout)
constexpr int kVkOemPlus = 0xBB;   // =
constexpr int kVkOemComma = 0xBC;  // ,
constexpr int kVkOemMinus = 0xBD;  // -
constexpr int kVkOemPeriod = 0xBE; // .
constexpr int kVkOem2 = 0xBF;      // /
constexpr int kVkOem3 = 0xC0;      // `
constexpr int kVkOem4 = 0xDB;      // [
constexpr int kVkOem5 = 0xDC;      // backslash
constexpr int kVkOem6 = 0xDD;      // ]
constexpr int kVkOem7 = 0xDE;      // '
// Key states hold one entry per virtual key below this.
constexpr int kVirtualKeyCount = 256;

// Window styles.
constexpr uint32_t kWsOverlapped = 0x00000000;
constexpr uint32_t kWsPopup = 0x80000000;
constexpr uint32_t kWsChild = 0x40000000;
constexpr uint32_t kWsVisible = 0x10000000;
constexpr uint32_t kWsCaption = 0x00C00000; // two bits: kWsBorder and kWsDlgFrame
constexpr uint32_t kWsBorder = 0x00800000;
constexpr uint32_t kWsDlgFrame = 0x00400000;
constexpr uint32_t kWsSysMenu = 0x00080000;
constexpr uint32_t kWsThickFrame = 0x00040000;
constexpr uint32_t kWsMinimizeBox = 0x00020000;
constexpr uint32_t kWsMaximizeBox = 0x00010000;
// Extended window styles.
constexpr uint32_t kWsExTopmost = 0x00000008;
constexpr uint32_t kWsExWindowEdge = 0x00000100;
constexpr uint32_t kWsExAppWindow = 0x00040000;
// Window-class styles.
constexpr uint32_t kCsDblClks = 0x0008; // double clicks are reported

// The style words a window keeps, by the index the old calls took.
constexpr int kGwlStyle = -16;
constexpr int kGwlExStyle = -20;

// Show commands.
constexpr int kSwHide = 0;
constexpr int kSwShowNormal = 1;
constexpr int kSwShowMinimized = 2;
constexpr int kSwShowMaximized = 3;
constexpr int kSwShowNoActivate = 4;
constexpr int kSwShow = 5;
constexpr int kSwMinimize = 6;
constexpr int kSwShowMinNoActive = 7;
constexpr int kSwShowNa = 8;
constexpr int kSwRestore = 9;

// Window placement: where a window goes in the order, and what the call leaves alone.
constexpr int kHwndTop = 0;
constexpr int kHwndBottom = 1;
constexpr int kHwndTopmost = -1;
constexpr int kHwndNoTopmost = -2;
constexpr uint32_t kSwpNoSize = 0x0001;
constexpr uint32_t kSwpNoMove = 0x0002;
constexpr uint32_t kSwpNoZOrder = 0x0004;
constexpr uint32_t kSwpNoRedraw = 0x0008;
constexpr uint32_t kSwpNoActivate = 0x0010;

// Mouse tracking requests.
constexpr uint32_t kTmeLeave = 0x00000002;
constexpr uint32_t kTmeCancel = 0x80000000;

// Message-box flags: the buttons, the icon, the default button and the modality.
constexpr uint32_t kMbOk = 0x0;
constexpr uint32_t kMbOkCancel = 0x1;
constexpr uint32_t kMbAbortRetryIgnore = 0x2;
constexpr uint32_t kMbYesNoCancel = 0x3;
constexpr uint32_t kMbYesNo = 0x4;
constexpr uint32_t kMbRetryCancel = 0x5;
constexpr uint32_t kMbTypeMask = 0xF;
constexpr uint32_t kMbIconError = 0x10;
constexpr uint32_t kMbIconQuestion = 0x20;
constexpr uint32_t kMbIconWarning = 0x30; // the exclamation icon
constexpr uint32_t kMbIconInformation = 0x40;
constexpr uint32_t kMbIconMask = 0xF0;
constexpr uint32_t kMbDefButton1 = 0x000;
constexpr uint32_t kMbDefButton2 = 0x100;
constexpr uint32_t kMbDefButton3 = 0x200;
constexpr uint32_t kMbDefButtonMask = 0xF00;
constexpr uint32_t kMbSystemModal = 0x1000;
constexpr uint32_t kMbTaskModal = 0x2000;
// Message-box answers.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdAbort = 3;
constexpr int kIdRetry = 4;
constexpr int kIdIgnore = 5;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

// Primary language ids: the low 8 bits of a language id.
constexpr int kLangNeutral = 0x00;
constexpr int kLangChinese = 0x04;
constexpr int kLangGerman = 0x07;
constexpr int kLangEnglish = 0x09;
constexpr int kLangSpanish = 0x0A;
constexpr int kLangFrench = 0x0C;
constexpr int kLangItalian = 0x10;
constexpr int kLangJapanese = 0x11;
constexpr int kLangKorean = 0x12;
constexpr int kLangDutch = 0x13;

} // namespace Win32
