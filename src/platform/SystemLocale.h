#pragma once

#include <string>
#include <string_view>

// The user's language, as the locale variables tell it, numbered as the old system's primary
// language ids (Win32::kLang...). Reads the environment: main thread.
namespace SystemLocale {

// The locale that decides the language of messages: the first of LC_ALL, LC_MESSAGES and LANG
// that is set and not empty; "C" when none is.
std::string GetMessagesLocale();

// The primary language id of a locale name such as "de_CH.UTF-8": its language part (before
// '_', '.' or '@') ignoring case. kLangNeutral for "C", "POSIX" and languages the table does
// not know.
int PrimaryLanguageOfLocale(std::string_view locale);

// PrimaryLanguageOfLocale(GetMessagesLocale()).
int GetUserPrimaryLanguage();

} // namespace SystemLocale
