#pragma once

#include "containers/Ptr.h"
#include "core/String.h"
#include "core/UID.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"
#include "resources/HandleBase.h"

#include <cstdint>
#include <map>
#include <vector>

// The in-game mail service: contacts with property sets, e-mails the player writes and e-mails
// in the player's mailbox. The abstract classes fix the data and the operations; a platform with
// a mail facility would subclass them. This system has none: the Null classes answer every
// operation with a fixed empty or negative result, and no contact or e-mail is ever made.
//
// Main thread only.

class KRGContact : public UID::Owner {
public:
    KRGContact();
    ~KRGContact() override = default;
    virtual String GetName() = 0;

    PropertySet mProps;
    Handle<PropertySet> mhProps; // refers to mProps
    std::int32_t mState = 0;
};

class KRGAuthoredEmail : public UID::Owner {
public:
    explicit KRGAuthoredEmail(std::int32_t kind) : mKind(kind) {}
    ~KRGAuthoredEmail() override = default;
    virtual void SetSubject(const String& subject) = 0;
    virtual void SetText(const String& text) = 0;
    virtual bool AddRecipient(int contactID) = 0;
    // Takes the handle over: the caller's reference is released whatever the answer.
    virtual bool AddFileAttachment(HandleBase attachment) = 0;
    virtual bool AddFileAttachmentByName(const String& name) = 0;
    virtual bool CanBeSent() { return true; }
    virtual bool Send() = 0;

    std::int32_t mKind;
};

class KRGMailboxEmail : public UID::Owner {
public:
    ~KRGMailboxEmail() override = default;
    virtual String GetSubject() = 0;
    virtual String GetText() = 0;
    virtual int GetNumAttachments() = 0;
    virtual bool SaveAttachmentAs(int index, const String& name) = 0;
};

// Contacts and authored e-mails are owned by the service, filed under their ids.
class KRGMail : public UID::Generator {
public:
    KRGMail() = default;
    KRGMail(const KRGMail&) = delete;
    KRGMail& operator=(const KRGMail&) = delete;
    // Deletes every contact and authored e-mail.
    ~KRGMail() override;

    virtual void Initialize() {}
    virtual void Shutdown() {}
    virtual bool BeginSession() { return false; }
    virtual bool EndSession() { return false; }
    virtual int SendAllEmails() = 0;
    // -1 when the contact has no address.
    virtual int GetContactAddressType(int contactID) = 0;
    virtual bool CheckMailboxEmail(int mailbox) = 0;
    virtual int GetNumMailboxEmails(int /*mailbox*/, int /*folder*/, int /*flags*/) { return 0; }
    // Writes the number of ids to count and answers it.
    virtual int GetMailboxEmailIDs(int& count, int /*mailbox*/, int /*folder*/, int /*flags*/) {
        count = 0;
        return 0;
    }
    virtual Ptr<KRGMailboxEmail> GetMailboxEmail(int mailbox, int emailID) = 0;
    virtual bool DeleteMailboxEmail(int mailbox, int emailID) = 0;
    virtual void Update() = 0;

    // The stored entry, or null.
    Ptr<KRGContact> FindContact(int contactID) const;
    Ptr<KRGAuthoredEmail> FindAuthoredEmail(int emailID) const;
    std::vector<int> GetContactIDs() const;
    // Deletes the entry filed under the id; nothing when none is.
    void RemoveContact(int contactID);
    void RemoveAuthoredEmail(int emailID);

protected:
    std::map<int, Ptr<KRGContact>> mContacts;
    std::map<int, Ptr<KRGAuthoredEmail>> mAuthoredEmails;
    std::int32_t mState = 0;
};

class KRGMailNull : public KRGMail {
public:
    int SendAllEmails() override { return 0; }
    int GetContactAddressType(int) override { return -1; }
    bool CheckMailboxEmail(int) override { return false; }
    Ptr<KRGMailboxEmail> GetMailboxEmail(int, int) override { return nullptr; }
    bool DeleteMailboxEmail(int, int) override { return false; }
    void Update() override {}
};

class KRGContactNull : public KRGContact {
public:
    String GetName() override { return String(); }
};

class KRGAuthoredEmailNull : public KRGAuthoredEmail {
public:
    explicit KRGAuthoredEmailNull(std::int32_t kind) : KRGAuthoredEmail(kind) {}
    void SetSubject(const String&) override {}
    void SetText(const String&) override {}
    bool AddRecipient(int) override { return false; }
    bool AddFileAttachment(HandleBase attachment) override;
    bool AddFileAttachmentByName(const String&) override { return false; }
    bool Send() override { return false; }
};

class KRGMailboxEmailNull : public KRGMailboxEmail {
public:
    String GetSubject() override { return String(); }
    String GetText() override { return String(); }
    int GetNumAttachments() override { return 0; }
    bool SaveAttachmentAs(int, const String&) override { return false; }
};

// The process's mail service; it lives until the process ends.
KRGMail* GetMailService();
