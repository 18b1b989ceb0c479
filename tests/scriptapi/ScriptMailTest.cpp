// The mail family: no mail store stands behind it, so every call answers its neutral result.
#include "ScriptFunctionFixture.h"

#include "app/GameEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ScriptMailTest = ScriptFunctionFixture;

TEST_F(ScriptMailTest, AddressTypesAndMailboxesAreCheckedIgnoringCase) {
    ExpectCases({
        {"return MailCreateEmail('CONSOLE_APP')", {"0"}, {}},
        {"return MailCreateEmail('Public_Email'), MailCreateEmail('console_email')", {"0", "0"}, {}},
        {"return MailCreateEmail('fax')", {"nil"}, {}},
        {"return MailCreateEmail()", {"nil"}, {}},
        {"local ids = MailGetMailboxEmailIDs('Inbox') return type(ids), next(ids)", {"\"table\"", "nil"}, {}},
        {"return type(MailGetMailboxEmailIDs('OUTBOX', 'console_app', true))", {"\"table\""}, {}},
        {"return MailGetMailboxEmailIDs('drafts')", {"nil"}, {}},
        {"return MailGetNumMailboxEmails('outbox', 'public_email', true), MailGetNumMailboxEmails('drafts')",
         {"0", "0"},
         {}},
    });
}

TEST_F(ScriptMailTest, EveryOtherCallAnswersItsNeutralResult) {
    ExpectCases({
        {"return MailInit('x')", {"\"x\""}, {}},
        {"return MailInit(1, 'two')", {"1", "\"two\""}, {}},
        {"return MailBeginSession(), MailEndSession()", {"false", "false"}, {}},
        {"local ids = MailGetAllContactIDs() return type(ids), next(ids)", {"\"table\"", "nil"}, {}},
        {"return MailGetContactName(3), MailGetContactProps(3), MailGetContactAddressType(3)",
         {"\"\"", "nil", "nil"},
         {}},
        {"return MailSetEmailSubject(0, 'Hi'), MailSetEmailText(0, 'Body'), MailAddEmailRecipient(0, 7)",
         {"false", "false", "false"},
         {}},
        {"return MailCanBeSent(0), MailSendAllEmails()", {"false", "0"}, {}},
        {"return MailCheckMailboxEmail('inbox')", {}, {}},
        {"return MailGetMailboxEmailSubject('inbox', 0), MailGetMailboxEmailText('inbox', 0)", {"\"\"", "\"\""}, {}},
        {"return MailGetMailboxEmailNumAttachments('inbox', 0), MailSaveMailboxEmailAttachmentAs('inbox', 0, 0, "
         "'a.txt'), MailDeleteMailboxEmail('inbox', 0)",
         {"0", "false", "false"},
         {}},
    });
}

TEST_F(ScriptMailTest, AttachingAFileEntersAndLeavesStorageAccess) {
    const int before = GameEngine::GetStorageAccessCount();
    ExpectCases({{"return MailAddEmailFileAttachment(0, 'photo.jpg')", {"false"}, {}}});
    EXPECT_EQ(GameEngine::GetStorageAccessCount(), before);
}

} // namespace
