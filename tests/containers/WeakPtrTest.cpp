#include "containers/WeakPtr.h"

#include "core/memory/MemoryPool.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

class Target : public WeakPointerID {
public:
    int mValue = 5;
};

std::int64_t SlotBytesInUse() {
    return WeakPointerSlot::GetPool().GetUsedBytes();
}

} // namespace

TEST(WeakPtr, TwoWeakPointersShareOneSlotThatOutlivesTheObject) {
    const std::int64_t before = SlotBytesInUse();
    auto* target = new Target;
    WeakPtr<Target> first(target);
    WeakPtr<Target> second;
    second = target;
    ASSERT_NE(first.GetSlot(), nullptr);
    EXPECT_EQ(first.GetSlot(), second.GetSlot());
    EXPECT_EQ(first.GetSlot()->mCount, 2);
    EXPECT_EQ(second->mValue, 5);
    EXPECT_GT(SlotBytesInUse(), before);

    delete target;
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_EQ(second.Get(), nullptr);
    EXPECT_FALSE(first);

    first.Reset();
    EXPECT_GT(SlotBytesInUse(), before); // the second still uses the slot
    second.Reset();
    EXPECT_EQ(SlotBytesInUse(), before);
}

TEST(WeakPtr, AnObjectFreesAnUnusedSlotWhenDestroyed) {
    const std::int64_t before = SlotBytesInUse();
    auto* target = new Target;
    { WeakPtr<Target> weak(target); }
    EXPECT_NE(target->mpWeakPointerSlot, nullptr); // kept for the next weak pointer
    EXPECT_GT(SlotBytesInUse(), before);
    {
        WeakPtr<Target> again(target);
        EXPECT_EQ(again.GetSlot()->mCount, 1);
    }
    delete target;
    EXPECT_EQ(SlotBytesInUse(), before);
}

TEST(WeakPtr, AssigningTheSameObjectOrACopyKeepsTheCount) {
    Target target;
    WeakPtr<Target> weak(&target);
    weak = &target;
    WeakPtr<Target> copy(weak);
    copy = weak;
    WeakPtr<Target>& alias = weak;
    weak = alias;
    EXPECT_EQ(weak.GetSlot()->mCount, 2);
    copy = nullptr;
    EXPECT_EQ(copy.GetSlot(), nullptr);
    EXPECT_EQ(weak.GetSlot()->mCount, 1);
}

TEST(WeakPtr, ACopiedObjectHasItsOwnWeakPointers) {
    const std::int64_t before = SlotBytesInUse();
    {
        Target original;
        WeakPtr<Target> toOriginal(&original);
        Target copy(original);
        EXPECT_EQ(copy.mpWeakPointerSlot, nullptr);
        copy = original;
        EXPECT_EQ(copy.mpWeakPointerSlot, nullptr);
        WeakPtr<Target> toCopy(&copy);
        EXPECT_NE(toCopy.GetSlot(), toOriginal.GetSlot());
        EXPECT_EQ(toCopy.Get(), &copy);
    }
    EXPECT_EQ(SlotBytesInUse(), before);
}

TEST(WeakPtr, PointingElsewhereReleasesTheOldSlot) {
    const std::int64_t before = SlotBytesInUse();
    auto* first = new Target;
    Target second;
    WeakPtr<Target> weak(first);
    delete first; // the slot stays while the weak pointer holds it
    EXPECT_GT(SlotBytesInUse(), before);
    weak = &second;
    EXPECT_EQ(weak.Get(), &second);
    weak.Reset();
    EXPECT_EQ(second.mpWeakPointerSlot->mCount, 0);
}
