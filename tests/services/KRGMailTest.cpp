// The mail service of a system without a mail facility: fixed answers, nothing made or kept.
#include "services/KRGMail.h"

#include "propertyset/PropertySet.h"
#include "resources/HandleObjectInfo.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

TEST(KRGMail, TheServiceAnswersEveryQueryWithItsFixedEmptyResult) {
    KRGMail* mail = GetMailService();
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(GetMailService(), mail) << "one service for the process";
    mail->Initialize();
    EXPECT_FALSE(mail->BeginSession());
    EXPECT_FALSE(mail->EndSession());
    EXPECT_EQ(mail->SendAllEmails(), 0);
    EXPECT_EQ(mail->GetContactAddressType(1), -1);
    EXPECT_FALSE(mail->CheckMailboxEmail(0));
    EXPECT_EQ(mail->GetNumMailboxEmails(0, 0, 0), 0);
    int count = 7;
    EXPECT_EQ(mail->GetMailboxEmailIDs(count, 0, 0, 0), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(mail->GetMailboxEmail(0, 1), nullptr);
    EXPECT_FALSE(mail->DeleteMailboxEmail(0, 1));
    mail->Update();
    EXPECT_EQ(mail->FindContact(1), nullptr);
    EXPECT_EQ(mail->FindAuthoredEmail(1), nullptr);
    EXPECT_TRUE(mail->GetContactIDs().empty());
    mail->RemoveContact(1); // nothing filed: nothing happens
    mail->Shutdown();
}

TEST(KRGMail, AnAuthoredEmailSendsNothingAndReleasesTheAttachmentHandle) {
    KRGAuthoredEmailNull email(3);
    EXPECT_EQ(email.mKind, 3);
    EXPECT_EQ(email.miUniqueID, UID::Owner::kNoID);
    email.SetSubject("Hello");
    email.SetText("Text");
    EXPECT_FALSE(email.AddRecipient(1));
    EXPECT_FALSE(email.AddFileAttachmentByName("save.save"));
    EXPECT_TRUE(email.CanBeSent());
    EXPECT_FALSE(email.Send());

    PropertySet set;
    Handle<PropertySet> handle = set.GetHandle();
    HandleObjectInfo* record = handle.GetObjectInfo();
    ASSERT_NE(record, nullptr);
    const int held = record->GetHandleCount();
    EXPECT_FALSE(email.AddFileAttachment(handle));
    EXPECT_EQ(record->GetHandleCount(), held) << "the copy passed in is released";
    EXPECT_FALSE(email.AddFileAttachment(std::move(handle)));
    EXPECT_EQ(record->GetHandleCount(), held - 1) << "the handle handed over is released";
}

TEST(KRGMail, ContactsAndMailboxEmailsAnswerEmptyTexts) {
    KRGContactNull contact;
    EXPECT_TRUE(contact.GetName().empty());
    EXPECT_EQ(contact.mState, 0);
    EXPECT_EQ(contact.mhProps.GetObject(), &contact.mProps) << "the handle refers to the contact's own set";

    KRGMailboxEmailNull email;
    EXPECT_TRUE(email.GetSubject().empty());
    EXPECT_TRUE(email.GetText().empty());
    EXPECT_EQ(email.GetNumAttachments(), 0);
    EXPECT_FALSE(email.SaveAttachmentAs(0, "out.txt"));
}

// A service that files what a platform with mail would make.
class FilingMail : public KRGMailNull {
public:
    void File(int id) {
        auto* contact = new KRGContactNull;
        contact->miUniqueID = id;
        mContacts[id] = contact;
        auto* email = new KRGAuthoredEmailNull(0);
        email->miUniqueID = id;
        mAuthoredEmails[id] = email;
    }
};

TEST(KRGMail, TheServiceOwnsWhatItFilesAndDeletesItWhenRemovedOrDestroyed) {
    // The leak checker proves the deletes.
    FilingMail mail;
    mail.File(4);
    mail.File(2);
    EXPECT_EQ(mail.GetContactIDs(), (std::vector<int>{2, 4}));
    ASSERT_NE(mail.FindContact(4), nullptr);
    EXPECT_EQ(mail.FindContact(4)->miUniqueID, 4);
    EXPECT_EQ(mail.FindAuthoredEmail(2)->miUniqueID, 2);
    mail.RemoveContact(4);
    mail.RemoveAuthoredEmail(2);
    EXPECT_EQ(mail.FindContact(4), nullptr);
    EXPECT_EQ(mail.FindAuthoredEmail(2), nullptr);
    EXPECT_EQ(mail.GetContactIDs(), (std::vector<int>{2}));
}

} // namespace
