#include "platform/MessageQueue.h"

#include "platform/Clock.h"
#include "platform/WindowsConstants.h"

#include <chrono>

bool MessageQueue::Post(WindowMessage message) {
    message.mTime = Clock::Get().GetMilliseconds();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mMessages.size() >= kMaxMessages)
            return false;
        mMessages.push_back(message);
    }
    mPosted.notify_all();
    return true;
}

bool MessageQueue::PostQuit(int exitCode) {
    WindowMessage message;
    message.mMessage = Win32::kWmQuit;
    message.mWParam = static_cast<uintptr_t>(static_cast<intptr_t>(exitCode));
    return Post(message);
}

bool MessageQueue::Peek(WindowMessage* message, bool remove) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mMessages.empty())
        return false;
    *message = mMessages.front();
    if (remove)
        mMessages.pop_front();
    return true;
}

bool MessageQueue::Wait(uint32_t milliseconds) {
    std::unique_lock<std::mutex> lock(mMutex);
    const auto ready = [this] { return !mMessages.empty(); };
    if (milliseconds == kInfinite) {
        mPosted.wait(lock, ready);
        return true;
    }
    return mPosted.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
}

std::size_t MessageQueue::GetCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mMessages.size();
}

void MessageQueue::Clear() {
    std::lock_guard<std::mutex> lock(mMutex);
    mMessages.clear();
}
