#include "platform/SystemLocale.h"

#include "platform/PlatformPath.h"
#include "platform/WindowsConstants.h"

#include <cstdlib>

namespace SystemLocale {

std::string GetMessagesLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0')
            return value;
    }
    return "C";
}

int PrimaryLanguageOfLocale(std::string_view locale) {
    const size_t end = locale.find_first_of("_.@");
    const std::string language = PlatformPath::ToLowerAscii(locale.substr(0, end));
    struct Entry {
        const char* code;
        int id;
    };
    // ISO 639 codes, two and three letters.
    static constexpr Entry kLanguages[] = {
        {"de", Win32::kLangGerman},   {"deu", Win32::kLangGerman},   {"ger", Win32::kLangGerman},
        {"en", Win32::kLangEnglish},  {"eng", Win32::kLangEnglish},  {"es", Win32::kLangSpanish},
        {"spa", Win32::kLangSpanish}, {"fr", Win32::kLangFrench},    {"fra", Win32::kLangFrench},
        {"fre", Win32::kLangFrench},  {"it", Win32::kLangItalian},   {"ita", Win32::kLangItalian},
        {"ja", Win32::kLangJapanese}, {"jpn", Win32::kLangJapanese}, {"ko", Win32::kLangKorean},
        {"kor", Win32::kLangKorean},  {"nl", Win32::kLangDutch},     {"nld", Win32::kLangDutch},
        {"dut", Win32::kLangDutch},   {"zh", Win32::kLangChinese},   {"zho", Win32::kLangChinese},
        {"chi", Win32::kLangChinese},
    };
    for (const Entry& entry : kLanguages) {
        if (language == entry.code)
            return entry.id;
    }
    return Win32::kLangNeutral;
}

int GetUserPrimaryLanguage() {
    return PrimaryLanguageOfLocale(GetMessagesLocale());
}

} // namespace SystemLocale
