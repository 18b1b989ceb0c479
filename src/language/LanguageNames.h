#pragma once

#include "core/String.h"

#include <array>
#include <string_view>

// The languages the engine knows, by language number (1 to kLanguageCount; 0 is none), and the
// keywords of the two textual forms of lines and dialogs. Constants only: nothing to build.
namespace LanguageNames {

inline constexpr int kLanguageCount = 15;

// Index = language number; entry 0 is the empty name of "no language".
inline constexpr std::array<std::string_view, kLanguageCount + 1> kByNumber = {
    "",        "english", "german",  "french",     "italian", "japanese",  "korean",         "polish",
    "russian", "czech",   "spanish", "portuguese", "dutch",   "hungarian", "simple chinese", "traditional chinese",
};

// The order in which a name is tried against the known languages (case ignored).
inline constexpr std::array<std::string_view, kLanguageCount> kTestOrder = {
    "english",  "french", "german",     "italian",        "spanish",
    "russian",  "polish", "dutch",      "czech",          "hungarian",
    "japanese", "korean", "portuguese", "simple chinese", "traditional chinese",
};

inline constexpr std::string_view kDefaultLanguage = "english";
// A name no language has, kept after the list.
inline constexpr std::string_view kEndMarker = "e_N_D";
// A one-character text of code 7.
inline constexpr std::string_view kBell = "\x07";

// Keywords of the textual form of language resources, in their order.
inline constexpr std::array<std::string_view, 9> kResourceKeywords = {
    "id", "alias", "dlg", "animation", "voice", "flags", "prefix (", "text (", ")",
};

// Keywords of the textual form of dialogs, in their order. Only the braces are read: they delimit
// the directive blocks inside a line's text.
inline constexpr std::array<std::string_view, 21> kDialogKeywords = {
    "{",
    "}",
    ":",
    "id",
    "[",
    "]",
    "alias",
    "\n\n",
    "END",
    "END Conditional",
    "END Sequence",
    "END Parallel",
    "END Choices",
    "Choices:",
    "Conditional:",
    "Exchange:",
    "Folder:",
    "Sequence:",
    "Parallel:",
    "Start:",
    "Text:",
};
inline constexpr std::string_view kDirectiveOpen = kDialogKeywords[0];
inline constexpr std::string_view kDirectiveClose = kDialogKeywords[1];

} // namespace LanguageNames

// The number of a language name matched exactly (case included); 0 for any other name.
int LanguageNameToNumber(const String& name);
// The name of a language number; the empty String for any other number.
String LanguageNumberToName(int number);
// Whether the name is a known language, case ignored ("English " with its space is not).
bool IsValidLanguage(const String& name);
// "english".
String GetDefaultLanguage();
