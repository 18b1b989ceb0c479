#include "language/LanguageNames.h"

int LanguageNameToNumber(const String& name) {
    for (int number = 1; number <= LanguageNames::kLanguageCount; ++number) {
        if (std::string_view(name) == LanguageNames::kByNumber[static_cast<std::size_t>(number)])
            return number;
    }
    return 0;
}

String LanguageNumberToName(int number) {
    if (number < 1 || number > LanguageNames::kLanguageCount)
        return String();
    return String(LanguageNames::kByNumber[static_cast<std::size_t>(number)]);
}

bool IsValidLanguage(const String& name) {
    for (std::string_view language : LanguageNames::kTestOrder) {
        if (name.EqualsNoCase(String(language)))
            return true;
    }
    return false;
}

String GetDefaultLanguage() {
    return String(LanguageNames::kDefaultLanguage);
}
