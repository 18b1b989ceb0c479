#include "app/SystemMessages.h"

#include <algorithm>
#include <cstring>

PendingSystemMessages& PendingSystemMessages::Get() {
    // Never destroyed: a call still pending at exit may hold engine objects whose pools are gone.
    static PendingSystemMessages& queue = *new PendingSystemMessages();
    return queue;
}

int PendingSystemMessages::Add(Call call) {
    const int id = GetNextUniqueID(true);
    mPendingIds.push_back(id);
    mCalls[id] = std::move(call);
    return id;
}

void PendingSystemMessages::Process() {
    // The count is read again after every call: a call may add another.
    for (std::size_t i = 0; i < mPendingIds.size(); ++i) {
        auto it = mCalls.find(mPendingIds[i]);
        if (it == mCalls.end() || !it->second)
            continue;
        // A copy: the call may add to the map and move what the iterator refers to.
        Call call = it->second;
        call();
    }
    mPendingIds.clear();
    mCalls.clear();
}

void ProcessPendingSystemMessages() {
    PendingSystemMessages::Get().Process();
}

SystemMessageBase::SystemMessageBase(int id, int kind, float duration, bool flag)
    : mKind(kind), mDuration(duration), mMessageID(id), mbFlag(flag) {}

SystemMessageBase::~SystemMessageBase() {
    ClearDefaultText();
}

void SystemMessageBase::SetText(int key, const char* text) {
    if (key == kDefaultTextKey) {
        SetDefaultText(text);
        return;
    }
    mTexts[key] = text;
}

const char* SystemMessageBase::GetText(int key) const {
    auto it = mTexts.find(key);
    return it != mTexts.end() ? it->second : nullptr;
}

void SystemMessageBase::SetDefaultText(const char* text) {
    ClearDefaultText();
    if (text == nullptr)
        return;
    const std::size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    mTexts[kDefaultTextKey] = copy;
}

const char* SystemMessageBase::GetDefaultText() const {
    return GetText(kDefaultTextKey);
}

void SystemMessageBase::ClearDefaultText() {
    auto it = mTexts.find(kDefaultTextKey);
    if (it == mTexts.end())
        return;
    delete[] it->second;
    mTexts.erase(it);
}

SystemMessageCollectionBase::~SystemMessageCollectionBase() {
    for (auto& [id, message] : mMessages)
        delete message;
}

bool SystemMessageCollectionBase::Has(int id) const {
    return mMessages.count(id) != 0;
}

SystemMessageBase* SystemMessageCollectionBase::Find(int id) const {
    auto it = mMessages.find(id);
    return it != mMessages.end() ? it->second : nullptr;
}

SystemMessageBase* SystemMessageCollectionBase::Get(int id) const {
    return Find(id);
}

SystemMessageBase* SystemMessageCollectionBase::GetOrCreate(int id) {
    if (SystemMessageBase* known = Find(id))
        return known;
    SystemMessageBase* message = CreateMessage();
    if (message == nullptr)
        return nullptr;
    message->SetMessageID(id);
    mMessages[id] = message;
    return message;
}

int SystemMessageCollectionBase::Show(int id) {
    auto shown = std::find(mShown.begin(), mShown.end(), id);
    if (shown != mShown.end())
        return static_cast<int>(shown - mShown.begin());
    while (!mShown.empty()) {
        const int front = mShown.front();
        if (SystemMessageBase* message = Find(front))
            message->Close();
        // Closing may have changed the list itself.
        if (!mShown.empty() && mShown.front() == front)
            mShown.erase(mShown.begin());
    }
    mShown.push_back(id);
    return static_cast<int>(mShown.size()) - 1;
}

void SystemMessageCollectionBase::Remove(int id) {
    mShown.erase(std::remove(mShown.begin(), mShown.end(), id), mShown.end());
}

int SystemMessageCollectionBase::GetFront() const {
    return mShown.empty() ? -1 : mShown.front();
}

void SystemMessageCollectionBase::ClearAllDefaultTexts() {
    for (auto& [id, message] : mMessages)
        message->ClearDefaultText();
}
