#include "core/TlsPtr.h"

#include "core/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

std::atomic<int> gLiveCounters{0};

struct Counter {
    Counter() { ++gLiveCounters; }
    ~Counter() { --gLiveCounters; }
    int mValue = 0;
};

struct WorkerView {
    TlsPtr<Counter>* mpSlot;
    Counter* mpFirst = nullptr;
    Counter* mpSecond = nullptr;
};

int UseSlotOnWorker(void* argument) {
    WorkerView& view = *static_cast<WorkerView*>(argument);
    view.mpFirst = view.mpSlot->Get();
    view.mpFirst->mValue = 7;
    view.mpSecond = view.mpSlot->Get();
    return 0;
}

TEST(TlsPtr, CreatesTheObjectOnFirstUseAndReturnsItAfterwards) {
    int before = gLiveCounters.load();
    {
        TlsPtr<Counter> slot;
        EXPECT_EQ(gLiveCounters.load(), before);
        Counter* first = slot.Get();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(slot.Get(), first);
        slot->mValue = 3;
        EXPECT_EQ((*slot).mValue, 3);
        EXPECT_EQ(gLiveCounters.load(), before + 1);
    }
    EXPECT_EQ(gLiveCounters.load(), before);
}

TEST(TlsPtr, AStartedThreadGetsItsOwnObjectAndLeavesTheMainOneAlone) {
    int before = gLiveCounters.load();
    {
        TlsPtr<Counter> slot;
        Counter* mine = slot.Get();
        mine->mValue = 1;

        WorkerView view{&slot};
        Thread worker(&UseSlotOnWorker, &view);
        ASSERT_TRUE(worker.Start());
        worker.Wait(Thread::kInfinite);

        EXPECT_NE(view.mpFirst, mine);
        EXPECT_EQ(view.mpSecond, view.mpFirst);
        EXPECT_EQ(slot.Get(), mine);
        EXPECT_EQ(mine->mValue, 1);
        EXPECT_EQ(view.mpFirst->mValue, 7);
        // The worker's object outlives the worker; the slot still owns it.
        EXPECT_EQ(gLiveCounters.load(), before + 2);
    }
    EXPECT_EQ(gLiveCounters.load(), before);
}

TEST(TlsPtr, SlotsAreIndependentEvenWhenOneReplacesAnother) {
    int before = gLiveCounters.load();
    auto first = std::make_unique<TlsPtr<Counter>>();
    first->Get()->mValue = 5;
    first.reset();
    EXPECT_EQ(gLiveCounters.load(), before);
    // A new slot, possibly at the same address, must not find the destroyed slot's object.
    TlsPtr<Counter> second;
    EXPECT_EQ(second->mValue, 0);
    TlsPtr<Counter> third;
    EXPECT_NE(third.Get(), second.Get());
}

// A slot of its own kind, through the base's creation and destruction hooks.
class CountingSlot : public TlsPtrBase {
public:
    CountingSlot(int& created, int& destroyed) : mCreated(created), mDestroyed(destroyed) {}
    ~CountingSlot() override { DestroyAll(); }
    bool mbFailCreation = false;

protected:
    void* CreateObject() override {
        if (mbFailCreation)
            return nullptr;
        ++mCreated;
        return new int(mCreated);
    }
    void DestroyObject(void* object) override {
        ++mDestroyed;
        delete static_cast<int*>(object);
    }

private:
    int& mCreated;
    int& mDestroyed;
};

TEST(TlsPtrBase, FailedCreationIsRetriedAndTheSlotDestroysWhatItCreated) {
    int created = 0;
    int destroyed = 0;
    {
        CountingSlot slot(created, destroyed);
        slot.mbFailCreation = true;
        EXPECT_EQ(slot.GetObjectPointer(), nullptr);
        slot.mbFailCreation = false;
        void* object = slot.GetObjectPointer();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(slot.GetObjectPointer(), object);
        EXPECT_EQ(created, 1);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

} // namespace
