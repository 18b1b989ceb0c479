#include "playback/Callbacks.h"

#include "LoggingCallback.h"
#include "meta/MetaClassDescription_Typed.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class CallbacksTest : public testing::Test {
protected:
    LoggingCallback* Make(const std::string& name, std::function<void()> action = {}) {
        return new LoggingCallback(&mCalls, &mDeletions, name, std::move(action));
    }

    std::vector<std::string> mCalls;
    std::vector<std::string> mDeletions;
};

TEST_F(CallbacksTest, OneCallWalksTheEntriesPresentWhenItStarted) {
    Callbacks list;
    LoggingCallback* a = nullptr;
    LoggingCallback* c = Make("c");
    std::vector<std::string> deletedDuringCall;
    a = Make("a", [&] { list.RemoveEntry(a); });
    list.Add(a);
    list.Add(Make("b", [&] {
        if (c == nullptr)
            return;
        deletedDuringCall = mDeletions;
        list.Remove(*c);
        c = nullptr;
    }));
    list.Add(c);
    list.Add(Make("d", [&] { list.Add(Make("e")); }));
    const int value = 7;

    list.Call(&value, nullptr);

    // a removed itself and b removed c: a is not called again, c not at all; e waits.
    EXPECT_THAT(mCalls, ElementsAre("a", "b", "d"));
    // Nothing removed was deleted while the call ran; both went when it returned.
    EXPECT_THAT(deletedDuringCall, IsEmpty());
    EXPECT_THAT(mDeletions, ElementsAre("a", "c"));
    EXPECT_EQ(list.GetCount(), 3);

    mCalls.clear();
    list.Call(&value, nullptr);
    EXPECT_THAT(mCalls, ElementsAre("b", "d", "e"));
}

TEST_F(CallbacksTest, EachEntryIsCalledWithTheValueAndItsType) {
    Callbacks list;
    LoggingCallback* callback = Make("a");
    list.Add(callback);
    const float value = 2.0f;
    MetaClassDescription* type = GetMetaClassDescription<float>();

    list.Call(&value, type);

    EXPECT_EQ(callback->mpLastValue, &value);
    EXPECT_EQ(callback->mpLastType, type);
}

TEST_F(CallbacksTest, KeptEntryIsUnlinkedButNotDeleted) {
    Callbacks list;
    auto kept = std::make_unique<LoggingCallback>(&mCalls, &mDeletions, "kept");
    kept->mFlags |= FunctionBase::kFlagKeep;
    auto keptInCall = std::make_unique<LoggingCallback>(&mCalls, &mDeletions, "kept in call");
    keptInCall->mFlags |= FunctionBase::kFlagKeep;
    list.Add(kept.get());
    list.Add(Make("remover", [&] { list.Remove(*keptInCall); }));
    list.Add(keptInCall.get());

    EXPECT_TRUE(list.Remove(*kept));
    list.Call(nullptr, nullptr);

    EXPECT_THAT(mCalls, ElementsAre("remover"));
    EXPECT_THAT(mDeletions, IsEmpty());
    EXPECT_EQ(list.GetCount(), 1);
    // Unlinked: it can join a list again.
    EXPECT_TRUE(list.Add(kept.get()));
    EXPECT_TRUE(list.RemoveEntry(kept.get()));
}

TEST_F(CallbacksTest, RemoveTakesTheFirstEqualEntry) {
    Callbacks list;
    LoggingCallback* first = Make("same");
    LoggingCallback* second = Make("same");
    list.Add(first);
    list.Add(second);
    const LoggingCallback pattern(&mCalls, nullptr, "same");

    EXPECT_EQ(list.Find(pattern), first);
    EXPECT_TRUE(list.Remove(pattern));
    EXPECT_EQ(list.GetHead(), second);
    EXPECT_THAT(mDeletions, ElementsAre("same"));
    EXPECT_FALSE(list.Remove(LoggingCallback(&mCalls, nullptr, "other")));
    EXPECT_FALSE(list.Add(nullptr));
    EXPECT_EQ(list.GetCount(), 1);
}

TEST_F(CallbacksTest, EntryRemovedInANestedCallIsDeletedAfterTheOutermostCall) {
    Callbacks list;
    bool nested = false;
    LoggingCallback* victim = Make("victim");
    std::vector<std::string> deletedAfterNestedCall;
    list.Add(Make("outer", [&] {
        if (nested)
            return;
        nested = true;
        list.Call(nullptr, nullptr);
        deletedAfterNestedCall = mDeletions;
    }));
    list.Add(Make("remover", [&] { list.Remove(*victim); }));
    list.Add(victim);

    list.Call(nullptr, nullptr);

    // The nested call removed the victim before either walk reached it.
    EXPECT_THAT(mCalls, ElementsAre("outer", "outer", "remover", "remover"));
    EXPECT_THAT(deletedAfterNestedCall, IsEmpty());
    EXPECT_THAT(mDeletions, ElementsAre("victim"));
}

TEST_F(CallbacksTest, ListDestroyedByItsOwnCallbackEndsTheCall) {
    auto* list = new Callbacks();
    list->Add(Make("destroyer", [&] { delete list; }));
    list->Add(Make("after"));

    list->Call(nullptr, nullptr);

    EXPECT_THAT(mCalls, ElementsAre("destroyer"));
    EXPECT_THAT(mDeletions, ElementsAre("destroyer", "after"));
}

TEST_F(CallbacksTest, DestroyingTheListDeletesEntriesNotKept) {
    auto kept = std::make_unique<LoggingCallback>(&mCalls, &mDeletions, "kept");
    kept->mFlags |= FunctionBase::kFlagKeep;
    {
        Callbacks list;
        list.Add(Make("owned"));
        list.Add(kept.get());
    }
    EXPECT_THAT(mDeletions, ElementsAre("owned"));
}

} // namespace
