#include "platform/CriticalSection.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(CriticalSection, TheHolderMayEnterAgainButOtherThreadsMayNot) {
    CriticalSection section;
    CriticalSectionLock outer(section);
    {
        CriticalSectionLock inner(section); // re-entry must not deadlock
        bool otherGotIn = true;
        std::thread other([&] {
            otherGotIn = section.TryEnter();
            if (otherGotIn)
                section.Leave();
        });
        other.join();
        EXPECT_FALSE(otherGotIn);
    }
    bool otherGotIn = true;
    std::thread other([&] {
        otherGotIn = section.TryEnter();
        if (otherGotIn)
            section.Leave();
    });
    other.join();
    EXPECT_FALSE(otherGotIn); // still held once by the outer lock
}

} // namespace
