// What the system tells of itself: processor name, distribution and kernel, the user's language.
#include "platform/ProcessorInfo.h"
#include "platform/SystemLocale.h"
#include "platform/SystemVersion.h"
#include "platform/WindowsConstants.h"
#include "testsupport/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ProcessorInfo, TheNameIsTheFirstModelNameLine) {
    const std::string cpuinfo = "processor\t: 0\n"
                                "vendor_id\t: GenuineIntel\n"
                                "model\t\t: 158\n"
                                "model name\t:  Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz \r\n"
                                "processor\t: 1\n"
                                "model name\t: second\n";
    std::string name = "unchanged";
    ASSERT_TRUE(ProcessorInfo::ParseProcessorName(cpuinfo, &name));
    EXPECT_EQ(name, "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
    for (const char* without : {"", "processor\t: 0\nmodel\t\t: 158\n", "model name\t:   \n"}) {
        name = "unchanged";
        EXPECT_FALSE(ProcessorInfo::ParseProcessorName(without, &name)) << without;
        EXPECT_EQ(name, "unchanged");
    }
}

TEST(SystemVersionInfo, OsReleaseValuesLoseTheirQuotesAndEscapes) {
    const std::string text = "# comment: PRETTY_NAME=\"no\"\n"
                             "NAME=\"Debian GNU/Linux\"\n"
                             "VERSION_ID=\"12\"\n"
                             "  PRETTY_NAME=\"Debian \\\"GNU\\\"/Linux 12 (bookworm)\"\n"
                             "ID=debian\n"
                             "QUOTED='single $quoted'\n";
    struct Case {
        const char* key;
        bool present;
        const char* value;
    };
    const Case cases[] = {
        {"PRETTY_NAME", true, "Debian \"GNU\"/Linux 12 (bookworm)"},
        {"NAME", true, "Debian GNU/Linux"},
        {"ID", true, "debian"},
        {"QUOTED", true, "single $quoted"},
        {"VERSION", false, ""},
        {"comment: PRETTY_NAME", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::string value;
        EXPECT_EQ(SystemVersionInfo::ParseOsRelease(text, c.key, &value), c.present);
        EXPECT_EQ(value, c.value);
    }
}

TEST(SystemVersionInfo, ThisMachineHasAKernel) {
    SystemVersion version;
    ASSERT_TRUE(SystemVersionInfo::Read(&version));
    EXPECT_EQ(version.mKernelName, "Linux");
    EXPECT_FALSE(version.mKernelRelease.empty());
    EXPECT_FALSE(version.mMachine.empty());
}

TEST(SystemLocale, TheLanguagePartOfALocaleNamesThePrimaryLanguage) {
    struct Case {
        const char* locale;
        int language;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", Win32::kLangGerman},  {"de_CH", Win32::kLangGerman},
        {"DE_at@euro", Win32::kLangGerman},   {"fr_CA.UTF-8", Win32::kLangFrench},
        {"it", Win32::kLangItalian},          {"es_MX.UTF-8", Win32::kLangSpanish},
        {"en_GB.UTF-8", Win32::kLangEnglish}, {"ja_JP.eucJP", Win32::kLangJapanese},
        {"nl_BE", Win32::kLangDutch},         {"zh_TW.UTF-8", Win32::kLangChinese},
        {"ko_KR", Win32::kLangKorean},        {"deu", Win32::kLangGerman},
        {"C", Win32::kLangNeutral},           {"POSIX", Win32::kLangNeutral},
        {"C.UTF-8", Win32::kLangNeutral},     {"", Win32::kLangNeutral},
        {"pt_BR.UTF-8", Win32::kLangNeutral}, {"den_DK", Win32::kLangNeutral},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemLocale::PrimaryLanguageOfLocale(c.locale), c.language) << c.locale;
}

TEST(SystemLocale, LcAllThenLcMessagesThenLangDecide) {
    ScopedEnvironment environment;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        environment.Unset(name);
    EXPECT_EQ(SystemLocale::GetMessagesLocale(), "C");
    environment.Set("LANG", "it_IT.UTF-8");
    EXPECT_EQ(SystemLocale::GetUserPrimaryLanguage(), Win32::kLangItalian);
    environment.Set("LC_MESSAGES", "fr_FR.UTF-8");
    EXPECT_EQ(SystemLocale::GetUserPrimaryLanguage(), Win32::kLangFrench);
    environment.Set("LC_ALL", "");
    EXPECT_EQ(SystemLocale::GetMessagesLocale(), "fr_FR.UTF-8"); // empty counts as unset
    environment.Set("LC_ALL", "de_CH.UTF-8");
    EXPECT_EQ(SystemLocale::GetUserPrimaryLanguage(), Win32::kLangGerman);
}

} // namespace
