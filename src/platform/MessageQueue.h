#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

// A window of the window system; 0 is none.
using WindowHandle = uint32_t;
constexpr WindowHandle kNoWindow = 0;

// One window message, numbered as in platform/WindowsConstants.h.
struct WindowMessage {
    WindowHandle mWindow = kNoWindow;
    uint32_t mMessage = 0;
    uintptr_t mWParam = 0;
    intptr_t mLParam = 0;
    // The millisecond clock (Clock::GetMilliseconds) when the message was posted.
    uint32_t mTime = 0;
};

// Two signed 16-bit halves packed as the old messages pack positions and wheel deltas.
inline intptr_t MakeMessageParam(int low, int high) {
    return static_cast<intptr_t>(static_cast<uint32_t>(static_cast<uint16_t>(low)) |
                                 (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16));
}
inline int LowWordSigned(intptr_t param) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uintptr_t>(param) & 0xFFFF));
}
inline int HighWordSigned(intptr_t param) {
    return static_cast<int16_t>(static_cast<uint16_t>((static_cast<uintptr_t>(param) >> 16) & 0xFFFF));
}

// The posted messages of the process, first in, first out. A quit request is an ordinary
// message (Win32::kWmQuit, the exit code in wParam) queued behind those posted before it.
// Every operation is thread-safe: any thread may post, while one thread takes messages off.
class MessageQueue {
public:
    static constexpr uint32_t kInfinite = 0xFFFFFFFF;
    // Messages beyond this are refused, so a runaway poster cannot exhaust memory.
    static constexpr std::size_t kMaxMessages = 1u << 16;

    // Stamps the time and appends the message; false when the queue is full.
    bool Post(WindowMessage message);
    bool PostQuit(int exitCode);

    // The oldest message into *message; with remove it leaves the queue. False when empty.
    bool Peek(WindowMessage* message, bool remove);
    // Blocks until a message is queued or the milliseconds pass; whether one is queued.
    bool Wait(uint32_t milliseconds);

    std::size_t GetCount() const;
    void Clear();

private:
    mutable std::mutex mMutex;
    std::condition_variable mPosted;
    std::deque<WindowMessage> mMessages;
};
