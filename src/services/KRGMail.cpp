#include "services/KRGMail.h"

KRGContact::KRGContact() : mhProps(mProps.GetHandle()) {}

KRGMail::~KRGMail() {
    for (auto& [id, contact] : mContacts)
        delete contact.Get();
    for (auto& [id, email] : mAuthoredEmails)
        delete email.Get();
}

Ptr<KRGContact> KRGMail::FindContact(int contactID) const {
    const auto found = mContacts.find(contactID);
    return found != mContacts.end() ? found->second : nullptr;
}

Ptr<KRGAuthoredEmail> KRGMail::FindAuthoredEmail(int emailID) const {
    const auto found = mAuthoredEmails.find(emailID);
    return found != mAuthoredEmails.end() ? found->second : nullptr;
}

std::vector<int> KRGMail::GetContactIDs() const {
    std::vector<int> ids;
    for (const auto& [id, contact] : mContacts)
        ids.push_back(id);
    return ids;
}

void KRGMail::RemoveContact(int contactID) {
    const auto found = mContacts.find(contactID);
    if (found == mContacts.end())
        return;
    KRGContact* contact = found->second.Get();
    mContacts.erase(found);
    delete contact;
}

void KRGMail::RemoveAuthoredEmail(int emailID) {
    const auto found = mAuthoredEmails.find(emailID);
    if (found == mAuthoredEmails.end())
        return;
    KRGAuthoredEmail* email = found->second.Get();
    mAuthoredEmails.erase(found);
    delete email;
}

bool KRGAuthoredEmailNull::AddFileAttachment(HandleBase attachment) {
    attachment.Clear();
    return false;
}

KRGMail* GetMailService() {
    static KRGMailNull service;
    return &service;
}
